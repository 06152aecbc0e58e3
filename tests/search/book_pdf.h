#pragma once

// Real books for the index and search tests: PDFs written by QPdfWriter, one text per page.

#include "search/page_store.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/pdf_fixture.h"

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

namespace searchtest {

// Page i of the book holds the lines of pages[i] (split at "\n"), in 12 pt DejaVu Sans.
inline QString writeBook(const QString& path, const QStringList& pages) {
    QList<testsupport::PdfPage> out;
    for (const QString& page : pages) {
        testsupport::PdfPage p;
        const QStringList lines = page.split(u'\n');
        for (int l = 0; l < lines.size(); ++l)
            p.texts.append({QPointF(48, 72 + 16 * l), lines[l], 12});
        out.append(p);
    }
    return testsupport::writePdf(path, out);
}

// "Halaman N kata" over "baris kedua N" on each of n pages.
inline QStringList numberedPages(int n) {
    QStringList pages;
    for (int i = 1; i <= n; ++i)
        pages << QStringLiteral("Halaman %1 kata\nbaris kedua %1").arg(i);
    return pages;
}

// What the index stores for numberedPages(n)[i - 1]: its two lines joined by one blank.
inline QString storedNumberedPage(int i) {
    return QStringLiteral("Halaman %1 kata baris kedua %1").arg(i);
}

// A valid PDF whose page tree is empty; QPdfWriter cannot make one.
inline QString writeZeroPageBook(const QString& path) {
    return testsupport::writeRawPdf(
        path, {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [] /Count 0 >>"});
}

// A database file with the reader's tables and a few questions about `_page`.
struct PageDb {
    QTemporaryDir dir;
    QString file = dir.filePath(QStringLiteral("reader.db"));
    Database db;
    PageDb() : db(Database::open(file)) { schema::create(db); }

    void addPage(qint64 book, int page, const QString& text) {
        db.prepare(QString::fromUtf8(pageindex::kInsertSql))
            .bind(0, QString::number(book))
            .bind(1, page)
            .bind(2, text)
            .exec();
    }
    qint64 count(const QString& sql) {
        Statement q = db.prepare(sql);
        return q.step() ? q.integer(0) : -1;
    }
    // The book's rows as "page|text", in the order they were stored.
    QStringList rows(const QString& bookId) {
        QStringList out;
        Statement q = db.prepare(
            QStringLiteral("SELECT page_index, page_txt FROM _page WHERE id_buku = :0 ORDER BY page_index"));
        q.bind(0, bookId);
        while (q.step())
            out << q.text(0) + u'|' + q.text(1);
        return out;
    }
    QStringList expectedRows(int n) {
        QStringList out;
        for (int i = 1; i <= n; ++i)
            out << QString::number(i) + u'|' + storedNumberedPage(i);
        return out;
    }
    // Makes every insert of page `page` fail, as a full disk would.
    void failInsertsOfPage(int page) {
        db.exec(QStringLiteral("CREATE TRIGGER fail_page BEFORE INSERT ON _page WHEN NEW.page_index = %1 "
                               "BEGIN SELECT RAISE(ABORT, 'disk is full'); END;")
                    .arg(page));
    }
    void stopFailing() { db.exec(QStringLiteral("DROP TRIGGER fail_page;")); }
};

} // namespace searchtest
