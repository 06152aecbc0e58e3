/*
 * Holds the SQL text for the two annotation tables, rectangles in anotasi and notes in
 * anotasi_comment, and the functions that insert, delete and select one page's rows for a user and
 * book. Each statement is bound by position, so the bind indexes in the functions must match the
 * :N markers in their SQL. The update texts are not run here; the painter binds them with the box
 * at :0 to :3, the page rectangle at :4 to :7 and the row key at :8.
 */
#include "annotations/annotation_store.h"

#include "store/database.h"

namespace annot {

// The box goes in the an_ columns and the page rectangle it was drawn against goes in the p_
// columns, so a later paint can carry the box onto another page rectangle.
const char* const kInsertRectangleSql = "INSERT INTO anotasi(id_user,id_buku,page_index,an_type "
                                        ",an_left,an_top,an_right,an_bottom,p_left,p_top,p_right,p_bottom)\n"
                                        " VALUES(:0,:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11)";
const char* const kInsertCommentSql =
    "INSERT INTO anotasi_comment(id_user,id_buku,page_index,text_comment,an_left,an_top,an_right,an_bottom,\n"
    "p_left,p_top,p_right,p_bottom,font_color,font_name,font_size,font_style) "
    "VALUES(:0,:1,:2,:3,:4,:5,:6,:7,:8,:9,:10,:11,:12,:13,:14,:15)";
const char* const kDeletePageRectanglesSql =
    "DELETE FROM anotasi WHERE id_user = :0 AND id_buku = :1 AND page_index = :2";
const char* const kDeletePageCommentsSql =
    "DELETE FROM anotasi_comment WHERE id_user = :0 AND id_buku = :1 AND page_index = :2 ;";
// The select statements bind the book at :0 and the user at :1, the reverse of the delete
// statements, and pageQuery binds in this select order.
const char* const kSelectPageRectanglesSql =
    "SELECT * FROM anotasi WHERE id_buku = :0 AND id_user =:1 AND page_index = :2";
const char* const kSelectPageCommentsSql =
    "SELECT * FROM anotasi_comment WHERE id_buku = :0 AND id_user =:1 AND page_index = :2";

// Shared by both update statements, which differ only in table and key column, and undefined right
// after them so the name stays local to this file.
#define MV_UPDATE_TAIL                                                                                       \
    "an_top = :1 ,\n"                                                                                        \
    "an_right = :2 ,\n"                                                                                      \
    "an_bottom = :3 ,\n"                                                                                     \
    "p_left = :4 ,\n"                                                                                        \
    "p_top = :5 ,\n"                                                                                         \
    "p_right = :6 ,\n"                                                                                       \
    "p_bottom = :7 \n"
const char* const kUpdateRectangleSql =
    "UPDATE anotasi SET an_left = :0 ,\n" MV_UPDATE_TAIL "WHERE id_an = :8";
const char* const kUpdateCommentSql =
    "UPDATE anotasi_comment SET an_left = :0 ,\n" MV_UPDATE_TAIL "WHERE id_text = :8";
#undef MV_UPDATE_TAIL

namespace {

// Binds four consecutive markers in the order left, top, right, bottom, the same order readRect
// reads.
void bindRect(Statement& st, int first, const AnnRect& r) {
    st.bind(first, r.left).bind(first + 1, r.top).bind(first + 2, r.right).bind(first + 3, r.bottom);
}

// Column values are narrowed to qint32 by a plain cast, matching AnnRect's field type.
AnnRect readRect(const Statement& st, int first) {
    return {qint32(st.integer(first)), qint32(st.integer(first + 1)), qint32(st.integer(first + 2)),
            qint32(st.integer(first + 3))};
}

// Only suited to the select statements, whose SQL puts the book before the user.
Statement pageQuery(Database& db, const char* sql, const QString& bookId, const QString& userId,
                    int pageIndex) {
    Statement st = db.prepare(QString::fromLatin1(sql));
    st.bind(0, bookId).bind(1, userId).bind(2, pageIndex);
    return st;
}

} // namespace

void insertRectangleRow(Database& db, const QString& userId, const QString& bookId, int pageIndex, int type,
                        AnnRect pageRect, AnnRect box) {
    Statement st = db.prepare(QString::fromLatin1(kInsertRectangleSql));
    st.bind(0, userId).bind(1, bookId).bind(2, pageIndex).bind(3, type);
    bindRect(st, 4, box);
    bindRect(st, 8, pageRect);
    st.exec();
}

void insertCommentRow(Database& db, const QString& userId, const QString& bookId, int pageIndex,
                      const QString& text, AnnRect pageRect, AnnRect box, const NoteFontValues& font) {
    Statement st = db.prepare(QString::fromLatin1(kInsertCommentSql));
    st.bind(0, userId).bind(1, bookId).bind(2, pageIndex).bind(3, text);
    bindRect(st, 4, box);
    bindRect(st, 8, pageRect);
    st.bind(12, font.color).bind(13, font.name).bind(14, font.size).bind(15, font.style);
    st.exec();
}

// Runs the rectangle delete, then the note delete, each as its own statement with the user at :0.
void deletePageAnnotations(Database& db, const QString& userId, const QString& bookId, int pageIndex) {
    for (const char* sql : {kDeletePageRectanglesSql, kDeletePageCommentsSql}) {
        Statement st = db.prepare(QString::fromLatin1(sql));
        st.bind(0, userId).bind(1, bookId).bind(2, pageIndex);
        st.exec();
    }
}

std::vector<RectangleRow> selectPageRectangles(Database& db, const QString& bookId, const QString& userId,
                                               int pageIndex) {
    std::vector<RectangleRow> rows;
    Statement st = pageQuery(db, kSelectPageRectanglesSql, bookId, userId, pageIndex);
    // Reads SELECT * by column position: 0 is the key, 4 the type, 5 to 8 the box and 9 to 12 the
    // page rectangle, so these indexes depend on the table's column order.
    while (st.step())
        rows.push_back({st.integer(0), int(st.integer(4)), readRect(st, 5), readRect(st, 9)});
    return rows;
}

std::vector<CommentRow> selectPageComments(Database& db, const QString& bookId, const QString& userId,
                                           int pageIndex) {
    std::vector<CommentRow> rows;
    Statement st = pageQuery(db, kSelectPageCommentsSql, bookId, userId, pageIndex);
    // Reads by position in the same way, with the box at columns 5 to 8 and the page rectangle at
    // 13 to 16.
    while (st.step())
        rows.push_back({st.integer(0), st.text(4), readRect(st, 5), st.text(9), st.text(10), st.text(12),
                        readRect(st, 13)});
    return rows;
}

} // namespace annot
