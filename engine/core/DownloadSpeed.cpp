/*
 * Turns a download rate and the megabytes still to come into one row text.
 */
#include "engine/core/DownloadSpeed.h"

namespace kelmora::DownloadSpeed {

QString timeLeftText(qint64 seconds) {
    // 3725 s gives "~1 h 2 min": the hours and minutes are whole numbers, cut down.
    if (seconds >= 3600)
        return QStringLiteral("~%1 h %2 min").arg(seconds / 3600).arg((seconds % 3600) / 60);
    if (seconds >= 60) return QStringLiteral("~%1 min").arg(seconds / 60);
    return QStringLiteral("~%1 s").arg(seconds);
}

QString text(double mbPerSecond, double remainingMB) {
    // The seconds are truncated toward zero.
    const auto seconds = qint64(remainingMB / mbPerSecond);
    return QStringLiteral("%1 MB/s · %2 left")
        .arg(mbPerSecond, 0, 'f', 1)
        .arg(timeLeftText(seconds));
}

}  // namespace kelmora::DownloadSpeed
