// The reader's update offer, accepted, hands over to the real jqvupdater program, which downloads
// the installer from the local service and opens it through the desktop (a recording xdg-open).
#include "platform/process_starter.h"
#include "service/update_check.h"
#include "support/local_service.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

#include <csignal>
#include <sys/stat.h>

namespace {

// Starts the program as a child this test can wait for, instead of detaching it.
class ChildStarter : public ProcessStarter {
public:
    // Keeps the program and arguments for the test to check, and starts the child attached, so the
    // test can wait for it to end and read its exit status.
    bool startDetached(const QString& program, const QStringList& arguments) override {
        this->program = program;
        this->arguments = arguments;
        // The child's output goes to the test's own output, so the updater's messages show in the
        // test log.
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, arguments);
        // Reports success only once the child has really started, within 30 s.
        return child.waitForStarted(30000);
    }
    QString program;
    QStringList arguments;
    QProcess child;
};

// PATH with a folder in front for the test's lifetime.
class PathInFront {
public:
    // Puts the folder before the saved PATH, so a program in it is found before any other of the
    // same name.
    explicit PathInFront(const QString& dir) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(dir) + ':' + saved_);
    }
    // Restores the exact saved PATH, even when an assertion returns early from the test.
    ~PathInFront() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

TEST(UpdaterEndToEnd, AcceptedOfferEndsWithTheInstallerOpenedAndTheUpdaterGone) {
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    // Makes the service's address known to the code under test through the environment, which the
    // reader and its updater child both inherit.
    service.exportEnvironment();
    // Puts the service into the state that offers an update, so runUpdateCheck has an offer to
    // answer.
    ASSERT_TRUE(service.setState({{QStringLiteral("update"), QJsonObject{}}}));
    // The bytes the service serves, kept to compare with the file the updater writes.
    const QByteArray installer = service.get(QStringLiteral("/pc/installer/install_selvor.exe")).body;
    ASSERT_FALSE(installer.isEmpty());

    testsupport::TempHome home; // TMPDIR too: the updater's folder lands where this test can look
    QTemporaryDir tools;
    const QString record = tools.path() + QStringLiteral("/opened");
    QFile script(tools.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    // The script writes the path to a .tmp file and then renames it, so the record appears only
    // when complete and the poll below never reads half a path.
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(record) + ".tmp' && mv '" +
                 QFile::encodeName(record) + ".tmp' '" + QFile::encodeName(record) + "'\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // From here until the test ends, the recording xdg-open hides any real one.
    PathInFront path(tools.path());

    testsupport::ScriptedPrompts prompts;
    // The only scripted answer accepts the offer.
    prompts.answerNext(PromptAnswer::Ok);
    ChildStarter starter;
    // The reader only starts the updater; the download itself happens in the child.
    EXPECT_TRUE(runUpdateCheck(prompts, starter)) << "the reader ends after starting the updater";
    EXPECT_EQ(starter.program, QStringLiteral(MV_BIN_DIR "/jqvupdater"));
    EXPECT_EQ(starter.arguments,
              QStringList{service.baseUrl() + QStringLiteral("/pc/installer/install_selvor.exe")});

    // The updater must finish on its own, without prompts, within two minutes and with exit code
    // 0.
    ASSERT_TRUE(starter.child.waitForFinished(120000)) << "the updater ends by itself";
    EXPECT_EQ(starter.child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starter.child.exitCode(), 0);

    // The record is polled for rather than checked once, because it may appear after the updater
    // has already ended.
    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 30000)) << "xdg-open was run";
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    // The script recorded its first argument, which is a URL and must name a local file.
    const QUrl url = QUrl::fromEncoded(opened.readAll());
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    const QFileInfo file(url.toLocalFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("install_selvor.exe"));
    // The expected folder is the first entry matching selvor-updater-* under the home's tmp; when
    // there is none, value(0) is empty and the comparison fails.
    EXPECT_EQ(file.absoluteDir().absolutePath(),
              QDir(home.path() + QStringLiteral("/tmp"))
                  .absoluteFilePath(QDir(home.path() + QStringLiteral("/tmp"))
                                        .entryList({QStringLiteral("selvor-updater-*")})
                                        .value(0)));
    // lstat reads the folder's own mode without following a link, and only the permission bits are
    // compared, which must be owner-only 0700.
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    QFile bytes(file.absoluteFilePath());
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bytes.readAll() == installer);
    // Hidden files count too, so no part file or other leftover may sit beside the installer.
    EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{file.fileName()});
}

