/*
 * A test fixture that opens a real database file in a temporary folder and creates the schema. It
 * reads rows back as text so tests can compare them with expected strings.
 */
#pragma once

#include "annotations/annotation_store.h"
#include "store/database.h"
#include "store/schema.h"

#include <QTemporaryDir>

namespace annottest {

// A real database file with the reader's tables.
struct AnnotDb {
    // Declared before db, so the folder exists when the file opens and outlives the database,
    // since members are destroyed in reverse.
    QTemporaryDir dir;
    Database db;
    AnnotDb() : db(Database::open(dir.filePath(QStringLiteral("reader.db")))) { schema::create(db); }

    // Returns the first column of the first row, or -1 when the query yields no row.
    qint64 count(const QString& sql) {
        Statement st = db.prepare(sql);
        return st.step() ? st.integer(0) : -1;
    }
    // All rows of anotasi as "user book page type | box | page".
    QStringList rectangles() {
        QStringList out;
        Statement st = db.prepare(QStringLiteral("SELECT "
                                                 "id_user,id_buku,page_index,an_type,an_left,an_top,an_right,"
                                                 "an_bottom,p_left,p_top,p_right,p_bottom "
                                                 "FROM anotasi ORDER BY id_an"));
        // The first arg fills %1 to %9. The second then fills the lowest remaining placeholders,
        // %10 to %12.
        while (st.step())
            out << QStringLiteral("%1 %2 %3 %4 | %5 %6 %7 %8 | %9 %10 %11 %12")
                       .arg(st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                            st.text(6), st.text(7), st.text(8))
                       .arg(st.text(9), st.text(10), st.text(11));
        // Ordered by id_an, so rows come back in insertion order.
        return out;
    }
    // All rows of anotasi_comment as "user book page text | box | page | colour name size style".
    QStringList comments() {
        QStringList out;
        Statement st = db.prepare(QStringLiteral(
            "SELECT "
            "id_user,id_buku,page_index,text_comment,an_left,an_top,an_right,an_bottom,p_left,p_top,p_right,"
            "p_bottom,font_color,font_name,font_size,font_style FROM anotasi_comment ORDER BY id_text"));
        // Here the format is split into two concatenated strings of at most nine placeholders
        // each, so each arg call fills only its own part.
        while (st.step())
            out << QStringLiteral("%1 %2 %3 %4 | %5 %6 %7 %8 | %9 ")
                           .arg(st.text(0), st.text(1), st.text(2), st.text(3), st.text(4), st.text(5),
                                st.text(6), st.text(7), st.text(8)) +
                       QStringLiteral("%1 %2 %3 | %4 %5 %6 %7")
                           .arg(st.text(9), st.text(10), st.text(11), st.text(12), st.text(13), st.text(14),
                                st.text(15));
        return out;
    }
};

} // namespace annottest
