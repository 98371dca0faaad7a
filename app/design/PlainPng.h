#pragma once
// A quicker decode for the PNGs a generation brings: 8 bits a channel, RGB, not interlaced, with
// no chunk that would change its colours. Its data is inflated with libdeflate (loaded the first
// time it is needed, several times as quick as zlib) and its rows unfiltered and widened to
// 32 bits in one pass, straight into the image it is given: about a third of Qt's reader's time
// for a 1024² picture. Anything else (other kinds of PNG, damaged files, no libdeflate) is left
// to Qt's reader, which then decodes it as it always did.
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

// Loads libdeflate ahead, off the path of the first decode; false when it can't be.
bool prepare();

}  // namespace kelmora::PlainPng
