/*
 * Reads one video frame through VideoFrames at a time snapped to 1/600 s. extract then encodes
 * that frame as a PNG and writes it under a fresh unique name, either into the given folder or
 * into the private temporary one. If writing fails, the file is removed.
 */
#include "TimelineFrameGrab.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "app/canvas/PrivateTempDir.h"
#include "app/video/VideoFrames.h"

namespace kelmora::TimelineFrameGrab {

QImage frameAt(const QString& path, double seconds) {
    // Times go in steps of 1/600 s, like the rest of the timeline.
    const double wanted = std::max(0.0, std::round(seconds * 600.0) / 600.0);
    return VideoFrames::read(path, wanted).value_or(QImage());
}

std::optional<QString> extract(const QString& path, double seconds,
                               const std::optional<QString>& folder) {
    const QImage image = frameAt(path, seconds);
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    // The PNG is encoded in memory first, so a failed encode creates no file.
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    // A given folder wins; otherwise the private folder is used, and if it is unavailable there is
    // no result.
    const std::optional<QString> dir = folder ? folder : PrivateTempDir::path();
    if (!dir) return std::nullopt;
    const QString name = QStringLiteral("tl_edit_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QStringLiteral(".png");
    const QString target = QDir(*dir).filePath(name);
    QFile file(target);
    // A new file only: nothing already there (or planted there) is written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::nullopt;
    // The file is made readable and writable by its owner only.
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // On a short write or a failed flush, the partial file is deleted.
    if (file.write(png) != png.size() || !file.flush()) {
        file.close();
        file.remove();
        return std::nullopt;
    }
    file.close();
    // Errors that only surface at close also remove the file.
    if (file.error() != QFileDevice::NoError) {
        file.remove();
        return std::nullopt;
    }
    return target;
}

}  // namespace kelmora::TimelineFrameGrab
