#include "net/curl_handle.h"
#include "net/termination_signals.h"
#include "platform/heap.h"
#include "platform/logging.h"
#include "platform/password_store.h"
#include "platform/process_starter.h"
#include "platform/qt_prompts.h"
#include "platform/tasks.h"
#include "portal/engine_settings.h"
#include "portal/portal_view.h"
#include "ui/form_splash.h"
#include "ui/reader.h"
#include "widgets/icon_font.h"
#include "widgets/maximize.h"
#include "widgets/pictures.h"

#include <QApplication>

#include <cstdio>
#include <cstdlib>

namespace {

// Runs before any window exists: the pictures and the icon font.
void InitializeMain() {
    pictures::load();
    iconfont::registerFont();
}

void FinalizeMain() {
    iconfont::removeFont();
}

} // namespace

int main(int argc, char** argv) {
    heap::limitArenas();
    net::globalInit();
    portal::applyEngineSettings();
    QApplication app(argc, argv);
    // No display name: the platform would append it to every caption ("Error — ...").
    QApplication::setApplicationName(QStringLiteral("miravesta"));
    InitializeMain();
    // The portal's certificates are checked against the service CA from the first page on.
    PortalView::trustServiceCa();

    QtPrompts prompts(QStringLiteral("TOLVA eResource"));
    KeyringPasswordStore passwords;
    QtProcessStarter starter;

    int rc = 0;
    int endedBy = 0;
    {
        // The desktop's log-out ends the session with SIGTERM: the window closes as if the user
        // closed it, so the open books still send their last pages and annotations.
        net::TerminationSignals termination;
        FormSplash splash;
        splash.showNow();
        // A box start-up raises (an update offer, a saved user's sign-in) shows above the splash.
        prompts.keepAbove(&splash);
        // The start-up steps run first; the main window makes the download window with its book side.
        Reader reader(prompts, passwords, starter, &splash);
        FormMain& formMain = reader.window();
        QObject::connect(&termination, &net::TerminationSignals::received, &formMain, [&](int signalNumber) {
            qCInfo(lcApp) << "ending on signal" << signalNumber;
            endedBy = signalNumber;
            formMain.close();
        });
        ui::showMaximized(&formMain);
        rc = QApplication::exec();
    } // a book download still running stops here and leaves no part file
    // The close tasks of the books open at the end (last page, annotation upload) get up to 10 s
    // in all; one that fails now gets no box and can't hold the end.
    prompts.closeDown();
    const bool finished = tasks::finishSharedPool(10000);
    FinalizeMain();
    if (!finished) {
        // A post still waiting for the service would hold the exit for its whole time-out.
        qCWarning(lcApp) << "ending with background tasks still running";
        if (endedBy == 0)
            std::quick_exit(rc);
    }
    if (endedBy != 0) {
        std::fflush(nullptr);
        net::TerminationSignals::endBy(endedBy);
    }
    return rc;
}
