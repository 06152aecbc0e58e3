// The local list of downloaded books on a real SQLite file, with real files in a content folder.
#include "books/book_cache.h"
#include "books/book_file.h"
#include "store/database.h"
#include "store/schema.h"
#include "support/scripted_prompts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class BookCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        db = Database::open(dir.filePath(QStringLiteral("jqv.db")));
        schema::create(db);
        content = dir.filePath(QStringLiteral("Content"));
        ASSERT_TRUE(QDir().mkpath(content));
    }

    QString book(int n) const { return content + QStringLiteral("/buku-%1.pdf").arg(n); }
    void touch(const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("%PDF-1.4");
    }
    // The rows as "id name", in key order.
    QStringList rows() {
        QStringList out;
        Statement q = db.prepare(QStringLiteral("SELECT id_jqv, name FROM _jqv ORDER BY id_jqv"));
        while (q.step())
            out << QString::number(q.integer(0)) + u' ' + q.text(1);
        return out;
    }
    // Ten rows for books 1..10; the files of the books in `present` exist.
    void fillTen(std::initializer_list<int> present) {
        for (int n = 1; n <= 10; ++n)
            BookCache(db).enter(book(n), QStringLiteral("added %1").arg(n));
        for (int n : present)
            touch(book(n));
    }

    QTemporaryDir dir;
    Database db;
    QString content;
    testsupport::ScriptedPrompts prompts;
};

TEST_F(BookCacheTest, BelowTenANewBookAddsOneRowAndAKnownBookNone) {
    BookCache cache(db);
    EXPECT_FALSE(cache.IsBookFileCached(book(1)));
    cache.enter(book(1), QStringLiteral("1/2/24 9:00 AM"));
    cache.enter(book(2), QStringLiteral("1/2/24 9:05 AM"));
    cache.enter(book(1), QStringLiteral("later"));
    EXPECT_TRUE(cache.IsBookFileCached(book(1)));
    EXPECT_FALSE(cache.IsBookFileCached(book(1).toUpper()));
    EXPECT_EQ(rows(), (QStringList{QStringLiteral("1 ") + book(1), QStringLiteral("2 ") + book(2)}));
    // The added text of a row is never changed.
    Statement q = db.prepare(QStringLiteral("SELECT added FROM _jqv WHERE id_jqv = 1"));
    ASSERT_TRUE(q.step());
    EXPECT_EQ(q.text(0), QStringLiteral("1/2/24 9:00 AM"));
}

// At ten rows the row with the smallest key goes with its file (present or not), and ten remain.
TEST_F(BookCacheTest, AtTenRowsTheOldestRowAndItsFileAreEvicted) {
    fillTen({1, 2});
    BookCache(db).enter(book(11), QStringLiteral("now"));
    EXPECT_FALSE(QFileInfo::exists(book(1)));
    EXPECT_TRUE(QFileInfo::exists(book(2)));
    QStringList expected;
    for (int n = 2; n <= 11; ++n)
        expected << QString::number(n) + u' ' + book(n);
    EXPECT_EQ(rows(), expected);

    // The next eviction takes book 2's row and file; a row whose file is already gone goes as well.
    BookCache(db).enter(book(12), QStringLiteral("now"));
    EXPECT_FALSE(QFileInfo::exists(book(2)));
    BookCache(db).enter(book(13), QStringLiteral("now"));
    EXPECT_EQ(rows().size(), 10);
    EXPECT_TRUE(rows().first().endsWith(book(4)));
}

// A file that can't be deleted keeps its row: the table is as before and the failure is shown,
// so no download starts.
TEST_F(BookCacheTest, AnEvictionThatCannotDeleteTheFileChangesNothing) {
    fillTen({});
    ASSERT_TRUE(QDir().mkpath(book(1))); // a folder with content: not a file that can be deleted
    touch(book(1) + QStringLiteral("/inside"));
    const QStringList before = rows();
    EXPECT_FALSE(prepareBookDownload(db, book(11), prompts));
    EXPECT_EQ(rows(), before);
    ASSERT_EQ(prompts.entries().size(), 1u);
    EXPECT_EQ(prompts.entries()[0].caption, QStringLiteral("ERROR"));
    // The user gets the program's text; the cause goes to the log.
    EXPECT_EQ(prompts.entries()[0].text, QStringLiteral("Terjadi Kesalahan Program"));
}

TEST_F(BookCacheTest, ADatabaseFailureIsShownAndStopsTheDownload) {
    db.exec(QStringLiteral("DROP TABLE _jqv"));
    EXPECT_FALSE(prepareBookDownload(db, book(1), prompts));
    ASSERT_EQ(prompts.entries().size(), 1u);
    EXPECT_EQ(prompts.entries()[0].caption, QStringLiteral("ERROR"));
    EXPECT_EQ(prompts.entries()[0].text, QStringLiteral("Terjadi Kesalahan Program"));
}

TEST_F(BookCacheTest, PreparingADownloadRecordsTheBookAndRemovesAStalePartFile) {
    const QString part = book(1) + QStringLiteral(".part");
    touch(part);
    EXPECT_TRUE(prepareBookDownload(db, book(1), prompts));
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_TRUE(BookCache(db).IsBookFileCached(book(1)));
    // A stale part that is a link goes as a link; its target is left alone.
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.pdf"));
    touch(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, book(2) + QStringLiteral(".part")));
    EXPECT_TRUE(prepareBookDownload(db, book(2), prompts));
    EXPECT_FALSE(QFileInfo(book(2) + QStringLiteral(".part")).isSymLink());
    EXPECT_TRUE(QFileInfo::exists(elsewhere));
    EXPECT_TRUE(prompts.entries().empty());
}

// At start, every part file a killed download left goes, not only the one of a book asked for again.
TEST_F(BookCacheTest, StrayPartFilesAreRemovedAndNothingElse) {
    touch(book(1));
    touch(book(1) + QStringLiteral(".part"));
    touch(book(2) + QStringLiteral(".part"));
    touch(content + QStringLiteral("/notes.partial"));
    ASSERT_TRUE(QDir().mkpath(content + QStringLiteral("/folder.part")));
    const QString elsewhere = dir.filePath(QStringLiteral("elsewhere.pdf"));
    touch(elsewhere);
    ASSERT_TRUE(QFile::link(elsewhere, book(3) + QStringLiteral(".part")));

    EXPECT_EQ(removeStrayPartFiles(content), 3);
    EXPECT_EQ(QDir(content).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
              (QStringList{QStringLiteral("buku-1.pdf"), QStringLiteral("folder.part"),
                           QStringLiteral("notes.partial")}));
    EXPECT_TRUE(QFileInfo::exists(elsewhere)) << "a link is removed, not followed";
    EXPECT_EQ(removeStrayPartFiles(dir.filePath(QStringLiteral("missing"))), 0);
}

} // namespace
