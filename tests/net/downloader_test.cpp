// The shared downloader against the local service over real HTTPS.
#include "net/downloader.h"
#include "support/local_service.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <ostream>

#include <optional>

using net::DownloadProgress;
using net::DownloadStatus;
using testsupport::LocalService;

namespace {

const QString kInstaller = QStringLiteral("/pc/installer/install_selvor.exe");

// Everything one download reported, in order.
struct Outcome {
    std::vector<DownloadProgress> progress;
    std::optional<DownloadStatus> status;
    QStringList errors;
    QStringList order; // "progress", "status", "completed"
    // Starts as true so the check in expectOrder passes only if the completed handler actually ran
    // and saw the downloader idle.
    bool busyAtCompletion = true;
};

// The lambdas hold references to d and out, so both must outlive the download; the connections go
// away when d is destroyed.
void record(net::Downloader& d, Outcome& out) {
    QObject::connect(&d, &net::Downloader::progress, [&out](const DownloadProgress& p) {
        out.progress.push_back(p);
        out.order << QStringLiteral("progress");
    });
    QObject::connect(&d, &net::Downloader::statusChanged, [&out](DownloadStatus s, const QStringList& e) {
        out.status = s;
        out.errors = e;
        out.order << QStringLiteral("status");
    });
    QObject::connect(&d, &net::Downloader::completed, [&d, &out] {
        out.busyAtCompletion = d.isBusy();
        out.order << QStringLiteral("completed");
    });
}

// The downloader's signals are delivered only while the event loop runs, and qWaitFor spins it
// until completed is recorded or 60000 ms pass, returning false on timeout.
bool waitForCompletion(const Outcome& out) {
    return QTest::qWaitFor([&out] { return out.order.contains(QStringLiteral("completed")); }, 60000);
}

// After any report the order is: progress..., status, completed.
void expectOrder(const Outcome& out) {
    // Status and completed must each appear once and be the last two entries, so no progress
    // report may follow the status.
    ASSERT_GE(out.order.size(), 2);
    EXPECT_EQ(out.order.count(QStringLiteral("status")), 1);
    EXPECT_EQ(out.order.count(QStringLiteral("completed")), 1);
    EXPECT_EQ(out.order.at(out.order.size() - 2), QStringLiteral("status"));
    EXPECT_EQ(out.order.last(), QStringLiteral("completed"));
    EXPECT_FALSE(out.busyAtCompletion);
}

// Hidden and System are included so hidden part files and dangling links left behind are still
// counted.
QStringList filesIn(const QString& dir) {
    return QDir(dir).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

class DownloaderTest : public testsupport::ServiceSuite {
protected:
    // The installer is fetched once straight from the service to serve as the reference bytes; the
    // size floor keeps it larger than the 100000-byte drop point used by the failure cases, so
    // those drops really happen mid-way.
    static void SetUpTestSuite() {
        ServiceSuite::SetUpTestSuite();
        installer = new QByteArray(service->get(kInstaller).body);
        ASSERT_GT(installer->size(), 100000);
    }
    static void TearDownTestSuite() {
        ServiceSuite::TearDownTestSuite();
        delete installer;
        installer = nullptr;
    }
    void SetUp() override {
        ServiceSuite::SetUp();
        // The temporary directory is a member, so each test gets a fresh, empty one and filesIn
        // sees only that test's files.
        target = dir.path() + QStringLiteral("/book.pdf");
    }

    static QByteArray* installer;
    QTemporaryDir dir;
    QString target;
};
QByteArray* DownloaderTest::installer = nullptr;

struct SuccessCase {
    const char* name;
    bool noContentLength;
};
// Lets gtest print the case by its name instead of as raw bytes.
void PrintTo(const SuccessCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloaderSuccess : public DownloaderTest, public ::testing::WithParamInterface<SuccessCase> {};

TEST_P(DownloaderSuccess, WritesTheWholeFileOwnerOnlyAndReportsProgress) {
    const bool announced = !GetParam().noContentLength;
    // Scripts how the service serves the installer for this test; noContentLength makes it omit
    // the length header.
    ASSERT_TRUE(service->script(kInstaller, {{QStringLiteral("noContentLength"), !announced}}));
    net::Downloader d;
    Outcome out;
    record(d, out);
    ASSERT_TRUE(d.start(service->url(kInstaller), target));
    EXPECT_TRUE(d.isBusy());
    // The refused second start must not reach the service, which the single request counted at the
    // end confirms.
    EXPECT_FALSE(d.start(service->url(kInstaller), target)) << "a second start while busy";
    ASSERT_TRUE(waitForCompletion(out));

    expectOrder(out);
    EXPECT_EQ(out.status, DownloadStatus::Success) << out.errors.join(u'\n').toStdString();
    EXPECT_TRUE(out.errors.isEmpty());
    QFile f(target);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == *installer);
    // Masking out the owner and user read/write bits leaves zero only if no group, other or
    // execute permission is set.
    EXPECT_EQ(f.permissions() & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              0);
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("book.pdf")}) << "no part file left";

