#include "search/book_pdf.h"
#include "search/index_build.h"

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <optional>

#include <signal.h>
#include <unistd.h>

using namespace pageindex;
using searchtest::PageDb;

namespace {

constexpr int kPages = 40;

// The helper program this process runs, if one runs.
std::optional<pid_t> childPagetext() {
    for (const QFileInfo& proc : QDir(QStringLiteral("/proc")).entryInfoList(QDir::Dirs)) {
        QFile stat(proc.filePath() + QStringLiteral("/stat"));
        if (!stat.open(QIODevice::ReadOnly))
            continue;
        // "pid (comm) state ppid ...": the name is cut to 15 characters.
        const QByteArray line = stat.readAll();
        const qsizetype close = line.lastIndexOf(')');
        const QList<QByteArray> rest = line.mid(close + 2).split(' ');
        if (line.contains("(miravesta-paget") && rest.size() > 1 && rest[1].toInt() == getpid() &&
            rest[0] != "Z")
            return proc.fileName().toInt();
    }
    return std::nullopt;
}

class IndexBuildTest : public ::testing::Test {
protected:
    PageDb t;
    QString book =
        searchtest::writeBook(t.dir.filePath(QStringLiteral("book.pdf")), searchtest::numberedPages(kPages));
    BuildOptions options;
    std::vector<int> started;
    std::vector<int> progress;
    BuildCallbacks callbacks;

    IndexBuildTest() {
        // Small batches and several threads, so the pages come out of order and go in batches.
        options.threads = 4;
        options.batchPages = 5;
        options.progressInterval = std::chrono::milliseconds(0);
        callbacks.started = [this](int n) { started.push_back(n); };
        callbacks.progress = [this](int n) { progress.push_back(n); };
    }
    BuildResult build(const QString& file, std::stop_token stop = {}) {
        return buildIndex(t.file, QStringLiteral("55"), file, options, callbacks, stop);
    }
    bool indexed() { return isBookIndexed(t.db, QStringLiteral("55")); }
    // Makes a shell script with this body the helper that reads the pages.
    void useHelperScript(const QString& body) {
        const QString helper = t.dir.filePath(QStringLiteral("helper.sh"));
        QFile script(helper);
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(QStringLiteral("#!/bin/sh\n%1\n").arg(body).toUtf8());
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        options.helper = helper;
    }
    qint64 markers() { return t.count(QStringLiteral("SELECT count(*) FROM _page_build")); }
};

TEST_F(IndexBuildTest, StoresEveryPageOnceWithItsText) {
    t.addPage(56, 1, QStringLiteral("buku lain"));
    const BuildResult r = build(book);

    EXPECT_EQ(r.status, BuildResult::Status::Complete) << r.error.toStdString();
    EXPECT_EQ(r.pageCount, kPages);
    EXPECT_EQ(t.rows(QStringLiteral("55")), t.expectedRows(kPages));
    EXPECT_TRUE(indexed());
    EXPECT_EQ(markers(), 0);
    EXPECT_EQ(t.rows(QStringLiteral("56")), QStringList{QStringLiteral("1|buku lain")});
    EXPECT_EQ(started, std::vector<int>{kPages});
    ASSERT_FALSE(progress.empty());
    EXPECT_TRUE(std::is_sorted(progress.begin(), progress.end()));
    EXPECT_EQ(progress.back(), kPages);
    EXPECT_GT(progress.size(), 1u) << "the pages went in one transaction";
}

TEST_F(IndexBuildTest, DuringTheBuildASearchFindsThePagesStoredSoFarButTheBookIsNotIndexed) {
    // Another connection, as the GUI thread has; the progress reports come after each commit.
    Database gui = Database::open(t.file);
    std::vector<int> found;
    bool everIndexed = false;
    callbacks.progress = [&](int stored) {
        EXPECT_EQ(searchPages(gui, QStringLiteral("halaman"), 55).size(), static_cast<size_t>(stored));
        found.push_back(stored);
        everIndexed |= stored < kPages && isBookIndexed(gui, QStringLiteral("55"));
    };
    ASSERT_EQ(build(book).status, BuildResult::Status::Complete);
    EXPECT_GT(found.size(), 2u);
    EXPECT_FALSE(everIndexed);
    EXPECT_TRUE(isBookIndexed(gui, QStringLiteral("55")));
}

TEST_F(IndexBuildTest, AFailureInTheMiddleLeavesNoRowsAndTheBookBuildsAgain) {
    options.threads = 1; // pages come in page order: 1 to 20 are committed by then
    t.failInsertsOfPage(23);
    const BuildResult r = build(book);
    EXPECT_EQ(r.status, BuildResult::Status::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("disk is full"))) << r.error.toStdString();
    EXPECT_FALSE(progress.empty()) << "nothing was committed before the failure";
    EXPECT_EQ(t.rows(QStringLiteral("55")), QStringList{});
    EXPECT_EQ(markers(), 0);
    EXPECT_FALSE(indexed());

