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

// A new file gets the user table and the other five; an existing one only the missing five.
// Either way the build marker table and the lookup indexes are added when missing.
void create(Database& db, bool newFile);

} // namespace schema
