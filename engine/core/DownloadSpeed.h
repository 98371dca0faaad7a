#pragma once
// The download-speed text the model library shows on a downloading checkpoint row:
// "12.3 MB/s · ~4 min left".

#include <QString>

namespace kelmora::DownloadSpeed {

// "~1 h 2 min", "~4 min" or "~59 s".
QString timeLeftText(qint64 seconds);
// The row text for a rate in MB/s and the megabytes still to come.
QString text(double mbPerSecond, double remainingMB);

}  // namespace kelmora::DownloadSpeed