    t.stopFailing();
    EXPECT_EQ(build(book).status, BuildResult::Status::Complete);
    EXPECT_EQ(t.rows(QStringLiteral("55")), t.expectedRows(kPages));
}

TEST_F(IndexBuildTest, ABuildKilledHalfwayIsBuiltAgainAtTheNextOpening) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child runs this test afresh, with fixture files of its own; it builds into ours instead.
    if (!qEnvironmentVariableIsSet("MV_KILLED_BUILD_DIR"))
        qputenv("MV_KILLED_BUILD_DIR", t.dir.path().toUtf8());
    // The process dies right after the second batch is committed, as a crash or a kill would end it.
    EXPECT_EXIT(
        {
            const QString dir = qEnvironmentVariable("MV_KILLED_BUILD_DIR");
            callbacks.progress = [](int stored) {
                if (stored >= 10)
                    _exit(7);
            };
            buildIndex(dir + QStringLiteral("/reader.db"), QStringLiteral("55"),
                       dir + QStringLiteral("/book.pdf"), options, callbacks);
        },
        ::testing::ExitedWithCode(7), "");
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page WHERE id_buku = 55")), 10);
    EXPECT_FALSE(indexed());

    EXPECT_EQ(build(book).status, BuildResult::Status::Complete);
    EXPECT_EQ(t.rows(QStringLiteral("55")), t.expectedRows(kPages));
    EXPECT_TRUE(indexed());
}

TEST_F(IndexBuildTest, AStoppedBuildLeavesNothing) {
    std::stop_source stop;
    callbacks.progress = [&](int stored) {
        if (stored >= 10)
            stop.request_stop();
    };
    EXPECT_EQ(build(book, stop.get_token()).status, BuildResult::Status::Cancelled);
    EXPECT_EQ(t.rows(QStringLiteral("55")), QStringList{});
    EXPECT_EQ(markers(), 0);
    EXPECT_FALSE(indexed());
}

// Else it would count as unindexed for ever and be built again at every opening.
TEST_F(IndexBuildTest, ABookWithoutPagesIsIndexedAsEmptyOnce) {
    const QString empty = searchtest::writeZeroPageBook(t.dir.filePath(QStringLiteral("empty.pdf")));
    const BuildResult r = build(empty);
    EXPECT_EQ(r.status, BuildResult::Status::Complete) << r.error.toStdString();
    EXPECT_EQ(started, std::vector<int>{0});
    EXPECT_TRUE(progress.empty());
    EXPECT_EQ(t.rows(QStringLiteral("55")), QStringList{QStringLiteral("0|")});
    EXPECT_EQ(markers(), 0);
    EXPECT_TRUE(indexed());
    EXPECT_EQ(searchPages(t.db, QStringLiteral("a"), 55), std::vector<SearchHit>{});
    EXPECT_EQ(build(empty).status, BuildResult::Status::AlreadyIndexed);
}

