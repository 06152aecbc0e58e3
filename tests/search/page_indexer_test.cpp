/*
 * Tests PageIndexer, which runs page-index builds for the GUI. Each test makes an indexer on a
 * real database file, asks it for books through IndexingPage, then spins the Qt event loop until
 * isBusy turns false. It then checks three things: the strip signals the fixture writes down, the
 * prompts kept by ScriptedPrompts, and the rows in the database. Signals must reach handlers on
 * the GUI thread, and a book asked for during a build is built after it. A failure warns with E039
 * and leaves the book unindexed, so the next opening builds it again.
 */
#include "search/book_pdf.h"
#include "search/page_indexer.h"
#include "support/scripted_prompts.h"

#include <QCoreApplication>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>

#include <memory>

using searchtest::PageDb;
using testsupport::ScriptedPrompts;

namespace {

// The exact prompt texts the tests compare against: E039 is warned when a build fails, E041 is
// shown with the title "Perhatian" when the database cannot be read.
const QString kE039 = QStringLiteral("[E039] - Error Parsing Text");
const QString kE041 = QStringLiteral("[E041] - Error Loading Page Index");

// An indexer on a real database file, its strip signals written down as "started N",
// "progress N" and "finished".
class PageIndexerTest : public ::testing::Test {
protected:
    PageDb t;
    ScriptedPrompts prompts;
    std::unique_ptr<PageIndexer> indexer;
    QStringList events;
    // Set as soon as any strip signal reaches its handler off the application thread; the tests
    // expect it to stay false.
    bool offGuiThread = false;

    PageIndexerTest() { makeIndexer(); }

