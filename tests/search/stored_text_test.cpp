// The text the index stores for real books must not move when the reading is made cheaper: a
// search that found a page before must find it after, and books indexed before are not rebuilt.
// Each book's rows are compared with a checksum taken from the reading as it first shipped.
#include "search/book_pdf.h"
#include "search/index_build.h"

#include <QCryptographicHash>

#include <gtest/gtest.h>

using namespace pageindex;
using searchtest::PageDb;
using testsupport::PdfPage;

namespace {

struct Book {
    const char* name;
    std::function<QList<PdfPage>()> pages;
    const char* sha256; // of the rows as "page|text", one a line, in UTF-8
};

PdfPage pageOf(const QList<testsupport::PdfText>& texts, const QPageSize& size = QPageSize(QPageSize::A5),
               QPageLayout::Orientation orientation = QPageLayout::Portrait) {
    PdfPage p;
    p.texts = texts;
    p.size = size;
    p.orientation = orientation;
    return p;
}

// Lines close together, blocks parted by a wider gap, a heading in a larger size, small print.
QList<PdfPage> linesAndBlocks() {
    QList<PdfPage> out;
    for (int p = 1; p <= 6; ++p) {
        QList<testsupport::PdfText> texts{{QPointF(48, 60), QStringLiteral("Bab %1: Pengantar").arg(p), 20}};
        qreal y = 100;
        for (int block = 0; block < 3; ++block) {
            for (int line = 0; line < 4; ++line, y += 15)
                texts.append({QPointF(48, y),
                              QStringLiteral("blok %1 baris %2 halaman %3, kata-kata; (tanda) \"kutip\"")
                                  .arg(block)
                                  .arg(line)
                                  .arg(p),
                              11});
            y += 30;
        }
        texts.append({QPointF(48, 560), QStringLiteral("catatan kaki kecil %1").arg(p), 7});
        out.append(pageOf(texts));
    }
    return out;
}

// Letters a compatibility form changes or that stand outside ASCII: ligatures, a letter and its
// combining mark, a no-break space, fractions, full-width letters, Greek, Cyrillic, Turkish.
QList<PdfPage> lettersOutsideAscii() {
    const QStringList lines{
        QStringLiteral("ﬁle ﬂow oﬃce baﬄe"),
        QStringLiteral("cafe\u0301 café naïve"),
        QStringLiteral("harga\u00a010\u00a0000 ½ ¼ x² H₂O"),
        QStringLiteral("ＡＢＣ ｄｅｆ １２３"),
        QStringLiteral("Ελληνικά λέξεις"),
        QStringLiteral("Русский текст ёж"),
        QStringLiteral("İstanbul ığdır şçöğü"),
        QStringLiteral("™ … — ‘tanda’ “kutip” №"),
    };
    QList<PdfPage> out;
    for (int p = 0; p < 3; ++p) {
        QList<testsupport::PdfText> texts;
        for (int l = 0; l < lines.size(); ++l)
            texts.append({QPointF(40, 60 + 22 * l), lines[(l + p) % lines.size()], 12});
        out.append(pageOf(texts));
    }
    return out;
}

// Two columns on a wide page, an empty page, a page with one word, a letter-size page.
QList<PdfPage> columnsAndOddPages() {
    QList<testsupport::PdfText> columns;
    for (int l = 0; l < 10; ++l) {
        columns.append({QPointF(40, 80 + 14 * l), QStringLiteral("kolom kiri baris %1").arg(l), 10});
        columns.append({QPointF(460, 80 + 14 * l), QStringLiteral("kolom kanan baris %1").arg(l), 10});
    }
    return {pageOf(columns, QPageSize(QPageSize::A4), QPageLayout::Landscape), pageOf({}),
            pageOf({{QPointF(200, 300), QStringLiteral("sendiri"), 30}}),
            pageOf({{QPointF(72, 72), QStringLiteral("Letter  dua  spasi\tdan tab"), 12},
                    {QPointF(72, 700), QStringLiteral("bawah"), 12}},
                   QPageSize(QPageSize::Letter))};
}

void PrintTo(const Book& book, std::ostream* os) {
    *os << book.name;
}

class StoredText : public ::testing::TestWithParam<Book> {};

TEST_P(StoredText, RowsMatchTheChecksumOfTheFirstReading) {
    PageDb t;
    const QString file =
        testsupport::writePdf(t.dir.filePath(QStringLiteral("book.pdf")), GetParam().pages());
    for (int threads : {1, 3}) {
        PageDb db;
        BuildOptions options;
        options.threads = threads;
        const BuildResult r = buildIndex(db.file, QStringLiteral("7"), file, options, {});
        ASSERT_EQ(r.status, BuildResult::Status::Complete) << r.error.toStdString();
        const QStringList rows = db.rows(QStringLiteral("7"));
        const QByteArray sum =
            QCryptographicHash::hash(rows.join(u'\n').toUtf8(), QCryptographicHash::Sha256).toHex();
        EXPECT_EQ(sum.toStdString(), GetParam().sha256) << threads << " thread(s); the rows:\n"
                                                        << rows.join(u'\n').toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Books, StoredText,
    ::testing::Values(Book{"LinesAndBlocks", linesAndBlocks,
                           "d0e4c7075613b3e2bf4d8573349806f70422cb0109e878d297ee2c8da65af898"},
                      Book{"LettersOutsideAscii", lettersOutsideAscii,
                           "dd4da405ad1458b5521e2fa1bbdae696b21522fa060eceee6fd7be86872e872b"},
                      Book{"ColumnsAndOddPages", columnsAndOddPages,
                           "c52a15d180e3950403cea1cf7ae1b6970c5a1f21e57aafd57f38f3316f7e7f45"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
