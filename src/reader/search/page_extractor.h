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

// The page texts of one PDF file over poppler. One object per thread: poppler's documents may be
// used from several threads at once only when each thread has its own.
class PageExtractor {
public:
    // Loads the file without a password; throws ExtractError when it cannot be read as a PDF or
    // is locked.
    explicit PageExtractor(const QString& path);
    ~PageExtractor();
    PageExtractor(const PageExtractor&) = delete;
    PageExtractor& operator=(const PageExtractor&) = delete;

    int pageCount() const;
    // The plain text of page n (1-based), lines joined by CR LF; throws ExtractError.
    QString pageText(int n) const;

private:
    std::unique_ptr<poppler::document> doc_;
};

} // namespace pageindex