    ASSERT_FALSE(out.progress.empty());
    qint64 previous = 0;
    for (const DownloadProgress& p : out.progress) {
        EXPECT_GE(p.received, previous);
        // Without an announced length every report must carry a total of -1.
        EXPECT_EQ(p.total, announced ? installer->size() : -1);
        EXPECT_GE(p.elapsedSeconds, 0);
        EXPECT_GE(p.bytesPerSecond, 0);
        previous = p.received;
    }
    // The last report must cover the whole file, whether or not the length was announced.
    EXPECT_EQ(out.progress.back().received, installer->size());
    EXPECT_EQ(service->requests(kInstaller).size(), 1);
}

// The generator turns each case name into the test name suffix, for example
// DownloaderSuccess/WithContentLength.
INSTANTIATE_TEST_SUITE_P(Lengths, DownloaderSuccess,
                         ::testing::Values(SuccessCase{"WithContentLength", false},
                                           SuccessCase{"WithoutContentLength", true}),
                         [](const auto& info) { return std::string(info.param.name); });

struct FailureCase {
    const char* name;
    // Parsed with QJsonDocument and handed to the service's script call for the installer path.
    const char* script; // control options as JSON
    DownloadStatus status;
    // A substring the single reported error must contain.
    const char* errorPart;
};
void PrintTo(const FailureCase& c, std::ostream* os) {
    *os << c.name;
}

class DownloaderFailure : public DownloaderTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(DownloaderFailure, EndsWithItsStatusAndLeavesNoFile) {
    const QJsonObject options = QJsonDocument::fromJson(GetParam().script).object();
    ASSERT_TRUE(service->script(kInstaller, options));
    // A book from an earlier download stays untouched by a failed one.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old book");
    old.close();

    net::Downloader d;
    Outcome out;
    record(d, out);
    ASSERT_TRUE(d.start(service->url(kInstaller), target));
    ASSERT_TRUE(waitForCompletion(out));

    expectOrder(out);
    EXPECT_EQ(out.status, GetParam().status);
    ASSERT_EQ(out.errors.size(), 1);
    EXPECT_TRUE(out.errors.first().contains(QLatin1String(GetParam().errorPart)))
        << out.errors.first().toStdString();
    // Only the earlier book remains, so the part file was removed.
    EXPECT_EQ(filesIn(dir.path()), QStringList{QStringLiteral("book.pdf")}) << "the part file is gone";
    QFile check(target);
    ASSERT_TRUE(check.open(QIODevice::ReadOnly));
    EXPECT_EQ(check.readAll(), QByteArray("old book"));
}

INSTANTIATE_TEST_SUITE_P(
    Faults, DownloaderFailure,
    ::testing::Values(
        FailureCase{"DroppedMidWay", R"({"dropAfterBytes": 100000})", DownloadStatus::Failed,
                    "Cannot download https://"},
        FailureCase{"DroppedMidWayWithoutLength",
                    R"({"dropAfterBytes": 100000, "noContentLength": true, "chunked": true})",
                    DownloadStatus::Failed, "Cannot download https://"},
        FailureCase{"NotFound", R"({"status": 404, "body": "missing"})", DownloadStatus::Failed, "404"},
        FailureCase{"ConnectionDropped", R"({"drop": true})", DownloadStatus::Failed,
                    "Cannot download https://"},
        FailureCase{"EmptyBody", R"({"status": 200, "body": ""})", DownloadStatus::Warnings, "no data"}),
    [](const auto& info) { return std::string(info.param.name); });

// Reports are spaced out in time, but a download that ends between two of them still reports
// its last figures before its status.
TEST_F(DownloaderTest, ADownloadFasterThanOneReportStillReportsItsLastProgress) {
    // The four-byte body "tiny" is where the expected 4 for received and total comes from.
    ASSERT_TRUE(service->script(kInstaller, {{QStringLiteral("body"), QStringLiteral("tiny")}}));
    net::Downloader d;
    Outcome out;
    record(d, out);
    ASSERT_TRUE(d.start(service->url(kInstaller), target));
    ASSERT_TRUE(waitForCompletion(out));
    expectOrder(out);
    EXPECT_EQ(out.status, DownloadStatus::Success);
    ASSERT_FALSE(out.progress.empty());
    EXPECT_EQ(out.progress.back().received, 4);
    EXPECT_EQ(out.progress.back().total, 4);
}

