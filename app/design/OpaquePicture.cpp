/*
 * Returns a picture in Format_RGB32, avoiding Qt's conversion when a 32-bit ARGB picture already
 * has full alpha in every pixel.
 */
#include "OpaquePicture.h"

namespace kelmora {

namespace {

bool everyPixelOpaque(const QImage& picture) {
    for (int y = 0; y < picture.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y));
        for (int x = 0; x < picture.width(); ++x)
            if (qAlpha(row[x]) != 255) return false;
    }
    return true;
}

}  // namespace

QImage opaquePicture(QImage picture) {
    const QImage::Format f = picture.format();
    // reinterpretAsFormat only relabels the bytes and returns true when it can; if it fails, the
    // picture falls through to the full conversion.
    if ((f == QImage::Format_ARGB32_Premultiplied || f == QImage::Format_ARGB32) &&
        everyPixelOpaque(picture) && picture.reinterpretAsFormat(QImage::Format_RGB32))
        return picture;
    return picture.convertToFormat(QImage::Format_RGB32);
}

}  // namespace kelmora
