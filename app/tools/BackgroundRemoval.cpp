/*
 * Builds the cut-out, PNG and compositing entry points on the vision module's subject mask.
 * findMask is the one place a mask is requested. cutout scales each pixel's alpha by the mask, and
 * compose draws a covering background with the cut-out on top. The path overloads decode first and
 * encode last. A null picture, no vision module, no mask, a failed allocation or painter, or a
 * failed encode all come back as nullopt.
 */
#include "BackgroundRemoval.h"

#include <QPainter>
#include <algorithm>

#include "VisionModule.h"
#include "VisionSupport.h"
#include "app/design/OpaquePicture.h"

namespace kelmora {

namespace {

std::optional<QImage> findMask(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    const VisionModule* vision = VisionModule::get();
    // Without a vision module there is no mask, so every function here that needs one gives
    // nothing.
    if (!vision) return std::nullopt;
    return vision->subjectMask(image, BackgroundRemoval::kWorkingSide);
}

}  // namespace

std::optional<QImage> BackgroundRemoval::subjectMask(const QImage& image) {
    return findMask(image);
}

std::optional<QImage> BackgroundRemoval::cutout(const QImage& image) {
    const auto mask = findMask(image);
    if (!mask) return std::nullopt;
    QImage out = image.convertToFormat(QImage::Format_ARGB32);
    if (out.isNull()) return std::nullopt;
    // Rows of the picture and the mask are walked together. This depends on the mask having the
    // picture's size and one byte per pixel, as subjectMask promises.
    for (int y = 0; y < out.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(out.scanLine(y));
        const uchar* m = mask->constScanLine(y);
        for (int x = 0; x < out.width(); ++x) {
            // Alpha is scaled by coverage with integer division. For example, alpha 200 under mask
            // 128 gives 200*128/255 = 100; mask 255 keeps the alpha and mask 0 gives 0.
            const int a = qAlpha(row[x]) * m[x] / 255;
            // Outside the subject: fully transparent, colour included, so nothing of the
            // backdrop survives in the file.
            row[x] =
                a == 0 ? qRgba(0, 0, 0, 0) : qRgba(qRed(row[x]), qGreen(row[x]), qBlue(row[x]), a);
        }
    }
    return out;
}

std::optional<QImage> BackgroundRemoval::cutout(const QString& path) {
    const QImage image = vision::decodeFile(path);
    if (image.isNull()) return std::nullopt;
    return cutout(image);
}

std::optional<QByteArray> BackgroundRemoval::cutoutPNG(const QString& path) {
    const auto cut = cutout(path);
    if (!cut) return std::nullopt;
    return png(*cut);
}

std::optional<QByteArray> BackgroundRemoval::foregroundMaskPNG(const QString& path) {
    const QImage image = vision::decodeFile(path);
    if (image.isNull()) return std::nullopt;
    const auto mask = findMask(image);
    if (!mask) return std::nullopt;
    return png(*mask);
}

QRectF BackgroundRemoval::coverRect(const QSizeF& frame, const QSizeF& background) {
    // An empty size would divide by zero, so the frame itself is returned instead.
    if (background.isEmpty() || frame.isEmpty()) return QRectF(QPointF(0, 0), frame);
    // The larger ratio makes the background cover the frame. For example, a 400x300 frame and a
    // 200x200 background give ratios 2 and 1.5, so s is 2. The background becomes 400x400 at (0,
    // -50), losing 50 pixels at the top and the bottom.
    const double s =
        std::max(frame.width() / background.width(), frame.height() / background.height());
    const QSizeF scaled = background * s;
    return QRectF(
        QPointF((frame.width() - scaled.width()) * 0.5, (frame.height() - scaled.height()) * 0.5),
        scaled);
}

std::optional<QImage> BackgroundRemoval::compose(const QImage& subject, const QImage& background) {
    if (subject.isNull() || background.isNull()) return std::nullopt;
    const auto cut = cutout(subject);
    if (!cut) return std::nullopt;
    // The canvas takes the cut-out's size, which is the subject picture's size, so the result
    // keeps the subject's dimensions.
    QImage canvas(cut->size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    QPainter painter(&canvas);
    if (!painter.isActive()) return std::nullopt;
    vision::drawScaled(painter, coverRect(canvas.size(), background.size()), background,
                       QRectF(background.rect()));
    // The cut-out goes on top at the origin; where it is transparent the background shows through.
    painter.drawImage(QPointF(0, 0), *cut);
    painter.end();
    // The background covers the whole frame: an opaque one gives an opaque (smaller) PNG.
    if (!background.hasAlphaChannel()) return opaquePicture(std::move(canvas));
    return canvas;
}

std::optional<QByteArray> BackgroundRemoval::compose(const QString& subjectPath,
                                                     const QString& backgroundPath) {
    // The background is decoded first; either decode failing gives nothing.
    const QImage background = vision::decodeFile(backgroundPath);
    if (background.isNull()) return std::nullopt;
    const QImage subject = vision::decodeFile(subjectPath);
    if (subject.isNull()) return std::nullopt;
    const auto composed = compose(subject, background);
    if (!composed) return std::nullopt;
    return png(*composed);
}

std::optional<QByteArray> BackgroundRemoval::png(const QImage& image) {
    return vision::encodePNG(image);
}

}  // namespace kelmora
