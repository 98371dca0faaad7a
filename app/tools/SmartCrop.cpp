/*
 * Turns a picture into a social-format image. saliencyCenter asks the vision module for the
 * salient bounding box and takes its centre. cropRect fits the target's aspect ratio around that
 * centre, and logoRect places the logo. render paints the crop and then the logo onto a canvas of
 * the exact target size. exportPNG chains these for a file (decode, centre, render, encode), and
 * any step that fails gives nothing.
 */
#include "SmartCrop.h"

#include <QPainter>
#include <algorithm>

#include "VisionModule.h"
#include "VisionSupport.h"
#include "app/design/OpaquePicture.h"

namespace kelmora {

namespace {

const QPointF kMiddle(0.5, 0.5);

// The canvas keeps an alpha channel only when the picture has one, so an opaque photo gives
// an opaque (smaller) PNG.
QImage finished(QImage canvas, bool keepAlpha) {
    return keepAlpha ? canvas : opaquePicture(std::move(canvas));
}

}  // namespace

const QList<SmartCrop::Preset>& SmartCrop::presets() {
    // Built by the first caller only. Each id is a fresh random UUID, so a Preset from one launch
    // never equals the same format in the next.
    static const QList<Preset> list = {
        {QUuid::createUuid(), QStringLiteral("Square · 1080×1080"), 1080, 1080},
        {QUuid::createUuid(), QStringLiteral("Portrait 4:5 · 1080×1350"), 1080, 1350},
        {QUuid::createUuid(), QStringLiteral("Story 9:16 · 1080×1920"), 1080, 1920},
        {QUuid::createUuid(), QStringLiteral("Wide 16:9 · 1920×1080"), 1920, 1080},
    };
    return list;
}

QPointF SmartCrop::saliencyCenter(const QString& path) {
    return saliencyCenter(vision::decodeFile(path));
}

QPointF SmartCrop::saliencyCenter(const QImage& image) {
    // A null picture, a missing vision module and a missing salient box each fall back to the
    // middle; a box that is found has its centre returned unchanged.
    if (image.isNull()) return kMiddle;
    const VisionModule* vision = VisionModule::get();
    if (!vision) return kMiddle;
    const auto box = vision->salientBounds(image, kWorkingSide);
    return box ? box->center() : kMiddle;
}

QRectF SmartCrop::cropRect(const QSizeF& image, int targetW, int targetH, const QPointF& centre) {
    const double W = image.width(), H = image.height();
    if (W <= 0 || H <= 0 || targetW <= 0 || targetH <= 0) return {};
    const double aspect = double(targetW) / double(targetH);
    // Example: a 4000×3000 photo for 1080×1920 has aspect 0.5625, so the full width would need
    // 7111 px of height; the crop becomes 1687.5×3000 instead.
    double cw = W, ch = W / aspect;
    if (H < ch) {  // too short for the full width: take the full height
        ch = H;
        cw = aspect * H;
    }
    // With centre x 0.9 the left edge would be 2756.25, beyond W − cw = 2312.5, so it is pulled
    // back to 2312.5. Since cw never exceeds W, the lower bound 0 never conflicts with it.
    const double x = std::max(0.0, std::min(W * centre.x() - cw * 0.5, W - cw));
    const double y = std::max(0.0, std::min(H * centre.y() - ch * 0.5, H - ch));
    return {x, y, cw, ch};
}

QRectF SmartCrop::logoRect(const QSizeF& logo, int targetW, int targetH, const QString& corner) {
    if (logo.width() <= 0 || logo.height() <= 0) return {};
    const double lh = 0.1 * targetH;
    const double lw = logo.width() * (lh / logo.height());
    // The margin comes from the width for both axes. On 1080×1920 a 500×250 logo becomes 384×192,
    // set 32.4 px in, at (663.6, 1695.6) for the bottom right.
    const double m = 0.03 * targetW;
    const bool left = corner == QLatin1String("tl") || corner == QLatin1String("bl");
    const bool top = corner == QLatin1String("tl") || corner == QLatin1String("tr");
    return {left ? m : targetW - lw - m, top ? m : targetH - lh - m, lw, lh};
}

std::optional<QImage> SmartCrop::render(const QImage& image, int targetW, int targetH,
                                        const QPointF& centre, const QImage& logo,
                                        const QString& corner) {
    if (image.isNull() || targetW <= 0 || targetH <= 0) return std::nullopt;
    QImage canvas(targetW, targetH, QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    {
        // The painter lives in its own block, so it has finished with the canvas before the canvas
        // is moved out.
        QPainter painter(&canvas);
        if (!painter.isActive()) return std::nullopt;
        vision::drawScaled(painter, QRectF(canvas.rect()), image,
                           cropRect(image.size(), targetW, targetH, centre));
        // The logo is drawn after the crop, so it sits on top; a null logo is left out.
        if (!logo.isNull())
            vision::drawScaled(painter, logoRect(logo.size(), targetW, targetH, corner), logo,
                               QRectF(logo.rect()));
    }
    return finished(std::move(canvas), image.hasAlphaChannel());
}

QImage SmartCrop::loadLogo(const std::optional<QString>& logoPath) {
    if (!logoPath || logoPath->isEmpty()) return {};
    return vision::decodeFile(*logoPath);
}

std::optional<QByteArray> SmartCrop::exportPNG(const QString& path, int targetW, int targetH,
                                               const std::optional<QString>& logoPath,
                                               const QString& corner) {
    // Decoded once and used for both the saliency search and the render.
    const QImage image = vision::decodeFile(path);
    if (image.isNull()) return std::nullopt;
    const auto social =
        render(image, targetW, targetH, saliencyCenter(image), loadLogo(logoPath), corner);
    if (!social) return std::nullopt;
    return vision::encodePNG(*social);
}

// Hashes the same fields that operator== compares, so equal presets hash alike.
size_t qHash(const SmartCrop::Preset& v, size_t seed) {
    return hashAll(seed, v.id, v.label, v.w, v.h);
}

}  // namespace kelmora
