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

} // namespace testsupport