TEST_F(IndexBuildTest, AFileThatIsNoPdfStoresNothing) {
    const QString junk = t.dir.filePath(QStringLiteral("junk.pdf"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("this is not a PDF document\n");
    f.close();
    for (const QString& file : {junk, t.dir.filePath(QStringLiteral("missing.pdf"))}) {
        const BuildResult r = build(file);
        EXPECT_EQ(r.status, BuildResult::Status::Failed) << file.toStdString();
        EXPECT_FALSE(r.error.isEmpty());
    }
    EXPECT_TRUE(started.empty());
    EXPECT_EQ(t.count(QStringLiteral("SELECT count(*) FROM _page")), 0);
    EXPECT_EQ(markers(), 0);
}
// The pages are read by a child process; whatever ends it early (a crash of the PDF library, the
// memory limit, a kill) leaves the book as it was before the build.
TEST_F(IndexBuildTest, AChildKilledMidwayLeavesNoRowsAndTheBookBuildsAgain) {
    // Its last page holds the reading up, so the kill comes before the child has handed over all.
    const QString slow = testsupport::writeNestedFormsPdf(t.dir.filePath(QStringLiteral("slow.pdf")), kPages);
    std::optional<pid_t> killed;
    callbacks.progress = [&](int stored) {
        progress.push_back(stored);
        if (stored >= 10 && !killed) {
            killed = childPagetext();
            ASSERT_TRUE(killed.has_value());
            ::kill(*killed, SIGKILL);
        }
    };
    const BuildResult r = build(slow);
    ASSERT_TRUE(killed.has_value());
    EXPECT_EQ(r.status, BuildResult::Status::Failed);
    EXPECT_TRUE(r.error.contains(QStringLiteral("signal 9"))) << r.error.toStdString();
    EXPECT_EQ(t.rows(QStringLiteral("55")), QStringList{});
    EXPECT_EQ(markers(), 0);
    EXPECT_FALSE(indexed());

    callbacks.progress = nullptr;
    EXPECT_EQ(build(book).status, BuildResult::Status::Complete);
    EXPECT_EQ(t.rows(QStringLiteral("55")), t.expectedRows(kPages));
}

// A page the PDF library works on without end: the reading is stopped and nothing is stored.
TEST_F(IndexBuildTest, APageWithoutEndStoresNothing) {
    options.stallLimit = std::chrono::seconds(2);
    const BuildResult r =
        build(testsupport::writeNestedFormsPdf(t.dir.filePath(QStringLiteral("nested.pdf"))));
    EXPECT_EQ(r.status, BuildResult::Status::Failed);
    EXPECT_FALSE(r.error.isEmpty());
    EXPECT_EQ(t.rows(QStringLiteral("55")), QStringList{});
    EXPECT_EQ(markers(), 0);
    EXPECT_FALSE(childPagetext().has_value()) << "the child outlived its build";
}

TEST_F(IndexBuildTest, OneThreadAndMoreThreadsThanPagesStoreTheSame) {
    for (int threads : {1, kPages + 3}) {
        PageDb other;
        options.threads = threads;
        const BuildResult r = buildIndex(other.file, QStringLiteral("55"), book, options, callbacks);
        EXPECT_EQ(r.status, BuildResult::Status::Complete) << threads;
        EXPECT_EQ(other.rows(QStringLiteral("55")), other.expectedRows(kPages)) << threads;
    }
}

// A crash of the page reader on several threads is read again on one; a crash there too fails.
struct CrashCase {
    const char* name;
    const char* crashWhen; // a shell test on the thread count "$2"
    BuildResult::Status status;
};

class IndexBuildCrash : public IndexBuildTest, public ::testing::WithParamInterface<CrashCase> {};

TEST_P(IndexBuildCrash, OneThreadReadsTheBookAgain) {
    useHelperScript(QStringLiteral("if %1; then kill -ABRT $$; fi\nexec '%2' \"$@\"")
                        .arg(QString::fromLatin1(GetParam().crashWhen),
                             QStringLiteral(MV_BIN_DIR "/miravesta-pagetext-index")));

    const BuildResult r = build(book);

    EXPECT_EQ(r.status, GetParam().status) << r.error.toStdString();
    EXPECT_EQ(indexed(), GetParam().status == BuildResult::Status::Complete);
    EXPECT_EQ(t.rows(QStringLiteral("55")).size(), indexed() ? kPages : 0);
    EXPECT_EQ(markers(), 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, IndexBuildCrash,
                         ::testing::Values(CrashCase{"OnSeveralThreads", "[ \"$2\" != 1 ]",
                                                     BuildResult::Status::Complete},
                                           CrashCase{"Always", "true", BuildResult::Status::Failed}),
                         [](const auto& info) { return std::string(info.param.name); });

// The pages come in the order the helper reads them; each must come once and be a page of the
// book, or nothing is stored. The helper here is a script that writes a feed of a two-page book
// (in this machine's byte order, little-endian): its pages as `printf` octal escapes.
struct FeedCase {
    const char* name;
    const char* pages; // records after the header: page number and a 4-byte text "ab" each
    BuildResult::Status status;
};

void PrintTo(const FeedCase& c, std::ostream* os) {
    *os << c.name;
}

class IndexBuildFeed : public IndexBuildTest, public ::testing::WithParamInterface<FeedCase> {};

TEST_P(IndexBuildFeed, EachPageOfTheBookOnceInAnyOrder) {
    useHelperScript(
        QStringLiteral("printf 'MVP1\\002\\000\\000\\000%1'").arg(QString::fromLatin1(GetParam().pages)));

    const BuildResult r = build(book);

    EXPECT_EQ(r.status, GetParam().status) << r.error.toStdString();
    const bool complete = GetParam().status == BuildResult::Status::Complete;
    const QStringList both{QStringLiteral("1|ab"), QStringLiteral("2|ab")};
    EXPECT_EQ(t.rows(QStringLiteral("55")), complete ? both : QStringList{});
    EXPECT_EQ(indexed(), complete);
    EXPECT_EQ(markers(), 0);
}

#define MV_PAGE(n) "\\" n "\\000\\000\\000\\004\\000\\000\\000a\\000b\\000"
INSTANTIATE_TEST_SUITE_P(
    Cases, IndexBuildFeed,
    ::testing::Values(FeedCase{"BackToFront", MV_PAGE("002") MV_PAGE("001"), BuildResult::Status::Complete},
                      FeedCase{"OnePageTwice", MV_PAGE("001") MV_PAGE("001"), BuildResult::Status::Failed},
                      FeedCase{"APageBeyondTheBook", MV_PAGE("001") MV_PAGE("003"),
                               BuildResult::Status::Failed},
                      FeedCase{"PageZero", MV_PAGE("000") MV_PAGE("001"), BuildResult::Status::Failed},
                      FeedCase{"OneMissing", MV_PAGE("002"), BuildResult::Status::Failed}),
    [](const auto& info) { return std::string(info.param.name); });
#undef MV_PAGE

} // namespace
