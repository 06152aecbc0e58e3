#include "updater/ports.h"

#include "boxes/caption_fit.h"
#include "updater/updater_log.h"

#include <QElapsedTimer>
#include <QMessageBox>
#include <QTimer>
#include <QUrl>

#include <cerrno>
#include <cstring>
#include <memory>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace updater {

namespace {

// How long xdg-open gets to report a failure before it counts as having handed the file over.
constexpr int kHandOverMs = 5000;

} // namespace

void QtUpdaterPrompts::show(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::NoIcon, caption, text, QMessageBox::Ok);
    boxes::fitCaption(box);
    box.exec();
}

bool QtUpdaterPrompts::confirm(const QString& text, const QString& caption) {
    QMessageBox box(QMessageBox::Question, caption, text, QMessageBox::Ok | QMessageBox::Cancel);
    boxes::fitCaption(box);
    box.setDefaultButton(QMessageBox::Ok);
    return box.exec() == QMessageBox::Ok;
}

namespace {

// xdg-open's own exit statuses.
QString xdgOpenFailure(int status) {
    switch (status) {
    case 1:
        return QStringLiteral("xdg-open: error in the command line");
    case 2:
        return QStringLiteral("xdg-open: the file does not exist");
    case 3:
        return QStringLiteral("xdg-open: no program to open this kind of file");
    case 4:
        return QStringLiteral("xdg-open: the program that opens it failed");
    default:
        return QStringLiteral("xdg-open ended with status %1").arg(status);
    }
}

} // namespace

void DesktopFileOpener::open(const QString& path, QObject* context, Done done) {
    // xdg-open takes a file name or a URL; a file URL keeps every character of the name.
    const QByteArray url = QUrl::fromLocalFile(path).toEncoded();
    char program[] = "xdg-open";
    char* argv[] = {program, const_cast<char*>(url.constData()), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
    if (rc != 0) {
        done(false,
             QStringLiteral("xdg-open could not be run: %1").arg(QString::fromLocal8Bit(std::strerror(rc))));
        return;
    }
    // A desktop's xdg-open hands the file over and ends at once; the plain one may run the
    // handler in the foreground, and then it stays a child of no one once the updater ends. It is
    // watched from the event loop, so the window keeps painting and a signal still ends the updater.
    auto* watch = new QTimer(context);
    watch->setInterval(50);
    auto started = std::make_shared<QElapsedTimer>();
    started->start();
    QObject::connect(watch, &QTimer::timeout, watch, [watch, pid, started, done = std::move(done)] {
        int status = 0;
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r < 0 && errno == EINTR)
            return;
        if (r == 0 && started->elapsed() < kHandOverMs)
            return;
        watch->stop();
        watch->deleteLater();
        if (r < 0)
            qCWarning(lcUpdater) << "xdg-open could not be waited for:" << std::strerror(errno)
                                 << "; the file counts as handed over";
        if (r != pid || (WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
            done(true, {});
            return;
        }
        done(false, WIFEXITED(status) ? xdgOpenFailure(WEXITSTATUS(status))
                                      : QStringLiteral("xdg-open ended by signal %1").arg(WTERMSIG(status)));
    });
    watch->start();
}

} // namespace updater
