/*
 * Builds the text under the progress bar from one download progress report.
 */
#include "updater/progress_line.h"

namespace updater {

QString progressLine(const net::DownloadProgress& p, const QLocale& locale) {
    QLocale grouped = locale;
    // The C locale omits grouping by default; the line always groups thousands.
    grouped.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    const auto n = [&grouped](double v) { return grouped.toString(v, 'f', 2); };

    const double received = double(p.received);
    const double size = p.total >= 0 ? double(p.total) : 0.0;
    // With 1536000 of 3072000 bytes at 51200 bytes/sec, 30 seconds remain. That shows as 0.50 min,
    // beside 1,500.00 of 3,000.00 Kb and 50.00 Kb/sec.
    const double remainingSeconds =
        p.total >= 0 && p.bytesPerSecond > 0 ? (size - received) / p.bytesPerSecond : 0.0;
    return QStringLiteral("%1 of %2 Kb proceed, speed %3 Kb/sec, elapsed %4 min, remains %5 min")
        .arg(n(received / 1024), n(size / 1024), n(p.bytesPerSecond / 1024), n(p.elapsedSeconds / 60),
             n(remainingSeconds / 60));
}

} // namespace updater
