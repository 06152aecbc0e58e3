/*
 * Builds PDF test files in two ways. writePdf and writeLinedPdf draw text with QPdfWriter and
 * QPainter, while writeRawPdf assembles the file bytes itself for structures the writer cannot
 * produce, such as the self-listing page tree and the nested forms. Raw files number their objects
 * from 1 in list order, with a cross-reference table computed from byte offsets. Each function
 * returns the path it was given, whether or not writing succeeded.
 */
#include "support/pdf_fixture.h"

#include <QFile>
#include <QPainter>
#include <QPdfWriter>

namespace testsupport {

QString writePdf(const QString& path, const QList<PdfPage>& pages, const QString& family) {
    QPdfWriter writer(path);
    // At 72 dpi one painter unit is one point, so PdfText baselines are in points.
    writer.setResolution(72);
    writer.setPageMargins(QMarginsF(0, 0, 0, 0));
    // The first page's size and orientation have to be set before the painter begins on the
    // writer. Later pages set theirs just before newPage starts them.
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
            // The point given to drawText is the start of the text's baseline, not its top left.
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

QString writeRawPdf(const QString& path, const QList<QByteArray>& objects) {
    QByteArray out = "%PDF-1.4\n";
    QList<qsizetype> offsets;
    for (int i = 0; i < objects.size(); ++i) {
        // The offset is taken before "N 0 obj" is written, which is where the cross-reference
        // entry must point.
        offsets << out.size();
        out += QByteArray::number(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const qsizetype xref = out.size();
    // The table starts at object 0, the free-list head with generation 65535, so it counts one
    // more than objects: 4 objects give "0 5".
    out += "xref\n0 " + QByteArray::number(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (qsizetype o : offsets)
        out += QByteArray::number(o).rightJustified(10, '0') + " 00000 n \n";
    // Root is always object 1, so objects[0] must be the catalog.
    out += "trailer\n<< /Size " + QByteArray::number(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           QByteArray::number(xref) + "\n%%EOF\n";
    QFile f(path);
    // A file that cannot be opened gets nothing written, and path is still returned.
    if (f.open(QIODevice::WriteOnly))
        f.write(out);
    return path;
}

namespace {

// /Length counts only the content bytes, not the newline before endstream: "0 0 1 rg 10 10 50 50
// re f" gives /Length 25.
QByteArray stream(const QByteArray& dictionary, const QByteArray& content) {
    return "<< " + dictionary + " /Length " + QByteArray::number(content.size()) + " >>\nstream\n" + content +
           "\nendstream";
}

} // namespace

QString writeSelfListingPageTree(const QString& path) {
    // Object 2 names itself (2 0 R) as a kid ahead of page object 3 and claims a count of 2;
    // object 4 fills a 50-point square.
    return writeRawPdf(path, {"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [2 0 R 3 0 R] /Count 2 >>",
                              "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents 4 0 R >>",
                              stream({}, "0 0 1 rg 10 10 50 50 re f")});
}

QString writeNestedFormsPdf(const QString& path, int plainPages, int plainAfter) {
    constexpr int kLevels = 8;
    const int pages = plainPages + 1 + plainAfter;
    // Objects: 1 catalog, 2 page tree, 3 font, 4 to 11 the levels, then a page and its content
    // for each page.
    const int firstPage = 4 + kLevels;
    QByteArray kids;
    for (int p = 0; p < pages; ++p)
        kids += QByteArray::number(firstPage + 2 * p) + " 0 R ";
    QList<QByteArray> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                              "<< /Type /Pages /Kids [" + kids + "] /Count " + QByteArray::number(pages) +
                                  " >>",
                              "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"};
    // Level L is object 3 + L. Each non-last level names object 4 + L, the next level, as /X and
    // draws it ten times. Level 8 draws the word with font object 3.
    for (int level = 1; level <= kLevels; ++level) {
        const bool last = level == kLevels;
        const QByteArray resources =
            last ? "<< /Font << /F 3 0 R >> >>"
                 : "<< /XObject << /X " + QByteArray::number(4 + level) + " 0 R >> >>";
        const QByteArray content =
            last ? "BT /F 12 Tf 10 10 Td (kata) Tj ET" : QByteArray("/X Do ").repeated(10);
        objects << stream("/Type /XObject /Subtype /Form /BBox [0 0 200 200] /Resources " + resources,
                          content);
    }
    for (int p = 0; p < pages; ++p) {
        // The nested page sits at index plainPages. Every page lists /X as object 4, but only this
        // page draws it, once.
        const bool hostile = p == plainPages;
        objects << "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " +
                       QByteArray::number(firstPage + 2 * p + 1) +
                       " 0 R /Resources << /Font << /F 3 0 R >> /XObject << /X 4 0 R >> >> >>";
        objects << stream({}, hostile ? QByteArray("/X Do")
                                      : "BT /F 12 Tf 10 100 Td (Halaman " + QByteArray::number(p + 1) +
                                            ") Tj ET");
    }
    return writeRawPdf(path, objects);
}

} // namespace testsupport
