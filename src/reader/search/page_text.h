#pragma once

#include <QString>

namespace pageindex {

// The plain text of a page as the index's extractor hands it over: its lines joined by CR LF.
// `layoutText` is poppler's reading-order text: every line ends in LF, blocks are parted by an
// empty line, and the page ends in a form feed. The last line gets no line break after it.
QString linesWithCrLf(const QString& layoutText);

// The text stored in `_page` for a page: in its search form (searchForm()), every CR LF pair
// becomes one blank; a CR or an LF that is not part of such a pair stays as it is.
QString storedPageText(const QString& pageText);

// storedPageText(linesWithCrLf(layoutText)) in one pass, without the CR LF text in between: the
// trailing line breaks and form feeds go, every other LF becomes one blank.
QString storedLayoutText(QStringView layoutText);

} // namespace pageindex
