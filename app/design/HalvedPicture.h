#pragma once
// A 32-bit picture at half its width and height, each pixel the mean of the four under it, each
// channel rounded to nearest (an odd last column or row is left out). About 0.6 ms for a 1024²
// picture, on the calling thread; on a thread that gives way to the window (WorkPool.h), it
// lets waiting threads in every 32 rows.
//
//     QImage smaller = halvedPicture(picture);  // Format_RGB32, ARGB32 or premultiplied

#include <QImage>

namespace kelmora {

QImage halvedPicture(const QImage& picture);

}  // namespace kelmora
