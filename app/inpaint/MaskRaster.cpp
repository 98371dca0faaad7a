/*
 * Turns the editor's strokes into the grey inpaint mask and writes masks as new PNG files.
 * `renderMask` paints the committed strokes white or black over black at whole-pixel size.
 * `marksAnything` checks the result for any marked pixel, and `strokesMarkAnything` makes the same
 * check cheaply, at a reduced size. `writePNG` and `copyFile` both create their file through
 * `PrivateTempDir::writeNew` under `nameTemplate`.
 */
#include "MaskRaster.h"

#include <QBuffer>
#include <QFile>
#include <QPainter>
#include <algorithm>

#include "app/canvas/PrivateTempDir.h"
#include "app/canvas/SketchState.h"

namespace kelmora {

namespace {

QSize pixels(QSizeF size) {
    // Written as negations so that NaN is rejected along with sides below half a pixel, which
    // would round to 0; 1023.6×767.4 becomes 1024×767.
    if (!(size.width() >= 0.5) || !(size.height() >= 0.5)) return {};
    return {qRound(size.width()), qRound(size.height())};
}

}  // namespace

QImage renderMask(const SketchState& state, QSizeF size) {
    const QSize px = pixels(size);
    if (px.isEmpty()) return {};
    // Drawn in full colour, then reduced to grey: the raster engine paints RGB32 everywhere.
    QImage image(px, QImage::Format_RGB32);
    // A picture too large to allocate comes back null, and so does the mask.
    if (image.isNull()) return {};
    image.fill(Qt::black);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const double w = px.width();
    const double h = px.height();
    const double side = std::min(w, h);
    for (const SketchStroke& s : state.strokes())
        s.paint(painter, w, h, side,
                MaskRaster::isEraseStroke(s) ? QColor(Qt::black) : QColor(Qt::white));
    painter.end();
    return image.convertToFormat(QImage::Format_Grayscale8);
}

std::optional<QString> rasterizeMask(const SketchState& state, QSizeF size) {
    const QImage mask = renderMask(state, size);
    if (mask.isNull()) return std::nullopt;
    // No folder given, so `writePNG` uses the private temporary folder.
    return MaskRaster::writePNG(mask);
}

namespace MaskRaster {

bool isEraseStroke(const SketchStroke& stroke) {
    // Only exact black counts as the eraser; any other colour paints.
    return stroke.color == QColor(Qt::black);
}

bool marksAnything(const QImage& mask) {
    if (mask.isNull()) return false;
    const QImage grey = mask.format() == QImage::Format_Grayscale8
                            ? mask
                            : mask.convertToFormat(QImage::Format_Grayscale8);
    for (int y = 0; y < grey.height(); ++y) {
        const uchar* row = grey.constScanLine(y);
        // Antialiased edges dimmer than `markedLevel` do not count, so a faint fringe alone is no
        // mask.
        if (std::any_of(row, row + grey.width(), [](uchar v) { return v >= markedLevel; }))
            return true;
    }
    return false;
}

bool strokesMarkAnything(const SketchState& state, QSizeF size) {
    const QList<SketchStroke>& strokes = state.strokes();
    // Without a paint stroke that has points nothing can be white, so the answer is false without
    // rendering.
    if (std::none_of(strokes.begin(), strokes.end(), [](const SketchStroke& s) {
            return !MaskRaster::isEraseStroke(s) && !s.points.isEmpty();
        }))
        return false;
    const double longer = std::max(size.width(), size.height());
    // A size of 0 or NaN gives false.
    if (!(longer > 0)) return false;
    // A 4096×3072 image is checked at scale 0.25, that is 1024×768; an 800×600 one keeps scale 1.
    const double scale = std::min(1.0, checkSide / longer);
    return marksAnything(renderMask(state, size * scale));
}

std::optional<QString> writePNG(const QImage& mask, const std::optional<QString>& folder) {
    if (mask.isNull()) return std::nullopt;
    const std::optional<QString> dir = folder ? folder : PrivateTempDir::path();
    if (!dir) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    // The PNG is encoded in memory first, so a file is only created with complete bytes.
    if (!mask.save(&buffer, "PNG")) return std::nullopt;
    return PrivateTempDir::writeNew(*dir, nameTemplate, png);
}

std::optional<QString> copyFile(const QString& path, const std::optional<QString>& folder) {
    QFile source(path);
    if (!source.open(QIODevice::ReadOnly)) return std::nullopt;
    const QByteArray bytes = source.readAll();
    // A read error or an empty file gives none rather than an empty mask.
    if (source.error() != QFileDevice::NoError || bytes.isEmpty()) return std::nullopt;
    const std::optional<QString> dir = folder ? folder : PrivateTempDir::path();
    if (!dir) return std::nullopt;
    return PrivateTempDir::writeNew(*dir, nameTemplate, bytes);
}

}  // namespace MaskRaster
}  // namespace kelmora
