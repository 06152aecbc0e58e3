#include "support/pdf_fixture.h"

#include <QPainter>
#include <QPdfWriter>

namespace testsupport {

QString writePdf(const QString& path, const QList<PdfPage>& pages, const QString& family) {
    QPdfWriter writer(path);
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    if (!pages.isEmpty()) {
        writer.setPageSize(pages.first().size);
        writer.setPageOrientation(pages.first().orientation);
    }
    QPainter painter(&writer);
    for (int i = 0; i < pages.size(); ++i) {
        if (i > 0) {
            writer.setPageSize(pages[i].size);
            writer.setPageOrientation(pages[i].orientation);
            writer.newPage();
        }
        for (const PdfText& t : pages[i].texts) {
            QFont font(family);
            font.setPointSizeF(t.pointSize);
            painter.setFont(font);
            painter.drawText(t.baseline, t.text);
        }
    }
    painter.end();
    return path;
}

QString writeLinedPdf(const QString& path, int pages, int lines,
                      const std::function<QString(int, int)>& lineText, qreal pointSize, qreal top,
                      qreal spacing, const QPageSize& size, const QString& family) {
    QList<PdfPage> out;
    for (int p = 1; p <= pages; ++p) {
        PdfPage page;
        page.size = size;
        for (int i = 1; i <= lines; ++i)
            page.texts.append({QPointF(40, top + (i - 1) * spacing), lineText(p, i), pointSize});
        out.append(page);
    }
    return writePdf(path, out, family);
}

} // namespace testsupport
