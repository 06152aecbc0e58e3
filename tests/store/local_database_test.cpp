/*
 * Tests the start-up sequence under a temporary home folder. makeFolders builds the folder tree,
 * readDeviceId gives the device id, and localDatabaseFile names the database after that id inside
 * the data folder. openLocalDatabase then opens the file and makes any missing tables. The tests
 * check the folder layout and its permissions, the table set and one table's column order, repair
 * of older or empty files, failure when the data folder is missing, and the device id's format.
 */
#include "platform/device_id.h"
#include "platform/folders.h"
#include "store/local_database.h"
#include "store/schema.h"
#include "support/temp_home.h"
#include "table_names.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

QStringList columns(Database& db, const QString& table) {
    QStringList out;
    Statement q = db.prepare(QStringLiteral("SELECT name FROM pragma_table_info(:0) ORDER BY cid"));
    q.bind(0, table);
    while (q.step())
        out << q.text(0);
    return out;
}

// The start-up steps in their order: folders, device id, database.
struct Started {
    // C++ initialises members in declaration order, and each step uses the fields above it. Moving
    // a field above one it reads would make it read an empty value.
    Folders folders = makeFolders();
    QString DeviceId = readDeviceId();
    QString DatabaseFile = localDatabaseFile(folders.DataFolder, DeviceId);
    Database UniCon = openLocalDatabase(DatabaseFile);
};

TEST(Startup, FirstStartMakesOwnerOnlyFoldersAndAllSixTablesWithTheBuildMarker) {
    testsupport::TempHome home;
    Started ctx;

    const QString base = home.dataHome() + QStringLiteral("/miravesta");
    EXPECT_EQ(ctx.folders.BaseFolder, base);
    EXPECT_EQ(ctx.folders.DataFolder, base + QStringLiteral("/MIRAVESTA/Data"));
    EXPECT_EQ(ctx.folders.ContentFolder, base + QStringLiteral("/MIRAVESTA/Content"));
    // The mask keeps only the group and other read and write bits. Zero means each folder is
    // readable and writable by its owner alone.
    for (const QString& f : {ctx.folders.BaseFolder, ctx.folders.RootFolder, ctx.folders.DataFolder,
                             ctx.folders.ContentFolder}) {
        QFileInfo info(f);
        EXPECT_TRUE(info.isDir()) << f.toStdString();
        EXPECT_EQ(info.permissions() &
                      (QFile::ReadGroup | QFile::ReadOther | QFile::WriteGroup | QFile::WriteOther),
                  0)
            << f.toStdString();
    }
    EXPECT_EQ(ctx.DatabaseFile, ctx.folders.DataFolder + QLatin1Char('/') + ctx.DeviceId);
    // The six of the shared format, and the index builds' own marker table.
    EXPECT_EQ(tableNames(ctx.UniCon),
              (QStringList{QStringLiteral("_jqv"), QStringLiteral("_page"), QStringLiteral("_page_build"),
                           QStringLiteral("anotasi"), QStringLiteral("anotasi_comment"),
                           QStringLiteral("page_bookmark"), QStringLiteral("user")}));
    // Rows are read and uploaded by column position, so the order is part of the format.
    EXPECT_EQ(
        columns(ctx.UniCon, QStringLiteral("anotasi_comment")).join(u','),
        QStringLiteral("id_text,id_user,id_buku,page_index,text_comment,an_left,an_top,an_right,an_bottom,"
                       "font_color,font_name,font_size,font_style,p_left,p_top,p_right,p_bottom"));
}

// The older file holds only page_bookmark with one row. After start-up all 7 tables exist, and the
// row's page_index of 3 is still there.
TEST(Startup, LaterStartAddsMissingTablesAndKeepsRows) {
    testsupport::TempHome home;
    QString dbFile;
    {
        dbFile = localDatabaseFile(makeFolders().DataFolder, readDeviceId());
        // An older file: no user table, one bookmark.
        Database db = Database::open(dbFile);
        db.exec(QString::fromUtf8(schema::kCreatePageBookmark));
        db.exec(QStringLiteral("INSERT INTO page_bookmark(id_user,id_buku,page_index) VALUES(1,2,3);"));
    }
    Started ctx;
    const QStringList t = tableNames(ctx.UniCon);
    // The user table too: without it every sign-in would fail. And the index builds' marker.
    EXPECT_EQ(t.size(), 7);
    Statement q = ctx.UniCon.prepare(QStringLiteral("SELECT page_index FROM page_bookmark"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), 3);
}

// A first start killed after the file was made and before its tables were.
TEST(Startup, AnEmptyDatabaseFileHealsAndTakesASignIn) {
    testsupport::TempHome home;
    {
        QFile empty(localDatabaseFile(makeFolders().DataFolder, readDeviceId()));
        ASSERT_TRUE(empty.open(QIODevice::WriteOnly));
    }
    // SQLite opens a zero-length file as an empty database. Start-up then makes all the tables,
    // and a user row can be inserted.
    Started ctx;
    EXPECT_EQ(tableNames(ctx.UniCon).size(), 7);
    EXPECT_NO_THROW(
        ctx.UniCon.exec(QStringLiteral("INSERT INTO user(id_user,username) VALUES(1201,'demo');")));
}

// makeFolders is not called, so the data folder is absent and opening the database throws DbError
// instead of making the folder.
TEST(Startup, DatabaseStepFailsWhenTheDataFolderIsMissing) {
    testsupport::TempHome home;
    EXPECT_THROW(openLocalDatabase(localDatabaseFile(home.path() + QStringLiteral("/no/such/folder"),
                                                     QStringLiteral("0000ABCD"))),
                 DbError);
}

// The id is padded to 8 upper-case hex digits: 0 gives "00000000" and 0xabc gives "00000ABC".
// readDeviceId must match that pattern and return the same value on each call.
TEST(DeviceId, EightUpperCaseHexDigitsZeroPadded) {
    EXPECT_EQ(formatDeviceId(0), QStringLiteral("00000000"));
    EXPECT_EQ(formatDeviceId(0xabcu), QStringLiteral("00000ABC"));
    EXPECT_EQ(formatDeviceId(0xffffffffu), QStringLiteral("FFFFFFFF"));
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^[0-9A-F]{8}$")).match(readDeviceId()).hasMatch());
    EXPECT_EQ(readDeviceId(), readDeviceId());
}

} // namespace
