#pragma once

// Real PDF files for the tests and the benchmarks, written with Qt's own PDF writer at 72 units
// per inch (one unit is one point) and without margins, so text lands where the fixture says.

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QPageSize>
#include <QPointF>
#include <QString>
#include <functional>

namespace testsupport {

struct PdfText {
    QPointF baseline; // in points from the page's top left
    QString text;
    qreal pointSize = 12;
};

struct PdfPage {
    QList<PdfText> texts;
    QPageSize size = QPageSize(QPageSize::A5);
    QPageLayout::Orientation orientation = QPageLayout::Portrait;
};

// Writes the pages to path in `family`; returns path.
QString writePdf(const QString& path, const QList<PdfPage>& pages,
                 const QString& family = QStringLiteral("DejaVu Sans"));

// A book of `pages` pages of `lines` lines each, line i of page p (both 1-based) saying
// lineText(p, i), the first at `top` points and each next one `spacing` points lower.
QString writeLinedPdf(const QString& path, int pages, int lines,
                      const std::function<QString(int, int)>& lineText, qreal pointSize = 12, qreal top = 60,
                      qreal spacing = 18, const QPageSize& size = QPageSize(QPageSize::A5),
                      const QString& family = QStringLiteral("DejaVu Sans"));

// A PDF written object by object (object i + 1 is objects[i], the first one the catalog), with a
// correct cross-reference table; for files QPdfWriter cannot make.
QString writeRawPdf(const QString& path, const QList<QByteArray>& objects);

// A PDF whose page tree lists itself among its own kids, before its one page: a PDF library that
// walks the tree without a guard never comes back.
QString writeSelfListingPageTree(const QString& path);

// A PDF of nested form drawings: one page draws level 1, each of levels 1 to 7 draws the next
// level ten times and level 8 draws a word: 10^7 words on a page of a few kilobytes. Before it
// come `plainPages` pages and after it `plainAfter` pages, each showing "Halaman N" (N its number).
QString writeNestedFormsPdf(const QString& path, int plainPages = 0, int plainAfter = 0);

} // namespace testsupport
