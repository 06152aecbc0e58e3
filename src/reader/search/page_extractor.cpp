#include "search/page_extractor.h"

#include "platform/logging.h"
#include "platform/poppler_messages.h"
#include "search/page_text.h"

#include <QFile>

#include <poppler-document.h>
#include <poppler-page.h>

namespace pageindex {

PageExtractor::PageExtractor(const QString& path) {
    routePopplerMessages();
    doc_.reset(poppler::document::load_from_file(QFile::encodeName(path).toStdString()));
    if (!doc_)
        throw ExtractError("cannot load " + path.toStdString() + " as a PDF document");
    if (doc_->is_locked())
        throw ExtractError(path.toStdString() + " needs a password");
}

PageExtractor::~PageExtractor() = default;

int PageExtractor::pageCount() const {
    return doc_->pages();
}

QString PageExtractor::pageText(int n) const {
    const std::unique_ptr<poppler::page> page(doc_->create_page(n - 1));
    if (!page)
        throw ExtractError("page " + std::to_string(n) + " cannot be read");
    // Reading order, as pdftotext gives it by default: no blanks padding the physical layout.
    const poppler::ustring text = page->text(poppler::rectf(), poppler::page::non_raw_non_physical_layout);
    // ustring holds UTF-16 code units, which QString takes as they are.
    return linesWithCrLf(
        QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size())));
}

} // namespace pageindex
