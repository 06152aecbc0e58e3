/*
 * Tests the Database wrapper over SQLite. It covers opening a file, exec, prepared statements with
 * positional :N parameters bound by index, stepping through rows and reading columns by position,
 * and a scoped Transaction that rolls back unless committed. It also covers commit and statement
 * observers that stay with a connection when it is moved, and DbError exceptions that carry
 * SQLite's message.
 */
#include "store/database.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class DatabaseTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // dir is declared before db, so the temporary folder exists when the database file path is
    // taken from it.
    Database db = Database::open(dir.filePath(QStringLiteral("db")));
};

// The text value looks like SQL, but it is bound as data. It is stored and matched back unchanged,
// and the table survives.
TEST_F(DatabaseTest, BindsPositionalParametersAsWrittenAndKeepsTypes) {
    db.exec(QStringLiteral("CREATE TABLE t(a INTEGER, b TEXT);"));
    db.prepare(QStringLiteral("INSERT INTO t(a,b) VALUES(:0,:1)"))
        .bind(0, QStringLiteral("42"))
        .bind(1, QStringLiteral("x'); DROP TABLE t;--"))
        .exec();
    Statement q = db.prepare(QStringLiteral("SELECT a, typeof(a), b FROM t WHERE b = :0"));
    q.bind(0, QStringLiteral("x'); DROP TABLE t;--"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.integer(0), 42);
    EXPECT_EQ(q.text(1), QStringLiteral("integer")); // a number bound as text takes the column's affinity
    EXPECT_FALSE(q.step());
}

// The first transaction goes out of scope uncommitted, so its insert is rolled back. group_concat
// then sees only the committed row and gives "2".
TEST_F(DatabaseTest, TransactionRollsBackUnlessCommitted) {
    db.exec(QStringLiteral("CREATE TABLE t(a INTEGER);"));
    {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES(1);"));
    }
    {
        Transaction tx(db);
        db.exec(QStringLiteral("INSERT INTO t VALUES(2);"));
        tx.commit();
    }
    Statement q = db.prepare(QStringLiteral("SELECT group_concat(a) FROM t"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QStringLiteral("2"));
}

// Two inserts inside one committed transaction raise totalChanges by exactly 2 and fire the commit
// observer once. The statement observer gets the SQL as it was prepared, with :0, not the bound
// values.
TEST_F(DatabaseTest, ReportsItsTransactionChangesAndCommitsAfterAMove) {
    db.exec(QStringLiteral("CREATE TABLE t(a INTEGER);"));
    int commits = 0;
    QList<QByteArray> statements;
    db.observeCommits([&] { ++commits; });
    db.observeStatements([&](const QByteArray& sql) { statements << sql; });
    // The observers stay with the connection when it moves.
    Database moved = std::move(db);
    const qint64 before = moved.totalChanges();
    EXPECT_FALSE(moved.inTransaction());
    {
        Transaction tx(moved);
        EXPECT_TRUE(moved.inTransaction());
        moved.prepare(QStringLiteral("INSERT INTO t VALUES(:0)")).bind(0, 1).exec();
        moved.prepare(QStringLiteral("INSERT INTO t VALUES(:0)")).bind(0, 2).exec();
        tx.commit();
    }
    EXPECT_FALSE(moved.inTransaction());
    EXPECT_EQ(moved.totalChanges(), before + 2);
    EXPECT_EQ(commits, 1);
    EXPECT_TRUE(statements.contains("INSERT INTO t VALUES(:0)")) << statements.join('\n').toStdString();

    // Passing an empty function removes the commit observer, so the following autocommit insert
    // leaves the count at 1.
    moved.observeCommits({});
    moved.exec(QStringLiteral("INSERT INTO t VALUES(3);"));
    EXPECT_EQ(commits, 1);
}

TEST_F(DatabaseTest, ErrorsCarrySqliteMessage) {
    try {
        db.exec(QStringLiteral("SELECT * FROM missing;"));
        FAIL() << "no error";
    } catch (const DbError& e) {
        EXPECT_NE(std::string(e.what()).find("no such table"), std::string::npos) << e.what();
    }
    // The statement has a single parameter, :0, so binding index 1 is out of range and throws
    // DbError.
    EXPECT_THROW(db.prepare(QStringLiteral("SELECT :0")).bind(1, qint64(1)), DbError);
}

// 4096 'x' bytes do not form a valid SQLite file, so opening it throws. A path inside a folder
// that does not exist throws as well.
TEST(DatabaseOpen, FailsOnAFileThatIsNotADatabase) {
    QTemporaryDir dir;
    QFile f(dir.filePath(QStringLiteral("junk")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray(4096, 'x'));
    f.close();
    EXPECT_THROW(Database::open(f.fileName()), DbError);
    EXPECT_THROW(Database::open(dir.filePath(QStringLiteral("no/such/folder/db"))), DbError);
}

} // namespace
