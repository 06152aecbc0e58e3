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
// Our own addition beside the six: a row for each book whose page-text build has begun and not
// yet ended. Its `_page` rows are then incomplete (the build is running, or was killed) and the
// book counts as unindexed; the rows of `_page` themselves stay in the shared format.
extern const char* const kCreatePageBuild;

// Makes every missing table (and the indexes the paints read by) with "CREATE ... IF NOT EXISTS",
// all in one transaction, whenever anything is missing: a start killed half-way leaves either
// nothing or everything, and the next start heals a file that has no tables at all (which would
// otherwise fail every sign-in). Nothing is written when all are there. Throws DbError.
void create(Database& db);

} // namespace schema
