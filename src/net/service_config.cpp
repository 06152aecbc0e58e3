/*
 * Reads the service address and extra CA file from the environment; trailing slashes are chopped
 * from the base so a path starting with '/' joins with one slash.
 */
#include "net/service_config.h"

#include <QtGlobal>

namespace net {

QString serviceBaseUrl() {
    QString base = qEnvironmentVariable("MIRAVESTA_SERVICE_URL");
    if (base.isEmpty())
        base = QStringLiteral(MIRAVESTA_BUILTIN_SERVICE_URL);
    while (base.endsWith(QLatin1Char('/')))
        base.chop(1);
    return base;
}

QUrl serviceUrl(const QString& path) {
    return QUrl(serviceBaseUrl() + path);
}

QString extraCaFile() {
    return qEnvironmentVariable("MIRAVESTA_CA_FILE");
}

} // namespace net
