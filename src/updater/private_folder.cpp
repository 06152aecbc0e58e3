#include "updater/private_folder.h"

#include <QFile>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace updater {

QString makePrivateFolder(const QString& parent, QString* error) {
    QByteArray path = QFile::encodeName(parent + QStringLiteral("/selvor-updater-XXXXXX"));
    if (::mkdtemp(path.data()) == nullptr) {
        if (error)
            *error = QStringLiteral("Cannot create a private folder under %1: %2")
                         .arg(parent, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    return QFile::decodeName(path);
}

} // namespace updater
