#include "search/page_extractor.h"

#include "platform/poppler_messages.h"
#include "search/page_text.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-page.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>

namespace pageindex {

namespace {

std::string whyNot(const QString& path, const char* what) {
    return std::string(what) + " " + path.toStdString() + ": " + std::strerror(errno);
}

} // namespace

BookBytes::BookBytes(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        throw ExtractError(whyNot(path, "cannot open"));
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        const std::string why = whyNot(path, "cannot read the size of");
        ::close(fd);
        throw ExtractError(why);
    }
    // The PDF library takes the length of a book in memory as an int.
    if (st.st_size <= 0 || st.st_size > INT_MAX) {
        ::close(fd);
        throw ExtractError("cannot load " + path.toStdString() + " as a PDF document: its size is " +
                           std::to_string(st.st_size) + " bytes");
    }
    void* map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    const std::string why = map == MAP_FAILED ? whyNot(path, "cannot map") : std::string();
    ::close(fd);
    if (map == MAP_FAILED)
        throw ExtractError(why);
    data_ = static_cast<const char*>(map);
    size_ = static_cast<int>(st.st_size);
}

BookBytes::~BookBytes() {
    munmap(const_cast<char*>(data_), static_cast<size_t>(size_));
}

PageExtractor::PageExtractor(const BookBytes& bytes) {
    routePopplerMessages();
    // Over the shared bytes: the library reads them in place and copies nothing.
    doc_.reset(poppler::document::load_from_raw_data(bytes.data(), bytes.size()));
    if (!doc_)
        throw ExtractError("cannot load the book as a PDF document");
    if (doc_->is_locked())
        throw ExtractError("the book needs a password");
}

PageExtractor::~PageExtractor() = default;

int PageExtractor::pageCount() const {
    return doc_->pages();
}

QString PageExtractor::storedText(int n) const {
    const std::unique_ptr<poppler::page> page(doc_->create_page(n - 1));
    if (!page)
        throw ExtractError("page " + std::to_string(n) + " cannot be read");
    // Reading order, as pdftotext gives it by default: no blanks padding the physical layout.
    const poppler::ustring text = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    // ustring holds UTF-16 code units, which QString takes as they are.
    return storedLayoutText(
        QStringView(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
}

} // namespace pageindex
