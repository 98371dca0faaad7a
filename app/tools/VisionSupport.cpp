#include "VisionSupport.h"

#include <QBuffer>
#include <QColorSpace>
#include <QImageReader>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include <png.h>
#include <zlib.h>

#include "app/design/PlainPng.h"

namespace kelmora::vision {

QImage decodeFile(const QString& path) {
    if (path.isEmpty()) return {};
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull() || image.width() <= 0 || image.height() <= 0) return {};
    return image;
}

namespace {

void appendPngBytes(png_structp png, png_bytep data, png_size_t length) {
    static_cast<QByteArray*>(png_get_io_ptr(png))
        ->append(reinterpret_cast<const char*>(data), qsizetype(length));
}

void flushNoPngBytes(png_structp) {}

// Writes `image` (32 bits a pixel, blue first in memory: RGB32 or ARGB32) through libpng. Kept
// apart, with nothing to destroy in its frame, because libpng reports errors by jumping back to
// the setjmp here.
bool writePngRows(png_structp png, png_infop info, const QImage& image, bool alpha) {
    if (setjmp(png_jmpbuf(png))) return false;
    // Each row as the difference from the row above, deflated at the fastest level matching
    // runs only: for photos about two and a half times faster than Qt's writer at the level we
    // used before (all five row filters tried, level 2), for files about as large.
    png_set_compression_level(png, 1);
    png_set_compression_strategy(png, Z_RLE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_IHDR(png, info, png_uint_32(image.width()), png_uint_32(image.height()), 8,
                 alpha ? PNG_COLOR_TYPE_RGB_ALPHA : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_BASE, PNG_FILTER_TYPE_BASE);
    // The resolution Qt's writer records too.
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0)
        png_set_pHYs(png, info, png_uint_32(std::max(0, image.dotsPerMeterX())),
                     png_uint_32(std::max(0, image.dotsPerMeterY())), PNG_RESOLUTION_METER);
    png_write_info(png, info);
    png_set_bgr(png);
    if (!alpha) png_set_filler(png, 0, PNG_FILLER_AFTER);  // the unused fourth byte is left out
    for (int y = 0; y < image.height(); ++y)
        png_write_row(png, const_cast<png_bytep>(image.constScanLine(y)));
    png_write_end(png, info);
    return true;
}

std::optional<QByteArray> quickPNG(const QImage& image) {
    const bool alpha = image.hasAlphaChannel();
    // Qt's writer stores premultiplied pixels unpremultiplied the same way.
    const QImage pixels =
        image.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (pixels.isNull()) return std::nullopt;
    // libdeflate's writer when it can be loaded and the picture held filtered; libpng's otherwise.
    if (std::optional<QByteArray> quicker = PlainPng::encode(pixels)) return quicker;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (!png) return std::nullopt;
    png_infop info = png_create_info_struct(png);
    QByteArray bytes;
    bytes.reserve(qsizetype(pixels.sizeInBytes() / 3));
    bool written = false;
    if (info) {
        png_set_write_fn(png, &bytes, &appendPngBytes, &flushNoPngBytes);
        written = writePngRows(png, info, pixels, alpha);
    }
    png_destroy_write_struct(&png, info ? &info : nullptr);
    if (!written) return std::nullopt;
    return bytes;
}

}  // namespace

std::optional<QByteArray> encodePNG(const QImage& image) {
    if (image.isNull()) return std::nullopt;
    // The studio's own 32-bit pictures take the quick writer. Anything it does not cover (a
    // colour profile, text, palettes, grey or deeper pixels) keeps Qt's writer, which records it.
    const QImage::Format f = image.format();
    const bool plain = (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                        f == QImage::Format_ARGB32_Premultiplied) &&
                       !image.colorSpace().isValid() && image.textKeys().isEmpty() &&
                       Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    if (plain) return quickPNG(image);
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
