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
#include <sys/stat.h>

namespace {

// Starts the program as a child this test can wait for, instead of detaching it.
class ChildStarter : public ProcessStarter {
public:
    bool startDetached(const QString& program, const QStringList& arguments) override {
        this->program = program;
        this->arguments = arguments;
        child.setProcessChannelMode(QProcess::ForwardedChannels);
        child.start(program, arguments);
        return child.waitForStarted(30000);
    }
    QString program;
    QStringList arguments;
    QProcess child;
};

// PATH with a folder in front for the test's lifetime.
class PathInFront {
public:
    explicit PathInFront(const QString& dir) : saved_(qgetenv("PATH")) {
        qputenv("PATH", QFile::encodeName(dir) + ':' + saved_);
    }
    ~PathInFront() { qputenv("PATH", saved_); }

private:
    QByteArray saved_;
};

TEST(UpdaterEndToEnd, AcceptedOfferEndsWithTheInstallerOpenedAndTheUpdaterGone) {
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    service.exportEnvironment();
    ASSERT_TRUE(service.setState({{QStringLiteral("update"), QJsonObject{}}}));
    const QByteArray installer = service.get(QStringLiteral("/pc/installer/install_selvor.exe")).body;
    ASSERT_FALSE(installer.isEmpty());

    testsupport::TempHome home; // TMPDIR too: the updater's folder lands where this test can look
    QTemporaryDir tools;
    const QString record = tools.path() + QStringLiteral("/opened");
    QFile script(tools.path() + QStringLiteral("/xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s' \"$1\" > '" + QFile::encodeName(record) + ".tmp' && mv '" +
                 QFile::encodeName(record) + ".tmp' '" + QFile::encodeName(record) + "'\n");
    script.close();
    ASSERT_TRUE(script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    PathInFront path(tools.path());

    testsupport::ScriptedPrompts prompts;
    prompts.answerNext(PromptAnswer::Ok);
    ChildStarter starter;
    EXPECT_TRUE(runUpdateCheck(prompts, starter)) << "the reader ends after starting the updater";
    EXPECT_EQ(starter.program, QStringLiteral(MV_BIN_DIR "/jqvupdater"));
    EXPECT_EQ(starter.arguments, QStringList{service.baseUrl() + QStringLiteral("/pc/installer/install_selvor.exe")});

    ASSERT_TRUE(starter.child.waitForFinished(120000)) << "the updater ends by itself";
    EXPECT_EQ(starter.child.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(starter.child.exitCode(), 0);

    ASSERT_TRUE(QTest::qWaitFor([&] { return QFileInfo::exists(record); }, 30000)) << "xdg-open was run";
    QFile opened(record);
    ASSERT_TRUE(opened.open(QIODevice::ReadOnly));
    const QUrl url = QUrl::fromEncoded(opened.readAll());
    ASSERT_TRUE(url.isLocalFile()) << url.toString().toStdString();
    const QFileInfo file(url.toLocalFile());
    EXPECT_EQ(file.fileName(), QStringLiteral("install_selvor.exe"));
    EXPECT_EQ(file.absoluteDir().absolutePath(),
              QDir(home.path() + QStringLiteral("/tmp")).absoluteFilePath(
                  QDir(home.path() + QStringLiteral("/tmp")).entryList({QStringLiteral("selvor-updater-*")}).value(0)));
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(file.absolutePath()).constData(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0700u);
    QFile bytes(file.absoluteFilePath());
    ASSERT_TRUE(bytes.open(QIODevice::ReadOnly));
    EXPECT_TRUE(bytes.readAll() == installer);
    EXPECT_EQ(QDir(file.absolutePath()).entryList(QDir::Files | QDir::Hidden), QStringList{file.fileName()});
}

} // namespace