    void makeIndexer() {
        indexer = std::make_unique<PageIndexer>(prompts, t.db, t.file);
        pageindex::BuildOptions options;
        // Three threads and batches of four pages, so a 40-page book commits in several batches
        // and reports progress more than once.
        options.threads = 3;
        options.batchPages = 4;
        indexer->setBuildOptions(options);
        auto note = [this](const QString& e) {
            offGuiThread |= QThread::currentThread() != qApp->thread();
            events << e;
        };
        // A functor connection with no context object is direct, so the lambda runs in the
        // emitting thread; that lets note see an emission from a worker thread.
        QObject::connect(indexer.get(), &PageIndexer::indexingStarted,
                         [=](int n) { note(QStringLiteral("started %1").arg(n)); });
        QObject::connect(indexer.get(), &PageIndexer::indexingProgress,
                         [=](int n) { note(QStringLiteral("progress %1").arg(n)); });
        QObject::connect(indexer.get(), &PageIndexer::indexingFinished,
                         [=] { note(QStringLiteral("finished")); });
    }
    QString book(const QString& name, int pages) {
        return searchtest::writeBook(t.dir.filePath(name), searchtest::numberedPages(pages));
    }
    bool waitIdle() {
        // qWaitFor keeps delivering queued events while it polls, and returns false after 30
        // seconds, which the callers turn into a fatal assertion.
        return QTest::qWaitFor([&] { return !indexer->isBusy(); }, 30000);
    }
    // The events without the progress reports.
    QStringList strip() const {
        // Progress reports are dropped because their number depends on how the batches happen to
        // commit.
        QStringList out;
        for (const QString& e : events)
            if (!e.startsWith(QStringLiteral("progress")))
                out << e;
        return out;
    }
};

TEST_F(PageIndexerTest, ASecondBookAskedForDuringABuildIsBuiltAfterIt) {
    const QString first = book(QStringLiteral("a.pdf"), 40), second = book(QStringLiteral("b.pdf"), 7);
    indexer->IndexingPage(QStringLiteral("55"), first);
    indexer->IndexingPage(QStringLiteral("56"), second);
    // The strip below shows just two starts, so asking again for the book being built starts
    // nothing.
    indexer->IndexingPage(QStringLiteral("55"), first); // opened again while it builds: no second build
    // No event right after the three calls shows they returned before any signal arrived; the
    // signals come later through the event loop.
    EXPECT_TRUE(events.isEmpty()) << "the GUI thread waited for the build";
    ASSERT_TRUE(waitIdle());

    EXPECT_EQ(strip(), (QStringList{QStringLiteral("started 40"), QStringLiteral("finished"),
                                    QStringLiteral("started 7"), QStringLiteral("finished")}));
    // The report just before the first "finished" counts every page of the 40-page book.
    EXPECT_EQ(events[events.indexOf(QStringLiteral("finished")) - 1], QStringLiteral("progress 40"));
    EXPECT_EQ(events[events.size() - 2], QStringLiteral("progress 7"));
    EXPECT_FALSE(offGuiThread);
    EXPECT_EQ(t.rows(QStringLiteral("55")), t.expectedRows(40));
    EXPECT_EQ(t.rows(QStringLiteral("56")), t.expectedRows(7));
    // The second build wrote only after the first had written everything.
    EXPECT_EQ(t.count(QStringLiteral("SELECT (SELECT max(id_page) FROM _page WHERE id_buku=55) < "
                                     "(SELECT min(id_page) FROM _page WHERE id_buku=56)")),
              1);
    EXPECT_TRUE(indexer->IsBookIndexed(QStringLiteral("55")));
    EXPECT_TRUE(indexer->IsBookIndexed(QStringLiteral("56")));
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();

    events.clear();
    indexer->IndexingPage(QStringLiteral("55"), first);
    // For a book already indexed IndexingPage starts nothing, so busy stays false and no signal
    // comes.
    EXPECT_FALSE(indexer->isBusy()) << "an indexed book was built again";
    EXPECT_TRUE(events.isEmpty());
}

TEST_F(PageIndexerTest, AFailedBuildWarnsLeavesNoRowsAndTheNextOpeningBuildsAgain) {
    const QString file = book(QStringLiteral("a.pdf"), 40);
    // With batches of four, pages before 30 can already be committed when the insert fails, yet no
    // row of book 55 may remain.
    t.failInsertsOfPage(30);
    indexer->IndexingPage(QStringLiteral("55"), file);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(strip(), (QStringList{QStringLiteral("started 40"), QStringLiteral("finished")}));
    EXPECT_EQ(prompts.entries(),
              (std::vector<ScriptedPrompts::Entry>{{ScriptedPrompts::Kind::Warn, kE039, {}}}));
    EXPECT_EQ(t.rows(QStringLiteral("55")), QStringList{});
    EXPECT_FALSE(indexer->IsBookIndexed(QStringLiteral("55")));

    t.stopFailing();
    // Cleared so the second opening is checked only against its own prompts.
    prompts.clear();
    indexer->IndexingPage(QStringLiteral("55"), file);
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(t.rows(QStringLiteral("55")), t.expectedRows(40));
    EXPECT_TRUE(indexer->IsBookIndexed(QStringLiteral("55")));
    EXPECT_TRUE(prompts.entries().empty());
}

struct FileCase {
    const char* name;
    // For Missing nothing is written, so the path never exists.
    enum Kind { NotAPdf, Missing } kind;
    const char* strip; // the strip's events, "|"-separated
    bool warned;
};

class PageIndexerFiles : public PageIndexerTest, public ::testing::WithParamInterface<FileCase> {};

TEST_P(PageIndexerFiles, StoreNothingAndAreBuiltAgainAtTheNextOpening) {
    QString file = t.dir.filePath(QStringLiteral("book.pdf"));
    if (GetParam().kind == FileCase::NotAPdf) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // 4000 bytes of 'x': a file that exists but is no PDF.
        f.write(QByteArray(4000, 'x'));
    }
    // A failed build does not mark the book indexed, so the second opening tries again and must
    // give the same strip and warning: "finished" with no "started".
    for (int opening = 0; opening < 2; ++opening) {
        events.clear();
        prompts.clear();
        indexer->IndexingPage(QStringLiteral("55"), file);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(strip().join(u'|'), QString::fromUtf8(GetParam().strip)) << opening;
        std::vector<ScriptedPrompts::Entry> warned;
        if (GetParam().warned)
            warned.push_back({ScriptedPrompts::Kind::Warn, kE039, {}});
        EXPECT_EQ(prompts.entries(), warned) << prompts.lines().join(u'\n').toStdString();
        EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page")), 0);
        EXPECT_FALSE(indexer->IsBookIndexed(QStringLiteral("55")));
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, PageIndexerFiles,
                         ::testing::Values(FileCase{"NotAPdf", FileCase::NotAPdf, "finished", true},
                                           FileCase{"Missing", FileCase::Missing, "finished", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PageIndexerTest, ABookWithoutPagesIsBuiltOnceAsEmpty) {
    const QString file = searchtest::writeZeroPageBook(t.dir.filePath(QStringLiteral("book.pdf")));
    // The first opening emits "started 0" and "finished"; the second emits nothing because the
    // empty book was recorded as indexed.
    for (const char* strip : {"started 0|finished", ""}) {
        events.clear();
        indexer->IndexingPage(QStringLiteral("55"), file);
        ASSERT_TRUE(waitIdle());
        EXPECT_EQ(this->strip().join(u'|'), QString::fromUtf8(strip));
        EXPECT_TRUE(indexer->IsBookIndexed(QStringLiteral("55")));
    }
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
}

TEST_F(PageIndexerTest, AnUnusableDatabaseShowsTheLoadErrorAndTheBuildFails) {
    const QString file = book(QStringLiteral("a.pdf"), 3);
    // With _page gone, every lookup and insert of the indexer fails.
    t.db.exec(QStringLiteral("DROP TABLE _page;"));
    // What opening a book does: ask, then ask again inside IndexingPage.
    EXPECT_FALSE(indexer->IsBookIndexed(QStringLiteral("55")));
    indexer->IndexingPage(QStringLiteral("55"), file);
    ASSERT_TRUE(waitIdle());
    using Kind = ScriptedPrompts::Kind;
    // One E041 comes from the direct IsBookIndexed call and one from the check inside
    // IndexingPage; then the build fails with E039.
    EXPECT_EQ(prompts.entries(),
              (std::vector<ScriptedPrompts::Entry>{{Kind::Show, kE041, QStringLiteral("Perhatian")},
                                                   {Kind::Show, kE041, QStringLiteral("Perhatian")},
                                                   {Kind::Warn, kE039, {}}}));
    EXPECT_EQ(strip(), QStringList{QStringLiteral("finished")});
}

TEST_F(PageIndexerTest, ClosingTheReaderDuringABuildLeavesTheBookCompleteOrAbsent) {
    const QString file = book(QStringLiteral("a.pdf"), 120);
    indexer->IndexingPage(QStringLiteral("55"), file);
    indexer->IndexingPage(QStringLiteral("56"), file);
    ASSERT_TRUE(QTest::qWaitFor([&] { return events.contains(QStringLiteral("started 120")); }, 30000));
    // Destroying the indexer mid-build must leave no _page_build marker, book 55 either complete
    // or absent, and the waiting build of 56 never run.
    indexer.reset();

    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page_build")), 0);
    const QStringList rows = t.rows(QStringLiteral("55"));
    EXPECT_TRUE(rows.isEmpty() || rows == t.expectedRows(120)) << rows.size();
    EXPECT_EQ(t.rows(QStringLiteral("56")), QStringList{}) << "a waiting build ran after the end";
}

} // namespace
