#pragma once
// A picture painted on a transparent canvas, as an opaque picture (Format_RGB32), for an opaque
// (smaller) PNG. When the painting covered every pixel, as a scene, a crop or a background does,
// the bytes already are those of the opaque format and are kept as they are: only a picture with
// a pixel left translucent goes through Qt's conversion, which would take as long as the
// painting itself.
//
//     return background.hasAlphaChannel() ? canvas : opaquePicture(std::move(canvas));

#include <QImage>

namespace kelmora {

QImage opaquePicture(QImage picture);

}  // namespace kelmora
