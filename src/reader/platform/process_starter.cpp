/*
 * Starts programs detached through QProcess and finds the updater program to start.
 */
#include "platform/process_starter.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QProcess>

bool QtProcessStarter::startDetached(const QString& program, const QStringList& arguments) {
    return QProcess::startDetached(program, arguments);
}

QString updaterProgram() {
    // The reader's own program folder is tried first, so a copy there wins over one found on PATH.
    const QString beside = QCoreApplication::applicationDirPath() + QStringLiteral("/jqvupdater");
    if (QFileInfo(beside).isExecutable())
        return beside;
    return QStringLiteral("jqvupdater");
}
