#pragma once

#include <QString>
#include <QUrl>

namespace net {

// The service's base address: MIRAVESTA_SERVICE_URL when set, else the address built in.
QString serviceBaseUrl();

// The service address for a path such as "/selvor_dev/apis/1_CEK_UPDATE.php".
QUrl serviceUrl(const QString& path);

// A certificate authority trusted beside the system's (MIRAVESTA_CA_FILE), empty when none.
QString extraCaFile();

} // namespace net
