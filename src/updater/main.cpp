/*
 * Runs the updater. It builds the window with the message-box prompts, the xdg-open opener and the
 * system temp folder, and routes quit requests and termination signals through the event loop. On
 * a signal, the process ends by that signal only after the window's destructor has cleaned up.
 */
#include "net/curl_handle.h"
#include "net/termination_signals.h"
#include "updater/ports.h"
#include "updater/updater_log.h"
#include "updater/updater_window.h"

#include <QApplication>
#include <QDir>

int main(int argc, char** argv) {
    net::globalInit();
    QApplication app(argc, argv);
    int endedBy = 0;
    int result = 0;
    {
        net::TerminationSignals termination;
        updater::QtUpdaterPrompts prompts;
        updater::DesktopFileOpener opener;
        // mid(1) drops the program's own path, leaving only its parameters.
        updater::UpdaterWindow window(app.arguments().mid(1), prompts, opener, QDir::tempPath());
        // Queued, so quitting starts only after the handler that emitted the request has returned.
        QObject::connect(&window, &updater::UpdaterWindow::quitRequested, &app, &QCoreApplication::quit,
                         Qt::QueuedConnection);
        QObject::connect(&termination, &net::TerminationSignals::received, &window, [&](int signalNumber) {
            qCInfo(lcUpdater) << "ending on signal" << signalNumber;
            endedBy = signalNumber;
            window.abandon();
            // 128 plus the signal number is the shell's status for a process ended by that signal,
            // e.g. 143 for signal 15.
            QCoreApplication::exit(128 + signalNumber);
        });
        window.show();
        result = app.exec();
    } // the window's end removes the part file, the installer and the folder of an abandoned run
    // This runs only after the block, so the window is already destroyed and the run's files are
    // gone.
    if (endedBy != 0)
        net::TerminationSignals::endBy(endedBy);
    return result;
}
