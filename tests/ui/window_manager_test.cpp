// The reader's windows under a window manager (openbox, started by the test harness), as a user's
// desktop stacks and focuses them: start-up, the search list, boxes and the keyboard.
#include "books/reader_area.h"
#include "books/reader_toolbar.h"
#include "platform/qt_prompts.h"
#include "search/form_search.h"
#include "store/user_store.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/pdf_fixture.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "ui/form_splash.h"
#include "ui/reader.h"
#include "updater/ports.h"
#include "view/pdf_view.h"
#include "widgets/maximize.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <gtest/gtest.h>

#include <functional>

using testsupport::child;
using testsupport::saveArtifact;
using testsupport::waitFor;

namespace {

// The screen as the X server shows it (every window, frames and all).
QImage screenNow() {
    return QGuiApplication::primaryScreen()->grabWindow(0).toImage();
}

// _NET_FRAME_EXTENTS of a managed window: left, right, top, bottom; empty until the manager has
// framed it.
QList<int> frameExtents(const QWidget* w) {
    QProcess xprop;
    xprop.start(QStringLiteral("xprop"),
                {QStringLiteral("-id"), QString::number(w->winId()), QStringLiteral("_NET_FRAME_EXTENTS")});
    xprop.waitForFinished(10000);
    const QString out = QString::fromLatin1(xprop.readAllStandardOutput());
    const qsizetype eq = out.indexOf(u'=');
    QList<int> values;
    if (eq < 0)
        return values;
    for (const QString& part : out.mid(eq + 1).split(u','))
        values << part.trimmed().toInt();
    return values.size() == 4 ? values : QList<int>{};
}

// A real click, through the X server and the window manager.
void clickOnScreen(QPoint global) {
    QProcess::execute(QStringLiteral("xdotool"),
                      {QStringLiteral("mousemove"), QString::number(global.x()), QString::number(global.y()),
                       QStringLiteral("click"), QStringLiteral("1")});
}

// ---- Boxes: the whole caption fits the title bar the window manager draws ----------------

struct BoxCase {
    const char* name;
    std::function<void()> raise; // raises one box and returns when it is answered
    const char* caption;
};
void PrintTo(const BoxCase& c, std::ostream* os) {
    *os << c.name;
}

QtPrompts& readerPrompts() {
    static QtPrompts prompts(QStringLiteral("TOLVA eResource"));
    return prompts;
}
updater::QtUpdaterPrompts& updaterPrompts() {
    static updater::QtUpdaterPrompts prompts;
    return prompts;
}

class BoxCaptions : public ::testing::TestWithParam<BoxCase> {};

TEST_P(BoxCaptions, EveryBoxIsWideEnoughForItsCaption) {
    // Openbox's title font (its default theme: sans, 8 points, bold), and its title bar: the
    // window's icon, the caption, then three buttons, each as wide as the bar is high.
    QFont titleFont(QStringLiteral("sans"));
    titleFont.setPointSize(8);
    titleFont.setBold(true);
    const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(QString::fromUtf8(GetParam().caption));
    bool measured = false;
    QTimer probe;
    probe.setInterval(50);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || measured)
            return;
        // Before the box is on screen the manager may answer Qt's request for the frame with an
        // estimate; the extents of the frame it drew come once the box is exposed.
        if (!box->windowHandle() || !box->windowHandle()->isExposed()) {
            if (waited.elapsed() > 60000)
                box->reject();
            return;
        }
        const QList<int> frame = frameExtents(box);
        if (frame.isEmpty()) {
            // A box the manager never frames would otherwise hold the test until its time-out.
            if (waited.elapsed() > 60000)
                box->reject();
            return;
        }
        measured = true;
        const int bar = frame[2] - frame[3];
        const int labelRoom = box->width() + frame[0] + frame[1] - 4 * bar - 4 * frame[0];
        EXPECT_GE(labelRoom, captionWidth) << "box " << box->width() << " px, title bar " << bar << " px";
        const QRect shown = box->frameGeometry();
        saveArtifact(QPixmap::fromImage(screenNow().copy(shown.adjusted(-10, -10, 10, 10))),
                     QStringLiteral("box-%1.png").arg(QString::fromLatin1(GetParam().name)));
        box->reject();
    });
    probe.start();
    GetParam().raise();
    EXPECT_TRUE(measured);
}

