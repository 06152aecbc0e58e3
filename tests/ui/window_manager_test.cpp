// The reader's windows under a window manager (openbox, started by the test harness), as a user's
// desktop stacks and focuses them: start-up, the search list, boxes and the keyboard.
#include "books/reader_area.h"
#include "books/reader_toolbar.h"
#include "platform/qt_prompts.h"
#include "search/form_search.h"
#include "support/gui_helpers.h"
#include "support/local_service.h"
#include "support/pdf_fixture.h"
#include "support/temp_home.h"
#include "ui/form_main.h"
#include "updater/ports.h"
#include "view/pdf_view.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMessageBox>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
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
[[maybe_unused]] void clickOnScreen(QPoint global) {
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
    QObject::connect(&probe, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || measured)
            return;
        const QList<int> frame = frameExtents(box);
        if (frame.isEmpty())
            return;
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

} // namespace
