#include "portal/portal_view.h"
#include "service/endpoints.h"
#include "support/local_service.h"
#include "support/memory_passwords.h"
#include "support/nested_json.h"
#include "support/recording_starter.h"
#include "support/scripted_prompts.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "ui/reader.h"

#include <QApplication>
#include <QDir>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QWebEngineView>
#include <QWidget>
#include <gtest/gtest.h>

#include <ostream>
#include <sys/stat.h>

using namespace testsupport;

namespace {

class FormMainStartup : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(service.isRunning());
        service.exportEnvironment();
    }

    // Starts the reader as the program does; its main window lives until the next start or the end.
    FormMain* start() {
        reader = std::make_unique<Reader>(*activePrompts, passwords, starter, &splash, FormMain::Options{0});
        return &reader->window();
    }

    QString baseFolder() const { return home.dataHome() + QStringLiteral("/miravesta"); }

    TempHome home;
    LocalService service;
    ScriptedPrompts prompts;
    MemoryPasswords passwords;
    RecordingStarter starter;
    Prompts* activePrompts = &prompts;
    QWidget splash;
    std::unique_ptr<Reader> reader;
};

TEST_F(FormMainStartup, NormalStartOpensTheDatabaseAndShowsThePortal) {
    splash.show();
    auto w = start();
    EXPECT_TRUE(prompts.entries().empty()) << prompts.lines().join(u'\n').toStdString();
    EXPECT_EQ(w->windowTitle(), QStringLiteral("TOLVA eResource"));
    EXPECT_FALSE(w->startupFailed());
    EXPECT_TRUE(reader->database().isOpen());
    EXPECT_TRUE(w->portalInFront());
    EXPECT_FALSE(splash.isVisible());
    w->setGeometry(0, 0, 1280, 800);
    QSignalSpy loaded(w->portalView(), &QWebEngineView::loadFinished);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    ASSERT_TRUE(loaded.wait(20000));
    // The first page a user sees is the portal's start page, the reader area stays behind it.
    EXPECT_TRUE(loaded.first().first().toBool());
    EXPECT_TRUE(w->portalInFront());
    if (const QByteArray dir = qgetenv("MV_ARTIFACTS_DIR"); !dir.isEmpty()) {
        QTest::qWait(500); // let the page paint before the picture is taken
        w->screen()
            ->grabWindow(w->winId())
            .save(QString::fromLocal8Bit(dir) + QStringLiteral("/reader-start.png"));
    }
    EXPECT_TRUE(w->close());
    EXPECT_FALSE(reader->database().isOpen());
}