TEST_F(DownloaderTest, StopEndsAsStoppedAndLeavesNoFile) {
    // The throttled rate keeps the download running long enough for the stop to land before the
    // end.
    ASSERT_TRUE(service->script(kInstaller, {{QStringLiteral("bytesPerSecond"), 20000}}));
    net::Downloader d;
    Outcome out;
    record(d, out);
    // Both objects live in the same thread, so stop runs directly inside the first progress
    // emission.
    QObject::connect(&d, &net::Downloader::progress, &d, &net::Downloader::stop);
    ASSERT_TRUE(d.start(service->url(kInstaller), target));
    ASSERT_TRUE(waitForCompletion(out));

    expectOrder(out);
    EXPECT_EQ(out.status, DownloadStatus::Stopped);
    EXPECT_TRUE(out.errors.isEmpty());
    EXPECT_LT(out.progress.back().received, installer->size());
    // No earlier book existed here, so an empty directory means neither a book nor a part file was
    // left.
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST_F(DownloaderTest, DestroyingARunningDownloadRemovesItsPartFile) {
    ASSERT_TRUE(service->script(kInstaller, {{QStringLiteral("bytesPerSecond"), 20000}}));
    {
        net::Downloader d;
        QSignalSpy progress(&d, &net::Downloader::progress);
        ASSERT_TRUE(d.start(service->url(kInstaller), target));
        // Waiting for the first report makes sure the part file exists before the destructor runs.
        ASSERT_TRUE(progress.wait(30000));
        EXPECT_TRUE(QFileInfo::exists(net::Downloader::partPath(target)));
    }
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

TEST_F(DownloaderTest, RefusesAnythingButHttpsWithoutConnecting) {
    QUrl plain = service->url(kInstaller);
    plain.setScheme(QStringLiteral("http"));
    // Checks a plain http address to the live service, an ftp address, a local file and an https
    // address with no host.
    for (const QUrl& url :
         {plain, QUrl(QStringLiteral("ftp://127.0.0.1/x")),
          QUrl::fromLocalFile(QStringLiteral("/etc/passwd")), QUrl(QStringLiteral("https:///nohost"))}) {
        net::Downloader d;
        Outcome out;
        record(d, out);
        // start accepts even refused addresses and reports the refusal through the usual status
        // and completed signals.
        ASSERT_TRUE(d.start(url, target));
        ASSERT_TRUE(waitForCompletion(out));
        expectOrder(out);
        EXPECT_EQ(out.status, DownloadStatus::Failed) << url.toString().toStdString();
        ASSERT_EQ(out.errors.size(), 1);
        EXPECT_TRUE(out.errors.first().startsWith(QLatin1String("Only https addresses can be downloaded")));
        EXPECT_TRUE(out.progress.empty());
    }
    // No refused address reached the service, and nothing was written to disk.
    EXPECT_TRUE(service->requests().isEmpty());
    EXPECT_TRUE(filesIn(dir.path()).isEmpty());
}

// Another local user may own a link where the part file or the book would go.
TEST_F(DownloaderTest, NeverWritesThroughALink) {
    const QString victim = dir.path() + QStringLiteral("/victim");
    QFile v(victim);
    ASSERT_TRUE(v.open(QIODevice::WriteOnly));
    v.write("precious");
    v.close();

    // A link to the victim sits at the part file's path; the download must fail at creating the
    // part file, before any request is made.
    ASSERT_TRUE(QFile::link(victim, net::Downloader::partPath(target)));
    {
        net::Downloader d;
        Outcome out;
        record(d, out);
        ASSERT_TRUE(d.start(service->url(kInstaller), target));
        ASSERT_TRUE(waitForCompletion(out));
        EXPECT_EQ(out.status, DownloadStatus::Failed);
        ASSERT_EQ(out.errors.size(), 1);
        EXPECT_TRUE(out.errors.first().startsWith(QLatin1String("Cannot create")))
            << out.errors.first().toStdString();
        EXPECT_TRUE(service->requests().isEmpty());
    }
    // Removing the link leaves the victim file in place.
    ASSERT_TRUE(QFile::remove(net::Downloader::partPath(target)));

    // Now the link sits at the book's own path; a successful download must replace the link with a
    // regular file rather than writing through it.
    ASSERT_TRUE(QFile::link(victim, target));
    {
        net::Downloader d;
        Outcome out;
        record(d, out);
        ASSERT_TRUE(d.start(service->url(kInstaller), target));
        ASSERT_TRUE(waitForCompletion(out));
        EXPECT_EQ(out.status, DownloadStatus::Success);
    }
    EXPECT_FALSE(QFileInfo(target).isSymLink());
    EXPECT_EQ(QFileInfo(target).size(), installer->size());
    // The victim still holds its original bytes, so neither download wrote through a link.
    ASSERT_TRUE(v.open(QIODevice::ReadOnly));
    EXPECT_EQ(v.readAll(), QByteArray("precious"));
}

} // namespace
