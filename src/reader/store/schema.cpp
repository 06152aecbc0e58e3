#include "store/schema.h"

#include "store/database.h"

namespace schema {

const char* const kCreateUser =
    R"(CREATE TABLE "user"( "id_user" INTEGER, "username" TEXT ,"pwd" TEXT,"logged" INTEGER,"level" INTEGER,PRIMARY KEY("id_user"));)";
const char* const kCreateAnotasi =
    R"(CREATE TABLE IF NOT EXISTS anotasi(  "id_an" INTEGER, "id_user" INTEGER , "id_buku" INTEGER,"page_index" INTEGER,"an_type" INTEGER , "an_left" INTEGER,"an_top" INTEGER,"an_right" INTEGER,"an_bottom" INTEGER,"p_left" INTEGER, "p_top" INTEGER, "p_right" INTEGER,"p_bottom" INTEGER,PRIMARY KEY("id_an") );)";
const char* const kCreateAnotasiComment =
    R"(CREATE TABLE IF NOT EXISTS "anotasi_comment" ("id_text" INTEGER, "id_user" INTEGER, "id_buku" INTEGER, "page_index" INTEGER, "text_comment" TEXT, "an_left" INTEGER, "an_top" INTEGER, "an_right" INTEGER,"an_bottom" INTEGER,"font_color" TEXT, "font_name" TEXT, "font_size" INTEGER,"font_style" TEXT,"p_left" INTEGER, "p_top" INTEGER, "p_right" INTEGER, "p_bottom" INTEGER, PRIMARY KEY("id_text"));)";
const char* const kCreatePageBookmark =
    R"(CREATE TABLE IF NOT EXISTS "page_bookmark"(id_bookmark INTEGER,id_user INTEGER, id_buku INTEGER, page_index INTEGER, PRIMARY KEY("id_bookmark"));)";
const char* const kCreateJqv =
    R"(CREATE TABLE IF NOT EXISTS "_jqv"( "id_jqv" INTEGER,"name" TEXT,"added" TEXT,PRIMARY KEY("id_jqv"));)";
const char* const kCreatePage =
    R"(CREATE TABLE IF NOT EXISTS "_page"("id_page" INTEGER,"id_buku" INTEGER,"page_index" INTEGER,"page_txt" TEXT,PRIMARY KEY("id_page"));)";
const char* const kCreatePageBuild = R"(CREATE TABLE IF NOT EXISTS "_page_build"("id_buku" INTEGER UNIQUE);)";

namespace {

// The user table's statement with the guard the others have, so it can run on any start.
const char* const kCreateUserIfMissing =
    R"(CREATE TABLE IF NOT EXISTS "user"( "id_user" INTEGER, "username" TEXT ,"pwd" TEXT,"logged" INTEGER,"level" INTEGER,PRIMARY KEY("id_user"));)";

struct Object {
    const char* type;
    const char* name;
    const char* sql;
};

// Every paint reads one page's rows; without the two indexes a paint scans every annotation of
// every book.
const Object kObjects[] = {
    {"table", "user", kCreateUserIfMissing},
    {"table", "anotasi", kCreateAnotasi},
    {"table", "anotasi_comment", kCreateAnotasiComment},
    {"table", "page_bookmark", kCreatePageBookmark},
    {"table", "_jqv", kCreateJqv},
    {"table", "_page", kCreatePage},
    {"index", "anotasi_page",
     "CREATE INDEX IF NOT EXISTS anotasi_page ON anotasi(id_buku, id_user, page_index);"},
    {"index", "anotasi_comment_page",
     "CREATE INDEX IF NOT EXISTS anotasi_comment_page ON anotasi_comment(id_buku, id_user, page_index);"},
    // The index check and the search ask for one book's pages; without this they read the text of
    // every book. Equal book ids keep the order of their row keys, so hits stay in stored order.
    {"index", "_page_book", "CREATE INDEX IF NOT EXISTS _page_book ON _page(id_buku);"},
    {"table", "_page_build", kCreatePageBuild},
};

bool anythingMissing(Database& db) {
    Statement q =
        db.prepare(QStringLiteral("SELECT count(*) FROM sqlite_master WHERE type = :0 AND name = :1"));
    for (const Object& o : kObjects) {
        q.reset();
        q.bind(0, QString::fromLatin1(o.type)).bind(1, QString::fromLatin1(o.name));
        if (!q.step() || q.integer(0) == 0)
            return true;
    }
    return false;
}

} // namespace

void create(Database& db) {
    if (!anythingMissing(db))
        return;
    Transaction tx(db);
    for (const Object& o : kObjects)
        db.exec(QString::fromUtf8(o.sql));
    tx.commit();
}

} // namespace schema
