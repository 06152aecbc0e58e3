// The updater's window on screen (Xvfb) with the real downloader and the local service.
#include "fakes.h"
#include "net/downloader.h"
#include "support/local_service.h"
#include "updater/updater_logic.h"
#include "updater/updater_window.h"

#include <QDir>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using testsupport::LocalService;
using updater::UpdaterWindow;
using updatertest::RecordingOpener;
using updatertest::ScriptedPrompts;

namespace {

// Installer path that the local service serves and scripts, and whose service URL the download
// test hands to the window as its only argument.
const QString kInstaller = QStringLiteral("/pc/installer/install_selvor.exe");

// With MV_ARTIFACTS_DIR unset or empty nothing is written, so the tests behave the same with or
// without an artifacts directory.
void saveScreenshot(QWidget& w, const QString& name) {
    const QString dir = qEnvironmentVariable("MV_ARTIFACTS_DIR");
    if (!dir.isEmpty())
        w.grab().save(dir + QLatin1Char('/') + name + QStringLiteral(".png"));
}

// The window's parts, reached by the names they have always had.
QLabel* caption(UpdaterWindow& w) {
    // findChild returns null when no child carries that object name, which is why the first test
    // asserts all three lookups before it dereferences any of them.
    return w.findChild<QLabel*>(QStringLiteral("Label1"));
}
QProgressBar* bar(UpdaterWindow& w) {
    return w.findChild<QProgressBar*>(QStringLiteral("clProgressBarDC1"));
}
QLabel* line(UpdaterWindow& w) {
    return w.findChild<QLabel*>(QStringLiteral("Label2"));
}

// Hidden and system entries are listed too, and "." and ".." are not, so an empty list means the
// updater left no file of any kind in the directory.
QStringList entries(const QString& dir) {
    return QDir(dir).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
}

TEST(UpdaterWindow, WithoutParameterShowsAnEmptyWindowAndClosesWithoutAsking) {
    QTemporaryDir tempRoot;
    ScriptedPrompts prompts;
    RecordingOpener opener;
    // With an empty argument list no download starts, and the temporary root handed to the window
    // must still be empty after it closes.
    UpdaterWindow form({}, prompts, opener, tempRoot.path());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    saveScreenshot(form, QStringLiteral("updater_idle"));

    EXPECT_EQ(form.objectName(), QStringLiteral("Form1"));
    ASSERT_TRUE(caption(form) && bar(form) && line(form));
    EXPECT_EQ(form.windowTitle(), QStringLiteral("Selvor Updater"));
    EXPECT_EQ(form.size(), QSize(521, 81));
    EXPECT_EQ(form.minimumSize(), form.maximumSize()) << "not resizable";
    EXPECT_TRUE(form.windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(form.windowFlags() & Qt::WindowMaximizeButtonHint);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // The Manhattan length adds the x and y offsets, so a window 25 pixels across and 15 down from
    // the screen centre still passes, while 30 and 20 fails.
    EXPECT_LE((form.geometry().center() - screen.center()).manhattanLength(), 40) << "centred";
    EXPECT_EQ(caption(form)->text(), QStringLiteral("Downloading Update"));
    EXPECT_TRUE(line(form)->text().isEmpty());
    EXPECT_EQ(bar(form)->value(), 0);

    // With no download running, close() succeeds without asking: no prompt line is recorded and
    // the downloader is idle.
    EXPECT_TRUE(form.close());
    EXPECT_TRUE(prompts.lines.isEmpty());
    EXPECT_FALSE(form.downloader().isBusy());
    EXPECT_TRUE(entries(tempRoot.path()).isEmpty());
}

TEST(UpdaterWindow, FollowsTheDownloadAndAsksBeforeClosing) {
    LocalService service;
    ASSERT_TRUE(service.isRunning());
    service.exportEnvironment();
    // At 40000 bytes per second a file of about 384 Kb takes roughly ten seconds, so the download
    // is still running when the test tries to close the window.
    ASSERT_TRUE(service.script(kInstaller, {{QStringLiteral("bytesPerSecond"), 40000}}));
    QTemporaryDir tempRoot;
    ScriptedPrompts prompts;
    RecordingOpener opener;
    {
        // The window lives in its own block, so its destructor has run before the prompts, the
        // opener and the temporary directory are checked.
        UpdaterWindow form({service.url(kInstaller).toString()}, prompts, opener, tempRoot.path());
        form.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
        // A first nonzero progress value shows data has arrived and the status line has been
        // written.
        ASSERT_TRUE(QTest::qWaitFor([&] { return bar(form)->value() > 0; }, 30000));
        // Each figure has comma thousands separators and exactly two decimals, the total is fixed
        // at 384 Kb, speed is in Kb per second, and both times are in minutes.
        const QRegularExpression pattern(QStringLiteral("^[\\d,]+\\.\\d\\d of 384\\.\\d\\d Kb proceed, speed "
                                                        "[\\d,]+\\.\\d\\d Kb/sec, elapsed \\d+\\.\\d\\d min, "
                                                        "remains \\d+\\.\\d\\d min$"));
        EXPECT_TRUE(pattern.match(line(form)->text()).hasMatch()) << line(form)->text().toStdString();
        saveScreenshot(form, QStringLiteral("updater_downloading"));

        // Refusing the confirmation keeps everything going: close() returns false, the window
        // stays shown and the download continues.
        prompts.answers = {false};
        EXPECT_FALSE(form.close());
        EXPECT_TRUE(form.isVisible());
        EXPECT_TRUE(form.downloader().isBusy());

        // Confirming closes the window at once, but the download stops asynchronously, hence the
        // wait for the downloader to go idle before the block ends.
        prompts.answers = {true};
        EXPECT_TRUE(form.close());
        EXPECT_FALSE(form.isVisible());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form.downloader().isBusy(); }, 30000));
    }
    // Each of the two close attempts made during the download asked the same confirmation exactly
    // once.
    EXPECT_EQ(prompts.lines, (QStringList{QStringLiteral("? Confirm: Batalkan Instalasi?"),
                                          QStringLiteral("? Confirm: Batalkan Instalasi?")}));
    // The opener is never called, because the installer never finished downloading.
    EXPECT_TRUE(opener.opened.isEmpty());
    EXPECT_TRUE(entries(tempRoot.path()).isEmpty()) << "the stopped download left nothing";
}

} // namespace
