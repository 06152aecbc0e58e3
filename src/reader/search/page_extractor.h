#pragma once

#include <QString>
#include <memory>
#include <stdexcept>

namespace poppler {
class document;
}

namespace pageindex {

// A failure of the extractor; what() says why, for the log.
class ExtractError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The bytes of a book file, mapped read-only once, so that every extraction thread's document
// reads the same pages of memory instead of issuing its own small reads of the file.
class BookBytes {
public:
    // Throws ExtractError when the file cannot be opened or mapped, or is beyond what the PDF
    // library can take from memory.
    explicit BookBytes(const QString& path);
    ~BookBytes();
    BookBytes(const BookBytes&) = delete;
    BookBytes& operator=(const BookBytes&) = delete;

    const char* data() const { return data_; }
    int size() const { return size_; }

private:
    const char* data_ = nullptr;
    int size_ = 0;
};

// The page texts of one PDF book over poppler. One object per thread: poppler's documents may be
// used from several threads at once only when each thread has its own; the bytes may be shared.
class PageExtractor {
public:
    // Loads the book without a password; throws ExtractError when it cannot be read as a PDF or
    // is locked. `bytes` must outlive the extractor.
    explicit PageExtractor(const BookBytes& bytes);
    ~PageExtractor();
    PageExtractor(const PageExtractor&) = delete;
    PageExtractor& operator=(const PageExtractor&) = delete;

    int pageCount() const;
    // The text of page n (1-based) in the form the index stores it (storedLayoutText()); throws
    // ExtractError.
    QString storedText(int n) const;

private:
    std::unique_ptr<poppler::document> doc_;
};

} // namespace pageindex
