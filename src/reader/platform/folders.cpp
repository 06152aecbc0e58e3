/*
 * Builds the reader's folder paths under the user's generic data location and creates each folder
 * owner-only when it is missing, returning the paths in a Folders.
 */
#include "platform/folders.h"

#include <QDir>
#include <QStandardPaths>

#include <sys/stat.h>

namespace {

// A folder that already exists keeps its mode; parents come from mkpath, and the folder's 0700 is
// still masked by the umask.
void makeOwnerOnly(const QString& path) {
    if (QDir(path).exists())
        return;
    QDir().mkpath(QFileInfo(path).absolutePath());
    ::mkdir(QFile::encodeName(path).constData(), 0700);
}

} // namespace

QString GetAppDataFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation);
}

Folders makeFolders() {
    Folders f;
    const QString appData = GetAppDataFolder();
    // With no data location the base becomes "/miravesta".
    f.BaseFolder =
        (appData.isEmpty() ? QDir::rootPath() : appData + QLatin1Char('/')) + QStringLiteral("miravesta");
    makeOwnerOnly(f.BaseFolder);
    f.RootFolder = f.BaseFolder + QStringLiteral("/MIRAVESTA");
    makeOwnerOnly(f.RootFolder);
    f.DataFolder = f.RootFolder + QStringLiteral("/Data");
    f.ContentFolder = f.RootFolder + QStringLiteral("/Content");
    makeOwnerOnly(f.DataFolder);
    makeOwnerOnly(f.ContentFolder);
    return f;
}
