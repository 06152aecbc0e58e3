#include "platform/device_id.h"

#include <QFile>

#include <cstring>
#include <sys/statvfs.h>

QString formatDeviceId(std::uint32_t serial) {
    return QStringLiteral("%1").arg(serial, 8, 16, QLatin1Char('0')).toUpper();
}

QString readDeviceId() {
    struct statvfs st {};
    if (::statvfs("/", &st) == 0 && st.f_fsid != 0) {
        std::uint32_t word = 0;
        std::memcpy(&word, &st.f_fsid, sizeof word);
        return formatDeviceId(word);
    }
    // Some file systems report no id: fall back to the machine id, which is just as stable.
    QFile machineId(QStringLiteral("/etc/machine-id"));
    if (machineId.open(QIODevice::ReadOnly)) {
        bool ok = false;
        const std::uint32_t v = machineId.read(8).toUInt(&ok, 16);
        if (ok)
            return formatDeviceId(v);
    }
    return formatDeviceId(0);
}
