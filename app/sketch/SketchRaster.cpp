/*
 * Draws the committed strokes into an opaque square image. It can then encode that image as a PNG
 * and write it to a new file in the private temporary folder. A failure at any step gives nullopt.
 */
#include "SketchRaster.h"

#include <QBuffer>
#include <QPainter>

#include "app/canvas/PrivateTempDir.h"
#include "app/canvas/SketchState.h"

namespace kelmora {

namespace {

const QString kNameTemplate = QStringLiteral("kelmora-sketch-XXXXXX.png");

}  // namespace

QImage renderSketch(const SketchState& state, const QColor& bg, int side) {
    // A side of zero or less, or an image that could not be allocated, gives a null image, which
    // rasterizeSketch treats as failure.
    if (side <= 0) return {};
    // RGB32 has no alpha channel, so the picture is opaque.
    QImage image(side, side, QImage::Format_RGB32);
    if (image.isNull()) return {};
    image.fill(bg);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    state.paint(painter, side, side, side, false);
    painter.end();
    return image;
}

std::optional<QString> rasterizeSketch(const SketchState& state, const QColor& bg, int side,
                                       const QString& folder) {
    const QImage image = renderSketch(state, bg, side);
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so nothing is written to disk when encoding fails.
    if (!image.save(&buffer, "PNG")) return std::nullopt;
    return PrivateTempDir::writeNew(folder, kNameTemplate, png);
}

std::optional<QString> rasterizeSketch(const SketchState& state, const QColor& bg, int side) {
    const std::optional<QString> folder = PrivateTempDir::path();
    if (!folder) return std::nullopt;
    return rasterizeSketch(state, bg, side, *folder);
}

}  // namespace kelmora
