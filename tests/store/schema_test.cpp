// The tables are made whenever any is missing, so a first start killed half-way heals at the next.
#include "store/database.h"
#include "store/schema.h"
#include "table_names.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <ostream>

namespace {

// The six of the shared format and the index builds' marker.
const QStringList kTables{
    QStringLiteral("_jqv"),    QStringLiteral("_page"),           QStringLiteral("_page_build"),
    QStringLiteral("anotasi"), QStringLiteral("anotasi_comment"), QStringLiteral("page_bookmark"),
    QStringLiteral("user")};

// What a file holds when a start begins; every state heals into all six tables with its rows kept.
struct FileCase {
    const char* name;
    std::function<void(const QString& path)> make;
    int bookmarks; // rows of page_bookmark to find afterwards
};
void PrintTo(const FileCase& c, std::ostream* os) {
    *os << c.name;
}

class TornStart : public ::testing::TestWithParam<FileCase> {};

TEST_P(TornStart, HealsIntoAllSixTablesKeepingRows) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0A1B2C3D"));
    GetParam().make(path);
    Database db = Database::open(path);
    schema::create(db);
    EXPECT_EQ(tableNames(db), kTables);
    Statement q = db.prepare(QStringLiteral("SELECT count(*) FROM page_bookmark"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), GetParam().bookmarks);
    // The healed file takes a sign-in.
    db.exec(
        QStringLiteral("INSERT INTO user(id_user,username,pwd,logged,level) VALUES(1201,'demo','',1,2);"));
}

INSTANTIATE_TEST_SUITE_P(
    Files, TornStart,
    ::testing::Values(FileCase{"NoFile", [](const QString&) {}, 0},
                      // A kill after the file was made and before any table was.
                      FileCase{"EmptyFile",
                               [](const QString& path) {
                                   QFile f(path);
                                   ASSERT_TRUE(f.open(QIODevice::WriteOnly));
                               },
                               0},
                      FileCase{"OnlyTheUserTable",
                               [](const QString& path) {
                                   Database::open(path).exec(QString::fromUtf8(schema::kCreateUser));
                               },
                               0},
                      FileCase{
                          "OlderFileWithABookmark",
                          [](const QString& path) {
                              Database db = Database::open(path);
                              db.exec(QString::fromUtf8(schema::kCreatePageBookmark));
                              db.exec(QStringLiteral(
                                  "INSERT INTO page_bookmark(id_user,id_buku,page_index) VALUES(1,2,3);"));
                          },
                          1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Schema, AFailureMidWayMakesNoTable) {
    QTemporaryDir dir;
    Database db = Database::open(dir.filePath(QStringLiteral("db")));
    // A table holding an index's name makes the last statements fail.
    db.exec(QStringLiteral("CREATE TABLE anotasi_comment_page(x);"));
    EXPECT_THROW(schema::create(db), DbError);
    EXPECT_EQ(tableNames(db), QStringList{QStringLiteral("anotasi_comment_page")});
}

} // namespace
