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

// A new file gets the user table and the other five; an existing one only the missing five.
void create(Database& db, bool newFile);

} // namespace schema
