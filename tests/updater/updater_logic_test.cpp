// The updater's logic with the real downloader against the local service; boxes and the
// desktop's open action are fakes.
#include "fakes.h"
#include "net/downloader.h"
#include "support/local_service.h"
#include "updater/private_folder.h"
#include "updater/updater_logic.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <utility>

#include <sys/stat.h>

using testsupport::LocalService;
using updater::UpdaterLogic;
using updatertest::RecordingOpener;
using updatertest::ScriptedPrompts;

namespace {

const QString kInstaller = QStringLiteral("/pc/installer/install_selvor.exe");

// Returns a path's permission bits, without following a link, or -1 when lstat fails.
int modeOf(const QString& path) {
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 07777) : -1;
}

// Builds a fresh logic for each test on top of the suite-wide service. The installer's bytes are
// fetched once for the whole suite, before any test scripts that path.
class UpdaterLogicTest : public testsupport::ServiceSuite {
protected:
    static void SetUpTestSuite() {
        ServiceSuite::SetUpTestSuite();
        installer = new QByteArray(service->get(kInstaller).body);
    }
    static void TearDownTestSuite() {
        // The base teardown runs before the bytes are freed; installer is reset to null so no
        // later use finds a dangling pointer.
        ServiceSuite::TearDownTestSuite();
        delete installer;
        installer = nullptr;
    }
    QString url() const { return service->url(kInstaller).toString(); }
    // Waits up to 60 s for the real downloader to report that it is no longer busy.
    bool waitIdle() {
        return QTest::qWaitFor([this] { return !downloader.isBusy(); }, 60000);
    }
    // Lists everything in the temporary root, hidden names included, so any leftover folder or
    // file is seen.
    QStringList leftovers() const {
        return QDir(tempRoot.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    static QByteArray* installer;
    QTemporaryDir tempRoot;
    net::Downloader downloader;
    ScriptedPrompts prompts;
    RecordingOpener opener;
    // Members are built in declaration order, so the folder, downloader, prompts and opener exist
    // before the logic that takes them.
    UpdaterLogic logic{downloader, prompts, opener, tempRoot.path()};
    // The spies are created after the logic, so they record every quit request and every progress
    // line it emits.
    QSignalSpy quit{&logic, &UpdaterLogic::quitRequested};
    QSignalSpy line{&logic, &UpdaterLogic::progressLineChanged};
};
QByteArray* UpdaterLogicTest::installer = nullptr;

// A successful download opens the installer from a private folder and ends the program; only
// the first argument, up to a blank, is the address.
struct ArgumentsCase {
    const char* name;
    // Builds the program's arguments around the service's address, one way for each case.
    QStringList (*arguments)(const QString& url);
};
void PrintTo(const ArgumentsCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdaterArguments : public UpdaterLogicTest, public ::testing::WithParamInterface<ArgumentsCase> {};

TEST_P(UpdaterArguments, DownloadsTheFirstAddressAndOpensTheInstaller) {
    // The download is under way as soon as FormShow returns.
    logic.FormShow(GetParam().arguments(url()));
    EXPECT_TRUE(logic.downloading());
    ASSERT_TRUE(quit.wait(60000));

    // A successful run shows no box at all.
    EXPECT_TRUE(prompts.lines.isEmpty()) << prompts.lines.join(u'\n').toStdString();
    ASSERT_EQ(opener.opened.size(), 1);
    const QFileInfo opened(opener.opened.first());
    EXPECT_EQ(opened.fileName(), QStringLiteral("install_selvor.exe"));
    // The installer's folder must be the only entry in the temporary root.
    EXPECT_EQ(opened.absoluteDir().absolutePath(),
              QDir(tempRoot.path()).absoluteFilePath(leftovers().value(0)));
    EXPECT_EQ(modeOf(opened.absolutePath()), 0700);
    QFile f(opened.absoluteFilePath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll() == *installer);
    EXPECT_EQ(QDir(opened.absolutePath()).entryList(QDir::Files | QDir::Hidden),
              QStringList{opened.fileName()});

    EXPECT_TRUE(logic.downloadSucceeded());
    EXPECT_FALSE(logic.downloading());
    // The last line is emptied on success, and the one before it must be a real progress line.
    ASSERT_GE(line.size(), 2);
    EXPECT_TRUE(line.last().at(0).toString().isEmpty()) << "the line is emptied on success";
    EXPECT_TRUE(line.at(line.size() - 2).at(0).toString().contains(QLatin1String(" Kb proceed, speed ")));
    // Exactly one request reaches the service, so the other arguments and the text after the blank
    // are never fetched.
    EXPECT_EQ(service->requests().size(), 1);
    EXPECT_EQ(service->requests().first().toObject().value(QStringLiteral("path")).toString(), kInstaller);
}

INSTANTIATE_TEST_SUITE_P(
    Arguments, UpdaterArguments,
    ::testing::Values(
        ArgumentsCase{"OneAddress", [](const QString& u) { return QStringList{u}; }},
        ArgumentsCase{"FurtherArgumentsIgnored",
                      [](const QString& u) {
                          // Only the first argument is used, so this second address is never
                          // requested.
                          return QStringList{u, QStringLiteral("https://127.0.0.1:1/other.exe"),
                                             QStringLiteral("--flag")};
                      }},
        ArgumentsCase{"BlankEndsTheAddress",
                      [](const QString& u) { return QStringList{u + QStringLiteral(" tail")}; }},
        ArgumentsCase{"LeadingBlanksSkipped",
                      [](const QString& u) { return QStringList{QStringLiteral("  ") + u}; }},
        ArgumentsCase{"QuotesRemoved",
                      [](const QString& u) { return QStringList{QStringLiteral("\"%1\" tail").arg(u)}; }}),
    [](const auto& info) { return std::string(info.param.name); });

// The parameter text is split as the reader's platform splits a command line.
struct ParameterCase {
    const char* name;
    const char* commandLine;
    const char* first;
};
void PrintTo(const ParameterCase& c, std::ostream* os) {
    *os << c.name;
}

class FirstParameter : public ::testing::TestWithParam<ParameterCase> {};

// Checks the splitting rules directly on updater::firstParameter, with no download.
TEST_P(FirstParameter, BlanksSeparateAndQuotesGroup) {
    EXPECT_EQ(updater::firstParameter(QString::fromUtf8(GetParam().commandLine)).toStdString(),
              GetParam().first);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FirstParameter,
    ::testing::Values(ParameterCase{"Empty", "", ""}, ParameterCase{"OnlyBlanks", " \t ", ""},
                      ParameterCase{"BlankEnds", "https://h/a b", "https://h/a"},
                      ParameterCase{"LeadingBlanksAndTab", " \thttps://h/a", "https://h/a"},
                      ParameterCase{"QuotedBlankKept", "\"https://h/a b.exe\" c", "https://h/a b.exe"},
                      ParameterCase{"QuotesInsideRemoved", "https://h/\"a b\"c d", "https://h/a bc"},
                      ParameterCase{"UnclosedQuoteRunsToTheEnd", "\"https://h/a b", "https://h/a b"}),
    [](const auto& info) { return std::string(info.param.name); });

// Every unsuccessful end: its box, then nothing of the download is left, the window is idle and
// closes without asking, and nothing is opened.
struct EndCase {
    const char* name;
    const char* script;
    bool stopOnFirstProgress;
    const char* box; // the start of "caption: text"
};
void PrintTo(const EndCase& c, std::ostream* os) {
    *os << c.name;
}

class UpdaterUnsuccessful : public UpdaterLogicTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(UpdaterUnsuccessful, ShowsItsBoxAndLeavesNothing) {
    // The case's JSON text becomes the service's script for the installer path.
    ASSERT_TRUE(service->script(kInstaller, QJsonDocument::fromJson(GetParam().script).object()));
    if (GetParam().stopOnFirstProgress)
        QObject::connect(&downloader, &net::Downloader::progress, &downloader, &net::Downloader::stop);
    logic.FormShow({url()});
    ASSERT_TRUE(waitIdle());

    // Exactly one box, and it must begin with the case's caption and text.
    ASSERT_EQ(prompts.lines.size(), 1);
    EXPECT_TRUE(prompts.lines.first().startsWith(QLatin1String(GetParam().box)))
        << prompts.lines.first().toStdString();
    EXPECT_TRUE(leftovers().isEmpty()) << leftovers().join(u' ').toStdString();
    EXPECT_FALSE(logic.downloading());
    EXPECT_FALSE(logic.downloadSucceeded());
    // After an unsuccessful end, closing returns true at once, without a confirmation.
    EXPECT_TRUE(logic.FormCloseQuery());
    EXPECT_EQ(prompts.lines.size(), 1) << "closing asks nothing";
    EXPECT_TRUE(opener.opened.isEmpty());
    // A failed run never asks the program to quit; only a successful open does.
    EXPECT_TRUE(quit.isEmpty());
}

// Failed drops the connection after 50000 bytes, Warnings answers 200 with an empty body, and
// Stopped throttles the service so the first progress can stop the download.
INSTANTIATE_TEST_SUITE_P(Ends, UpdaterUnsuccessful,
                         ::testing::Values(EndCase{"Failed", R"({"dropAfterBytes": 50000})", false,
                                                   "Error Downloading: Cannot download https://"},
                                           EndCase{"Warnings", R"({"status": 200, "body": ""})", false,
                                                   "Message: Process completed with some warnings"},
                                           EndCase{"Stopped", R"({"bytesPerSecond": 20000})", true,
                                                   "Message: Download stopped"}),
                         [](const auto& info) { return std::string(info.param.name); });

// The box comes first; a file at the installer's path is deleted only after it was answered.
TEST_F(UpdaterLogicTest, DeletesTheInstallerAfterTheBox) {
    // A 500 answer ends the download unsuccessfully, so the logic shows a box and cleans up.
    ASSERT_TRUE(service->script(
        kInstaller, {{QStringLiteral("status"), 500}, {QStringLiteral("body"), QStringLiteral("x")}}));
    bool presentAtBox = false;
    // Records whether the installer file exists at the very moment the box is shown.
    prompts.onShow = [&] { presentAtBox = QFileInfo::exists(logic.installerPath()); };
    // A direct connection creates an empty file at the installer's path while statusChanged is
    // being emitted.
    QObject::connect(
        &downloader, &net::Downloader::statusChanged, &logic,
        [&] {
            QFile f(logic.installerPath());
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        },
        Qt::DirectConnection);
    // A stand-in installer appears just before the logic handles the status: move the logic behind it.
    QObject::disconnect(&downloader, &net::Downloader::statusChanged, &logic,
                        &UpdaterLogic::clDownLoader1StatusChanged);
    // Qt calls a signal's slots in the order they were connected, so after this reconnection the
    // logic's handler runs after the file has been created.
    QObject::connect(&downloader, &net::Downloader::statusChanged, &logic,
                     &UpdaterLogic::clDownLoader1StatusChanged);
    logic.FormShow({url()});
    ASSERT_TRUE(waitIdle());
    // The file was still there when the box appeared, and it is gone after the box was answered.
    EXPECT_TRUE(presentAtBox);
    EXPECT_EQ(prompts.lines.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(logic.installerPath()));
}

TEST_F(UpdaterLogicTest, CloseQuestionCancelGoesOnAndOkStops) {
    ASSERT_TRUE(service->script(kInstaller, {{QStringLiteral("bytesPerSecond"), 20000}}));
    // Counts the downloader's status reports, so the test can tell whether the download ended once
    // and how.
    QSignalSpy status(&downloader, &net::Downloader::statusChanged);
    logic.FormShow({url()});
    // Waits for the first progress report, so a download is really under way when closing is asked
    // for.
    ASSERT_TRUE(QSignalSpy(&downloader, &net::Downloader::progress).wait(30000));

    // A false answer is Cancel: closing is refused and the download carries on.
    prompts.answers = {false};
    EXPECT_FALSE(logic.FormCloseQuery());
    EXPECT_TRUE(downloader.isBusy());
    EXPECT_TRUE(logic.downloading());

    // True is OK: closing is allowed and the download is stopped.
    prompts.answers = {true};
    EXPECT_TRUE(logic.FormCloseQuery());
    ASSERT_TRUE(waitIdle());
    // The only status report is Stopped.
    ASSERT_EQ(status.size(), 1);
    EXPECT_EQ(status.first().at(0).value<net::DownloadStatus>(), net::DownloadStatus::Stopped);
    // Only the two confirmations are recorded, with no box after the stop.
    EXPECT_EQ(prompts.lines, (QStringList{QStringLiteral("? Confirm: Batalkan Instalasi?"),
                                          QStringLiteral("? Confirm: Batalkan Instalasi?")}))
        << "no box once the user agreed to cancel";
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
}

TEST_F(UpdaterLogicTest, WithoutParameterNothingStarts) {
    logic.FormShow({});
    // Lets any queued events run, so a download started late would show.
    QTest::qWait(0);
    EXPECT_FALSE(downloader.isBusy());
    EXPECT_FALSE(logic.downloading());
    EXPECT_TRUE(logic.FormCloseQuery());
    EXPECT_TRUE(prompts.lines.isEmpty());
    EXPECT_TRUE(leftovers().isEmpty()) << "not even a folder";
    // The logic emits exactly one progress line, and it is empty.
    ASSERT_EQ(line.size(), 1);
    EXPECT_TRUE(line.first().at(0).toString().isEmpty());
}

TEST_F(UpdaterLogicTest, PlainHttpAddressIsRefusedWithAClearError) {
    QUrl plain = service->url(kInstaller);
    plain.setScheme(QStringLiteral("http"));
    logic.FormShow({plain.toString()});
    ASSERT_TRUE(waitIdle());
    ASSERT_EQ(prompts.lines.size(), 1);
    // The box names the refused address in full.
    EXPECT_EQ(prompts.lines.first(),
              QStringLiteral("Error Downloading: Only https addresses can be downloaded; refused: ") +
                  plain.toString());
    // The address is refused before any request reaches the service, and no folder is made for it.
    EXPECT_TRUE(service->requests().isEmpty());
    EXPECT_TRUE(leftovers().isEmpty());
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(logic.FormCloseQuery());
}

// At start, the folders earlier runs left go (a run killed mid-download, a run that opened its
// installer); a folder a live run holds, links and other names stay.
TEST_F(UpdaterLogicTest, StaleFoldersOfEarlierRunsGoAtStart) {
    const QDir root(tempRoot.path());
    const auto put = [](const QString& path) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
    };
    // One folder holds a part file from an interrupted run and the other a finished installer;
    // both follow the updater's folder naming.
    for (const auto& [folder, file] : {std::pair{"selvor-updater-Ab12Cd", "install_selvor.exe.part"},
                                       std::pair{"selvor-updater-Ef34Gh", "install_selvor.exe"}}) {
        ASSERT_TRUE(root.mkdir(QLatin1String(folder)));
        put(root.filePath(QLatin1String(folder) + QLatin1Char('/') + QLatin1String(file)));
    }
    QString error;
    // A folder made in this process by makePrivateFolder stands for a live run's folder, and it
    // must survive together with its part file.
    const QString live = updater::makePrivateFolder(root.path(), &error); // as another running updater's
    ASSERT_FALSE(live.isEmpty()) << error.toStdString();
    put(live + QStringLiteral("/install_selvor.exe.part"));
    QTemporaryDir elsewhere;
    put(elsewhere.filePath(QStringLiteral("keep")));
    // A link with an updater-style name must stay, and so must the folder it points to and the
    // file in it.
    ASSERT_TRUE(QFile::link(elsewhere.path(), root.filePath(QStringLiteral("selvor-updater-link00"))));
    // A name outside the updater's pattern must be left alone.
    ASSERT_TRUE(root.mkdir(QStringLiteral("other-folder")));

    // The cleanup runs even without an address.
    logic.FormShow({});
    QStringList expected{QStringLiteral("other-folder"), QFileInfo(live).fileName(),
                         QStringLiteral("selvor-updater-link00")};
    // Both lists are sorted, so only which names are present counts, not their order.
    expected.sort();
    QStringList left = leftovers();
    left.sort();
    EXPECT_EQ(left, expected);
    EXPECT_TRUE(QFileInfo::exists(live + QStringLiteral("/install_selvor.exe.part")));
    EXPECT_TRUE(QFileInfo::exists(elsewhere.filePath(QStringLiteral("keep"))));
    EXPECT_TRUE(prompts.lines.isEmpty());
}

// The desktop that cannot open the installer: the user is told, the cause goes to the log, and the
// updater still ends, leaving the installer where it was fetched.
TEST_F(UpdaterLogicTest, AnInstallerTheDesktopCannotStartIsReportedAndTheUpdaterEnds) {
    // Every open reported by the fake fails with this cause.
    opener.failure = QStringLiteral("xdg-open: no program to open this kind of file");
    logic.FormShow({url()});
    ASSERT_TRUE(quit.wait(60000));
    // The box holds only the general text; the cause shown here does not appear in it.
    EXPECT_EQ(prompts.lines, QStringList{QStringLiteral("Error: Installer could not be started")});
    ASSERT_EQ(opener.opened.size(), 1);
    // The installer stays where it was downloaded, and the updater still asks to quit.
    EXPECT_TRUE(QFileInfo::exists(opener.opened.first()));
}

// The real opener, with an xdg-open of the test's own in front of PATH, as a machine with and
// without a program for the file's type has it.
struct OpenerCase {
    const char* name;
    const char* script; // the body of xdg-open
    bool opened;
    const char* cause;
};
void PrintTo(const OpenerCase& c, std::ostream* os) {
    *os << c.name;
}

class DesktopOpener : public ::testing::TestWithParam<OpenerCase> {};

// Runs the real DesktopFileOpener against a fake xdg-open, so the cause reported for each exit can
// be checked.
TEST_P(DesktopOpener, ReportsWhetherTheDesktopTookTheFile) {
    QTemporaryDir tools;
    QFile script(tools.filePath(QStringLiteral("xdg-open")));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write(QByteArray("#!/bin/sh\n") + GetParam().script + '\n');
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    const QByteArray savedPath = qgetenv("PATH");
    // The test's folder comes first in PATH, so the opener finds this script.
    qputenv("PATH", QFile::encodeName(tools.path()) + ':' + savedPath);
    updater::DesktopFileOpener opener;
    QObject context;
    std::optional<std::pair<bool, QString>> answer;
    opener.open(tools.filePath(QStringLiteral("install_selvor.exe")), &context,
                [&](bool opened, const QString& cause) { answer.emplace(opened, cause); });
    // PATH is restored as soon as open returns, so the opener must have found xdg-open by then.
    qputenv("PATH", savedPath);
    // The window's events run while xdg-open is watched: the opener holds nothing.
    bool eventsRanFirst = false;
    // This timer fires on the next pass of the event loop, and eventsRanFirst stays true only if
    // no answer had arrived by then.
    QTimer::singleShot(0, &context, [&] { eventsRanFirst = !answer; });
    // The answer comes from the event loop, which runs meanwhile.
    QElapsedTimer waited;
    waited.start();
    // Pumps events in 20 ms slices for at most 20 s, until the callback has set an answer.
    while (!answer && waited.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(eventsRanFirst);
    EXPECT_EQ(answer->first, GetParam().opened);
    EXPECT_EQ(answer->second, QString::fromUtf8(GetParam().cause));
}

// Exit 0 counts as handed over; exit 3 maps to the no-program cause; exit 4, even after a second's
// delay, maps to the failed-program cause.
INSTANTIATE_TEST_SUITE_P(Desktops, DesktopOpener,
                         ::testing::Values(OpenerCase{"HandedOver", "exit 0", true, ""},
                                           OpenerCase{"NoProgramForTheType",
                                                      "echo 'no method available' >&2; exit 3", false,
                                                      "xdg-open: no program to open this kind of file"},
                                           OpenerCase{"TheProgramFailed", "exit 4", false,
                                                      "xdg-open: the program that opens it failed"},
                                           OpenerCase{"TheProgramFailedAfterASecond", "sleep 1; exit 4",
                                                      false, "xdg-open: the program that opens it failed"}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
