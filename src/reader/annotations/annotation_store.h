#pragma once

#include "annotations/annotation_rect.h"

#include <QString>
#include <vector>

class Database;

namespace annot {

// The local statements of the annotation tables. Every function throws DbError on failure.

// A row of `anotasi`: a highlight (type 0) or the frame of a note (type 1).
struct RectangleRow {
    qint64 id = 0;
    int type = 0;
    AnnRect box;
    AnnRect page;
};

// A row of `anotasi_comment`: a note with its own font.
struct CommentRow {
    qint64 id = 0;
    QString text;
    AnnRect box;
    QString fontColor;
    QString fontName;
    QString fontStyle;
    AnnRect page;
};

// The four font values a note row is stored with.
struct NoteFontValues {
    QString color; // colour text
    QString name;
    int size = 0;  // points
    QString style; // four letters
};

extern const char* const kInsertRectangleSql;
extern const char* const kInsertCommentSql;
extern const char* const kDeletePageRectanglesSql;
extern const char* const kDeletePageCommentsSql;
extern const char* const kSelectPageRectanglesSql;
extern const char* const kSelectPageCommentsSql;
extern const char* const kUpdateRectangleSql;
extern const char* const kUpdateCommentSql;

void insertRectangleRow(Database& db, const QString& userId, const QString& bookId, int pageIndex, int type,
                        AnnRect pageRect, AnnRect box);
void insertCommentRow(Database& db, const QString& userId, const QString& bookId, int pageIndex,
                      const QString& text, AnnRect pageRect, AnnRect box, const NoteFontValues& font);
// Removes the user's highlights, note frames and notes of one page of a book; the notes are not
// touched when the first statement fails.
void deletePageAnnotations(Database& db, const QString& userId, const QString& bookId, int pageIndex);

std::vector<RectangleRow> selectPageRectangles(Database& db, const QString& bookId, const QString& userId,
                                               int pageIndex);
std::vector<CommentRow> selectPageComments(Database& db, const QString& bookId, const QString& userId,
                                           int pageIndex);

} // namespace annot
