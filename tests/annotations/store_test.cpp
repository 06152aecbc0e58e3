/*
 * Checks the annotation store helpers against a fresh test database: rows written by
 * insertRectangleRow and insertCommentRow come back in the listings with their fields in order and
 * their ids and coordinates typed as integers, and deletePageAnnotations removes one user's rows
 * of one book page from both tables while leaving every other row.
 */
#include "annot_db.h"

#include <gtest/gtest.h>

using namespace annot;

namespace {

TEST(AnnotationStore, InsertsKeepTheDraggedCornersAndTheirTypes) {
    annottest::AnnotDb t;
    // The page rectangle {10,20,810,1120} goes to the p_ columns and the dragged box
    // {300,250,120,90} to the an_ columns; the listing prints user, book, page and type, then box,
    // then page.
    insertRectangleRow(t.db, QStringLiteral("7"), QStringLiteral("1234"), 3, 0, {10, 20, 810, 1120},
                       {300, 250, 120, 90});
    // The note text keeps its CR LF pair as stored.
    insertCommentRow(t.db, QStringLiteral("7"), QStringLiteral("1234"), 4, QStringLiteral("a\r\nb"),
                     {10, 20, 810, 1120}, {30, 40, 92, 55},
                     {QStringLiteral("clWindowText"), QStringLiteral("Tahoma"), 8, QStringLiteral("FFFF")});
    EXPECT_EQ(t.rectangles(), QStringList{QStringLiteral("7 1234 3 0 | 300 250 120 90 | 10 20 810 1120")});
    EXPECT_EQ(t.comments(),
              QStringList{QStringLiteral(
                  "7 1234 4 a\r\nb | 30 40 92 55 | 10 20 810 1120 | clWindowText Tahoma 8 FFFF")});
    // Ids and coordinates are passed as text and ints, but typeof must report integer, so numeric
    // filters in queries match them.
    EXPECT_EQ(
        t.count(QStringLiteral(
            "SELECT count(*) FROM anotasi WHERE typeof(id_user)='integer' AND typeof(an_left)='integer'")),
        1);
}

// Of seven rows, three match user 7, book 55, page 2 (two rectangles and one note); the rest
// differ by user, page or book, leaving two rows in each table.
TEST(AnnotationStore, DeleteRemovesThePagesThreeKindsForTheUserOnly) {
    annottest::AnnotDb t;
    const AnnRect page{0, 0, 800, 1100}, box{1, 2, 3, 4};
    const QString me = QStringLiteral("7"), other = QStringLiteral("8"), book = QStringLiteral("55");
    insertRectangleRow(t.db, me, book, 2, 0, page, box);
    insertRectangleRow(t.db, me, book, 2, 1, page, box);
    insertCommentRow(t.db, me, book, 2, QStringLiteral("n"), page, box, {});
    insertRectangleRow(t.db, other, book, 2, 0, page, box);
    insertCommentRow(t.db, other, book, 2, QStringLiteral("n"), page, box, {});
    insertRectangleRow(t.db, me, book, 3, 0, page, box);
    insertCommentRow(t.db, me, QStringLiteral("56"), 2, QStringLiteral("n"), page, box, {});

    deletePageAnnotations(t.db, me, book, 2);

    EXPECT_EQ(t.count(QStringLiteral(
                  "SELECT count(*) FROM anotasi WHERE id_user=7 AND id_buku=55 AND page_index=2")),
              0);
    EXPECT_EQ(t.count(QStringLiteral(
                  "SELECT count(*) FROM anotasi_comment WHERE id_user=7 AND id_buku=55 AND page_index=2")),
              0);
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM anotasi")), 2);
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM anotasi_comment")), 2);
}

} // namespace