// A kill during a download leaves its part file; the next start removes it and keeps the books.
TEST_F(FormMainStartup, StartUpRemovesPartFilesOfInterruptedDownloads) {
    const QString content = baseFolder() + QStringLiteral("/MIRAVESTA/Content");
    ASSERT_TRUE(QDir().mkpath(content));
    for (const char* name : {"buku-1001.pdf.part", "buku-1002.pdf"}) {
        QFile f(content + u'/' + QLatin1String(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    start();
    EXPECT_EQ(QDir(content).entryList(QDir::Files), QStringList{QStringLiteral("buku-1002.pdf")});
}

TEST_F(FormMainStartup, UnreachableServiceWarnsAndStartUpGoesOn) {
    service.script(endpoints::kUpdateCheck, {{"drop", true}});
    auto w = start();
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("ERROR CODES: [Error Checking Update]")});
    EXPECT_FALSE(w->startupFailed());
    EXPECT_TRUE(reader->database().isOpen());
}

// An update answer that is not JSON (a captive portal's page, an answer nested without end) is a
// failed check: the user is told and the reader starts all the same, with its database.
struct UnusableUpdateAnswer {
    const char* name;
    QString body;
};
void PrintTo(const UnusableUpdateAnswer& c, std::ostream* os) {
    *os << c.name;
}

class FormMainUnusableUpdate : public FormMainStartup,
                               public ::testing::WithParamInterface<UnusableUpdateAnswer> {};

TEST_P(FormMainUnusableUpdate, WarnsAndStartUpGoesOn) {
    splash.show();
    service.script(endpoints::kUpdateCheck, {{"status", 200}, {"body", GetParam().body}});
    auto w = start();
    EXPECT_EQ(prompts.lines(), QStringList{QStringLiteral("ERROR CODES: [Error Checking Update]")});
    EXPECT_FALSE(w->startupFailed());
    EXPECT_TRUE(QDir(baseFolder()).exists());
    EXPECT_TRUE(reader->database().isOpen());
    EXPECT_FALSE(splash.isVisible());
    w->show();
    EXPECT_TRUE(w->close());
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FormMainUnusableUpdate,
    ::testing::Values(
        UnusableUpdateAnswer{"CaptivePortalPage", QStringLiteral("<html>Sign in to the network</html>")},
        UnusableUpdateAnswer{"NestedWithoutEnd",
                             QStringLiteral("{\"code\":%1}").arg(testsupport::nestedArrays(70000))}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormMainStartup, AcceptedUpdateStartsTheUpdaterAndStillRunsTheSteps) {
    const QString link = service.baseUrl() + QStringLiteral("/pc/installer/install_selvor.exe");
    service.script(
        endpoints::kUpdateCheck,
        {{"status", 200},
         {"body", QStringLiteral("{\"code\":\"100\",\"msg\":\"Update?\",\"link\":\"%1\"}").arg(link)}});
    prompts.answerNext(PromptAnswer::Ok);
    auto w = start();
    EXPECT_TRUE(w->terminateRequested());
    ASSERT_EQ(starter.calls.size(), 1u);
    EXPECT_EQ(starter.calls[0].arguments, QStringList{link});
    EXPECT_TRUE(QDir(baseFolder()).exists());
    EXPECT_TRUE(reader->database().isOpen());
}

// A box runs a loop of its own before the program's event loop starts, as a modal box does.
class ModalPrompts : public ScriptedPrompts {
public:
    void show(const QString& text, const QString& caption) override {
        ScriptedPrompts::show(text, caption);
        QCoreApplication::processEvents();
    }
};

TEST_F(FormMainStartup, AcceptedUpdateEndsTheEventLoopEvenAfterABoxDuringStartUp) {
    QCoreApplication::processEvents(); // nothing an earlier test left queued may end the loop below
    ModalPrompts modal;
    activePrompts = &modal;
    service.script(
        endpoints::kUpdateCheck,
        {{"status", 200}, {"body", QStringLiteral("{\"code\":\"100\",\"msg\":\"Update?\",\"link\":\"x\"}")}});
    modal.answerNext(PromptAnswer::Ok);
    // The database step fails after the update was accepted, so E002 shows in a box.
    QDir().mkpath(baseFolder() + QStringLiteral("/MIRAVESTA"));
    QFile blocker(baseFolder() + QStringLiteral("/MIRAVESTA/Data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto w = start();
    ASSERT_TRUE(w->terminateRequested());
    ASSERT_EQ(modal.lines().size(), 2) << modal.lines().join(u'\n').toStdString();
    w->show();
    // Ends the loop only when the termination request was lost.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
}

TEST_F(FormMainStartup, ClosingTheMainWindowEndsTheProgramWhileAnotherWindowShows) {
    QCoreApplication::processEvents(); // nothing an earlier test left queued may end the loop below
    auto w = start();
    w->show();
    QWidget other; // the download or the note window, each a window of its own
    other.show();
    QTimer::singleShot(0, w, [&] { w->close(); });
    // Ends the loop only when closing the main window left the program running.
    QTimer guard;
    guard.setSingleShot(true);
    QObject::connect(&guard, &QTimer::timeout, [] { QCoreApplication::exit(2); });
    guard.start(20000);
    EXPECT_EQ(QApplication::exec(), 0);
    EXPECT_FALSE(reader->database().isOpen());
}

// The database, its -wal and its -shm hold the user's annotations and bookmarks: only the owner
// may read them, also when an older run left them readable to others.
class FormMainDatabaseFiles : public FormMainStartup, public ::testing::WithParamInterface<bool> {
protected:
    static int modeOf(const QString& file) {
        struct stat st = {};
        return ::stat(QFile::encodeName(file).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
    }
};

TEST_P(FormMainDatabaseFiles, AreOwnerOnly) {
    const bool leftReadableBefore = GetParam();
    start();
    const QString file = reader->database().path();
    const QStringList files{file, file + QStringLiteral("-wal"), file + QStringLiteral("-shm")};
    if (leftReadableBefore) {
        for (const QString& f : files)
            ASSERT_EQ(::chmod(QFile::encodeName(f).constData(), 0644), 0) << f.toStdString();
        reader.reset();
        start();
    }
    for (const QString& f : files)
        EXPECT_EQ(modeOf(f), 0600) << f.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Homes, FormMainDatabaseFiles, ::testing::Values(false, true), [](const auto& info) {
    return std::string(info.param ? "LeftReadableByAnOlderRun" : "NewHome");
});

TEST_F(FormMainStartup, DatabaseThatCannotBeOpenedGivesE002AndTheWindowStillCloses) {
    // A file where the data folder should be: the folder can't be made, so the database can't open.
    QDir().mkpath(baseFolder() + QStringLiteral("/MIRAVESTA"));
    QFile blocker(baseFolder() + QStringLiteral("/MIRAVESTA/Data"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    auto w = start();
    EXPECT_EQ(prompts.lines(),
              QStringList{
                  QStringLiteral("Error: [E002] - Error Running Application. Please Check Your Connection")});
    w->show();
    EXPECT_TRUE(w->close());
}

} // namespace