INSTANTIATE_TEST_SUITE_P(
    ReaderAndUpdater, BoxCaptions,
    ::testing::Values(
        BoxCase{"LoginBerhasil",
                [] { readerPrompts().show(QStringLiteral("Login Berhasil"), QStringLiteral("Informasi")); },
                "Informasi"},
        BoxCase{"PlainMessage", [] { readerPrompts().message(QStringLiteral("Text Tersimpan")); },
                "TOLVA eResource"},
        BoxCase{"Question",
                [] {
                    readerPrompts().confirm(QStringLiteral("Simpan Box Highlight?"),
                                            QStringLiteral("Confirm"), PromptButtons::YesNo);
                },
                "Confirm"},
        BoxCase{"Warning", [] { readerPrompts().warn(QStringLiteral("[E019] - Syntax Error")); }, "Warning"},
        BoxCase{
            "Perhatian",
            [] { readerPrompts().show(QStringLiteral("Harus Diisi Angka"), QStringLiteral("Perhatian")); },
            "Perhatian"},
        BoxCase{"UpdaterStopped",
                [] { updaterPrompts().show(QStringLiteral("Download stopped"), QStringLiteral("Message")); },
                "Message"},
        BoxCase{"UpdaterFailed",
                [] { updaterPrompts().show(QStringLiteral("404"), QStringLiteral("Error Downloading")); },
                "Error Downloading"},
        BoxCase{"UpdaterCancel",
                [] {
                    updaterPrompts().confirm(QStringLiteral("Batalkan Instalasi?"),
                                             QStringLiteral("Confirm"));
                },
                "Confirm"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Start-up: the splash alone until it closes, then the main window, never black ---------

enum class Shown { Other, Splash, Main, Black };

// What a picture of the whole screen shows: the splash covers it all in white with its logo in
// the middle; the main window has the manager's title bar along the top; black is a window (or
// the bare screen) not painted.
Shown classify(const QImage& shot) {
    int black = 0, white = 0, total = 0;
    for (int y = 0; y < shot.height(); y += 8)
        for (int x = 0; x < shot.width(); x += 8) {
            const QColor c = shot.pixelColor(x, y);
            black += c.lightness() < 16;
            white += c.lightness() > 245;
            ++total;
        }
    if (black * 2 > total)
        return Shown::Black;
    const QColor top = shot.pixelColor(shot.width() / 2, 2);
    const QColor centre = shot.pixelColor(shot.width() / 2, shot.height() / 2);
    if (white * 10 > total * 8 && top.lightness() > 245 && centre != top)
        return Shown::Splash;
    if (top.lightness() <= 245)
        return Shown::Main;
    return Shown::Other;
}

TEST(StartUp, TheSplashShowsAloneUntilItClosesThenTheMainWindowNeverBlack) {
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    testsupport::TempHome home;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("MIRAVESTA_SERVICE_URL"), service.baseUrl());
    env.insert(QStringLiteral("MIRAVESTA_CA_FILE"), service.caFile());
    env.insert(QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("miravesta.app.info=true"));
    // As scripts/test runs the web engine: the X server of the tests has no GPU.
    if (!env.contains(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS")))
        env.insert(QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS"), QStringLiteral("--disable-gpu"));
    QProcess reader;
    reader.setProcessEnvironment(env);
    reader.setProcessChannelMode(QProcess::SeparateChannels);
    bool splashClosing = false;
    bool portalShown = false;
    QByteArray log;
    QObject::connect(&reader, &QProcess::readyReadStandardError, [&] {
        const QByteArray out = reader.readAllStandardError();
        log += out;
        splashClosing = splashClosing || out.contains("closing the splash");
        portalShown = portalShown || out.contains("portal shown");
    });
    reader.start(QStringLiteral(MV_BIN_DIR "/miravesta"));
    ASSERT_TRUE(reader.waitForStarted(30000));

    // A picture every 100 ms from the splash's first until the portal has shown for a moment.
    struct Frame {
        QImage shot;
        Shown shown;
        bool splashClosing;
    };
    QList<Frame> frames;
    int afterPortal = 0;
    QElapsedTimer limit;
    limit.start();
    while (afterPortal < 5 && limit.elapsed() < 60000 && reader.state() == QProcess::Running) {
        QTest::qWait(100);
        const QImage shot = screenNow();
        // The reader logs the line before it closes the splash, so a shot that already shows the
        // splash gone finds the line in the pipe by now: read it after the shot, not before.
        QCoreApplication::processEvents();
        const bool closing = splashClosing;
        const Shown shown = classify(shot);
        if (frames.isEmpty() && shown != Shown::Splash)
            continue;
        frames.append({shot, shown, closing});
        if (portalShown)
            ++afterPortal;
    }
    reader.terminate();
    reader.waitForFinished(10000);
    log += reader.readAllStandardError();
    ASSERT_TRUE(portalShown) << "the portal never showed (exit " << reader.exitCode() << "):\n"
                             << log.toStdString();
    ASSERT_FALSE(frames.isEmpty()) << "the splash never showed";

    bool mainSeen = false;
    for (qsizetype i = 0; i < frames.size(); ++i) {
        const Frame& f = frames[i];
        saveArtifact(QPixmap::fromImage(f.shot.scaled(f.shot.size() / 4)),
                     QStringLiteral("start-up-%1.png").arg(i, 3, 10, QLatin1Char('0')));
        EXPECT_NE(f.shown, Shown::Black) << "frame " << i;
        if (!f.splashClosing) {
            EXPECT_EQ(f.shown, Shown::Splash) << "frame " << i << " while the splash should show alone";
        }
        if (mainSeen) {
            EXPECT_NE(f.shown, Shown::Splash) << "frame " << i << ": the splash came back";
        }
        mainSeen = mainSeen || f.shown == Shown::Main;
    }
    EXPECT_EQ(frames.last().shown, Shown::Main);
    // The portal is in front: the page under the title bar is not the reader area's silver.
    const QImage last = frames.last().shot;
    EXPECT_NE(last.pixelColor(last.width() / 2, last.height() / 2), QColor(0xc0, 0xc0, 0xc0));
}

// A box start-up raises stands above the splash: here the saved user's "Login Berhasil", which
// comes while the splash still shows its pause.
TEST(StartUp, ABoxOfStartUpShowsAboveTheSplash) {
    testsupport::LocalService service;
    ASSERT_TRUE(service.isRunning());
    service.exportEnvironment();
    testsupport::TempHome home;
    testsupport::MemoryPasswords passwords;
    testsupport::RecordingStarter starter;
    QtPrompts prompts(QStringLiteral("TOLVA eResource"));
    // A first run saves the user as the portal's sign-in does.
    {
        testsupport::ScriptedPrompts quiet;
        Reader first(quiet, passwords, starter, nullptr, FormMain::Options{0, false});
        first.setSignedInUser(SignedInUser{QStringLiteral("demo"), QStringLiteral("demo123"),
                                           QStringLiteral("1201"), QStringLiteral("2")});
        SaveSignedInUser(first.database(), passwords, quiet, first.signedInUser());
        ASSERT_TRUE(quiet.entries().empty()) << quiet.lines().join(u'\n').toStdString();
    }
    FormSplash splash;
    splash.showNow();
    prompts.keepAbove(&splash);
    QMessageBox* box = nullptr;
    bool splashBelow = false;
    QTimer probe;
    probe.setInterval(100);
    QElapsedTimer waited;
    waited.start();
    QObject::connect(&probe, &QTimer::timeout, [&] {
        box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box && waited.elapsed() > 60000) {
            // A box that never showed framed above the splash fails the test instead of holding it.
            ADD_FAILURE() << "the box was not framed above the splash in time";
            box->accept();
            probe.stop();
            return;
        }
        if (!box || !splash.isVisible() || frameExtents(box).isEmpty())
            return;
        QTest::qWait(300);
        // Where the box is, the screen shows the box, not the splash's white.
        const QImage shot = screenNow();
        saveArtifact(QPixmap::fromImage(shot.scaled(shot.size() / 2)), QStringLiteral("start-up-box.png"));
        const QImage own = box->grab().toImage();
        const QPoint at = box->mapToGlobal(QPoint(own.width() / 2, own.height() - 10));
        splashBelow = shot.pixelColor(at) == own.pixelColor(own.width() / 2, own.height() - 10);
        EXPECT_TRUE(splashBelow);
        box->accept();
        probe.stop();
    });
    probe.start();
    Reader started(prompts, passwords, starter, &splash, FormMain::Options{60000, true});
    FormMain& form = started.window();
    ui::showMaximized(&form);
    EXPECT_TRUE(waitFor([&] { return !probe.isActive(); })) << "no box came while the splash showed";
    EXPECT_TRUE(splashBelow);
}

// ---- The search list and the keyboard in the reader ----------------------------------------

class ReaderUnderWindowManager : public testsupport::ReaderWindowSuite {
protected:
    void SetUp() override {
        startReader(QStringLiteral("55"));
        const QString file = testsupport::writeLinedPdf(
            dir.filePath(QStringLiteral("book.pdf")), 6, 3, [](int page, int line) {
                return line == 2 ? QStringLiteral("laut biru halaman %1").arg(page)
                                 : QStringLiteral("halaman %1 baris %2").arg(page).arg(line);
            });
        PendingBook book;
        book.title = QStringLiteral("Buku Laut");
        book.bookId = 302;
        book.pageTotal = 6;
        form->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(form));
        ASSERT_NE(area->prosesJQVFile(book, file), nullptr);
        v = area->GetActivePdfView();
        ASSERT_TRUE(
            waitFor([&] { return !child<QWidget>(area, QStringLiteral("panelIndexing"))->isVisible(); }));
    }
    QTemporaryDir dir;
    view::PdfView* v = nullptr;
};

TEST_F(ReaderUnderWindowManager, EachSearchShowsItsListInFrontAlsoAfterAClickOnThePage) {
    auto* box = child<QLineEdit>(area, QStringLiteral("ePencarianKata"));
    FormSearch* search = form->formSearch();
    for (int round = 0; round < 2; ++round) {
        box->setText(QStringLiteral("biru"));
        QTest::keyClick(box, Qt::Key_Return);
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == search; })) << "search " << round;
        QTest::qWait(200);
        // On screen too: the list's title strip, not the main window, lies where the list is.
        const QImage shot = screenNow();
        saveArtifact(QPixmap::fromImage(shot.scaled(shot.size() / 2)),
                     QStringLiteral("search-in-front-%1.png").arg(round));
        const QPoint strip = search->mapToGlobal(QPoint(300, 20));
        EXPECT_EQ(shot.pixelColor(strip), search->grab().toImage().pixelColor(300, 20)) << "search " << round;
        // The user clicks on the page: the main window comes in front.
        clickOnScreen(v->viewport()->mapToGlobal(QPoint(40, 40)));
        ASSERT_TRUE(waitFor([&] { return QApplication::activeWindow() == form; })) << "click " << round;
    }
}

TEST_F(ReaderUnderWindowManager, AnOpenedBookHasTheKeyboardAndEscapeLeavesFullScreen) {
    EXPECT_EQ(QApplication::focusWidget(), v);
    // PageDown scrolls down the page shown and then turns to the next one.
    for (int i = 0; i < 10 && v->pageIndex() == 0; ++i)
        QTest::keyClick(form->windowHandle(), Qt::Key_PageDown);
    EXPECT_EQ(v->pageIndex(), 1) << "PageDown turned no page";

    form->btnFullScreenClick();
    ASSERT_TRUE(form->fullScreenOn());
    ASSERT_TRUE(QTest::qWaitForWindowActive(form));
    QTest::keyClick(form->windowHandle(), Qt::Key_Escape);
    EXPECT_FALSE(form->fullScreenOn());
    EXPECT_FALSE(form->windowFlags().testFlag(Qt::FramelessWindowHint));
}

} // namespace