// The real program, stopped mid-download as a session's end or a user's Ctrl+C stops it, leaves
// nothing in the temporary folder; one killed outright leaves its folder, which the next run removes.
class UpdaterEnded : public ::testing::TestWithParam<int> {
protected:
    // Limits the service to 20000 bytes per second, so the download is still running when the
    // signal arrives.
    void SetUp() override {
        ASSERT_TRUE(service.isRunning());
        service.exportEnvironment();
        ASSERT_TRUE(service.script(QStringLiteral("/pc/installer/install_selvor.exe"),
                                   {{QStringLiteral("bytesPerSecond"), 20000}}));
    }
    // TMPDIR points at this fixture's folder, so the updater's private folder lands where
    // entries() looks.
    void start(QProcess& updater, const QStringList& arguments) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TMPDIR"), temp.path());
        env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime.path()); // else Qt makes one in TMPDIR
        updater.setProcessEnvironment(env);
        updater.setProcessChannelMode(QProcess::ForwardedChannels);
        updater.start(QStringLiteral(MV_BIN_DIR "/jqvupdater"), arguments);
        ASSERT_TRUE(updater.waitForStarted(30000));
    }
    // Waits until the download has written into its part file.
    bool downloading() {
        // A part file with data proves that the updater created its folder and is receiving bytes,
        // and is not merely starting.
        return QTest::qWaitFor(
            [&] {
                for (const QString& folder : entries())
                    if (QFileInfo(temp.filePath(folder + QStringLiteral("/install_selvor.exe.part"))).size() >
                        0)
                        return true;
                return false;
            },
            30000);
    }
    // Lists every name, hidden and system ones included, so any trace a run leaves is counted.
    QStringList entries() const {
        return QDir(temp.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    }

    testsupport::LocalService service;
    QTemporaryDir temp;
    QTemporaryDir runtime;
};

TEST_P(UpdaterEnded, BySignalLeavesNothingBehind) {
    QProcess updater;
    start(updater, {service.baseUrl() + QStringLiteral("/pc/installer/install_selvor.exe")});
    ASSERT_TRUE(downloading());
    // Sends the parameter's signal to the child directly.
    ASSERT_EQ(::kill(pid_t(updater.processId()), GetParam()), 0);
    ASSERT_TRUE(updater.waitForFinished(30000));
    // SIGTERM and SIGINT let the updater clean up on its way out, so its folder must already be
    // gone once it has finished.
    if (GetParam() != SIGKILL) {
        EXPECT_EQ(entries(), QStringList{});
    } else {
        // Nothing could clean up: the next run does, at its start.
        EXPECT_EQ(entries().size(), 1);
        // Started with no address, the next run only clears stale folders and then keeps running,
        // which is why the test terminates it.
        QProcess next;
        start(next, {});
        EXPECT_TRUE(QTest::qWaitFor([&] { return entries().isEmpty(); }, 30000))
            << entries().join(u' ').toStdString();
        // Once the cleanup has been seen, the run is ended and must leave nothing of its own.
        next.terminate();
        ASSERT_TRUE(next.waitForFinished(30000));
        EXPECT_EQ(entries(), QStringList{});
    }
}

// Names the cases Term, Int and Kill after their signals.
INSTANTIATE_TEST_SUITE_P(
    Signals, UpdaterEnded, ::testing::Values(SIGTERM, SIGINT, SIGKILL), [](const auto& info) {
        return std::string(info.param == SIGTERM ? "Term" : info.param == SIGINT ? "Int" : "Kill");
    });

} // namespace
