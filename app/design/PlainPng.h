#pragma once
// A quicker decode for the PNGs a generation brings: 8 bits a channel, RGB, not interlaced, with
// no chunk that would change its colours. Its data is inflated with libdeflate (loaded the first
// time it is needed, several times as quick as zlib) and its rows unfiltered and widened to
// 32 bits in one pass, straight into the image it is given: about a third of Qt's reader's time
// for a 1024² picture. Anything else (other kinds of PNG, damaged files, no libdeflate) is left
// to Qt's reader, which then decodes it as it always did.
//
// The studio's own 32-bit pictures are written the same way round: each row as the difference
// from the row above, deflated by libdeflate at its quickest level. For photographs and the
// composites made from them that is about 1.5 times as quick as zlib's quickest (runs only),
// in files from about half as large to about a tenth larger.
//
//     if (const std::optional<QSize> size = PlainPng::size(bytes)) {
//         QImage image(*size, QImage::Format_RGB32);
//         if (PlainPng::decode(bytes, image)) return image;
//     }
//     // ... Qt's reader

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <optional>

namespace kelmora::PlainPng {

// The picture's size when `bytes` start as a PNG this decode takes (its header alone is read).
std::optional<QSize> size(const QByteArray& bytes);

// Decodes `bytes` into `into` (Format_RGB32, of size(bytes)); false, with `into`'s pixels
// undefined, when the file is not one this decode takes or is damaged.
bool decode(const QByteArray& bytes, QImage& into);

// `image` (Format_RGB32, written as RGB, or Format_ARGB32, written as RGBA with its straight
// alpha) as a PNG with its resolution recorded; none when libdeflate can't be loaded or the
// picture is too large to hold filtered in memory, for the caller's streaming writer.
std::optional<QByteArray> encode(const QImage& image);

// Loads libdeflate ahead, off the path of the first decode; false when it can't be.
bool prepare();

}  // namespace kelmora::PlainPng
