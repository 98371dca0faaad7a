/*
 * Finds where a clip's subject sits from one still picked by frameTime(). saliencyCenter() passes
 * the private temporary folder to saliencyCenterIn(), which reads the still, encodes it as PNG in
 * memory, writes it to a fresh file, has SmartCrop analyse that file and then removes it.
 */
#include "app/video/tools/ClipSubject.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <cmath>

#include "app/canvas/PrivateTempDir.h"
#include "app/tools/SmartCrop.h"
#include "app/video/VideoFrames.h"

namespace kelmora::ClipSubject {

namespace {
const QPointF kCentre(0.5, 0.5);
}

double frameTime(std::optional<double> duration) {
    if (!duration || !std::isfinite(*duration)) return 1.0;
    // Whole ticks of 1/600 s, as media times are kept.
    return std::round(std::max(*duration * 0.5, 0.1) * 600.0) / 600.0;
}

QPointF saliencyCenterIn(const QString& clip, const std::optional<QString>& tempFolder) {
    const std::optional<QImage> still =
        VideoFrames::read(clip, frameTime(VideoFrames::duration(clip)));
    if (!still) return kCentre;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !still->save(&buffer, "PNG")) return kCentre;
    if (!tempFolder) return kCentre;
    const auto file =
        PrivateTempDir::writeNew(*tempFolder, QStringLiteral("rf_XXXXXX.png"), png);
    if (!file) return kCentre;
    const QPointF centre = SmartCrop::saliencyCenter(*file);
    // The file is removed whatever the saliency finder returned.
    QFile::remove(*file);
    return centre;
}

QPointF saliencyCenter(const QString& clip) {
    return saliencyCenterIn(clip, PrivateTempDir::path());
}

}  // namespace kelmora::ClipSubject
