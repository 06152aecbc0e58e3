#include "updater/private_folder.h"

#include "updater/updater_log.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace updater {

namespace {

const char kPrefix[] = "selvor-updater-";

QString systemError(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

// Removes the entries of an open folder without following anything in it; false when one stays.
bool emptyFolder(int dirFd) {
    const int listFd = ::dup(dirFd);
    if (listFd < 0)
        return false;
    DIR* dir = ::fdopendir(listFd);
    if (!dir) {
        ::close(listFd);
        return false;
    }
    bool emptied = true;
    while (const dirent* entry = ::readdir(dir)) {
        const char* name = entry->d_name;
        if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0)
            continue;
        // A run leaves only files; a folder inside is removed only when empty.
        if (::unlinkat(dirFd, name, 0) != 0 && ::unlinkat(dirFd, name, AT_REMOVEDIR) != 0) {
            qCWarning(lcUpdater) << "cannot remove" << name << "from a stale folder:" << systemError(errno);
            emptied = false;
        }
    }
    ::closedir(dir);
    return emptied;
}

} // namespace

QString makePrivateFolder(const QString& parent, QString* error) {
    // Another run may take an unlocked fresh folder for a stale one in the instant before the lock;
    // a folder that went away meanwhile is simply made again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        QByteArray path =
            QFile::encodeName(parent + QLatin1Char('/') + QLatin1String(kPrefix) + QStringLiteral("XXXXXX"));
        if (::mkdtemp(path.data()) == nullptr) {
            if (error)
                *error = QStringLiteral("Cannot create a private folder under %1: %2")
                             .arg(parent, systemError(errno));
            return {};
        }
        // Held open for the rest of the process: the lock ends with it, however it ends.
        const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue;
        struct stat opened {};
        struct stat named {};
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0 && ::fstat(fd, &opened) == 0 &&
            ::lstat(path.constData(), &named) == 0 && opened.st_ino == named.st_ino &&
            opened.st_dev == named.st_dev)
            return QFile::decodeName(path);
        ::close(fd);
    }
    if (error)
        *error = QStringLiteral("Cannot create a private folder under %1").arg(parent);
    return {};
}

int removeStaleFolders(const QString& parent) {
    const QByteArray parentPath = QFile::encodeName(parent);
    const int parentFd = ::open(parentPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return 0;
    const int listFd = ::dup(parentFd);
    DIR* listing = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!listing) {
        if (listFd >= 0)
            ::close(listFd);
        ::close(parentFd);
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(listing)) {
        const char* name = entry->d_name;
        if (std::strncmp(name, kPrefix, sizeof(kPrefix) - 1) != 0)
            continue;
        const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            continue; // a link, a file, or gone
        struct stat st {};
        // Only this user's folders, and only those no live run holds.
        if (::fstat(fd, &st) != 0 || st.st_uid != ::getuid() || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        if (emptyFolder(fd) && ::unlinkat(parentFd, name, AT_REMOVEDIR) == 0)
            ++removed;
        else
            qCWarning(lcUpdater) << "cannot remove the stale folder" << name << "under" << parent << ":"
                                 << systemError(errno);
        ::close(fd);
    }
    ::closedir(listing);
    ::close(parentFd);
    if (removed > 0)
        qCInfo(lcUpdater) << "removed" << removed << "folders earlier runs left under" << parent;
    return removed;
}

} // namespace updater
