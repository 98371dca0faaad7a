#pragma once
// What the on-device image tools share on the studio's side: decoding, PNG encoding and scaled
// drawing. The searches themselves (OpenCV) are in the vision module (VisionModule.h). Only the
// tools' own .cpp files include this header; callers use BackgroundRemoval and SmartCrop.

#include <QByteArray>
#include <QImage>
#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace kelmora::vision {

// A file decoded as the studio shows it (orientation applied); null when unreadable.
QImage decodeFile(const QString& path);

// PNG bytes of the whole image, with its alpha channel; nothing when encoding fails.
std::optional<QByteArray> encodePNG(const QImage& image);

// Draws `source` (in the image's pixels) into `target`, scaling with area averaging when the
// image is reduced, so large photos do not alias when they become small outputs.
void drawScaled(QPainter& painter, const QRectF& target, const QImage& image, const QRectF& source);

}  // namespace kelmora::vision
