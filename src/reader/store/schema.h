#pragma once

#include <QStringList>

class Database;

namespace schema {

// The statements that make the six tables; the text is part of the file format other copies of
// the reader read, so it is kept exactly.
extern const char* const kCreateUser;
extern const char* const kCreateAnotasi;
extern const char* const kCreateAnotasiComment;
extern const char* const kCreatePageBookmark;
extern const char* const kCreateJqv;
extern const char* const kCreatePage;

// Makes every missing table (and the indexes the paints read by) with "CREATE ... IF NOT EXISTS",
// all in one transaction, whenever anything is missing: a start killed half-way leaves either
// nothing or everything, and the next start heals a file that has no tables at all (which would
// otherwise fail every sign-in). Nothing is written when all are there. Throws DbError.
void create(Database& db);

// The start-up step still passes whether the file existed; that no longer matters.
inline void create(Database& db, bool /*newFile*/) {
    create(db);
}

} // namespace schema
