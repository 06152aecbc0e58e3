#pragma once

#include "net/downloader.h"

#include <QLocale>
#include <QString>

namespace updater {

// The progress line under the bar: received and announced size in Kb, speed in Kb/sec, elapsed
// and remaining minutes, each with two decimals and the locale's grouped separators. An
// unannounced size, or a speed of 0, shows 0.00 for the size and the remaining minutes.
QString progressLine(const net::DownloadProgress& progress, const QLocale& locale = QLocale());

} // namespace updater
