#include "VisionSupport.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

namespace kelmora::vision {

QImage decodeFile(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    return image;
}

std::optional<QByteArray> encodePNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    // Light deflate: for grainy photos it writes about five times faster than the default level
    // for files about a tenth larger, and the user is waiting for this file.
    constexpr int kPngQuality = 70;
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG", kPngQuality))
        return std::nullopt;
    return png;
}

void drawScaled(QPainter& painter, const QRectF& target, const QImage& image,
                const QRectF& source) {
    const double fx = target.width() / source.width();
    const double fy = target.height() / source.height();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (fx >= 1.0 && fy >= 1.0) {
        painter.drawImage(target, image, source);
        return;
    }
    // Reduce the whole picture with area averaging first, then draw the part from it: the
    // painter alone samples only a few source pixels per output pixel and would alias.
    const QSize small(std::max(1, int(std::lround(image.width() * fx))),
                      std::max(1, int(std::lround(image.height() * fy))));
    const QImage scaled = image.scaled(small, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    const double sx = double(small.width()) / image.width();
    const double sy = double(small.height()) / image.height();
    painter.drawImage(
        target, scaled,
        QRectF(source.x() * sx, source.y() * sy, source.width() * sx, source.height() * sy));
}

}  // namespace kelmora::vision
