#pragma once
// A soft drop shadow for a line of ad copy: the text's shape in black, blurred, at an opacity,
// returned as a layer for the caller's painter to draw. Used by the text overlay band.

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

namespace kelmora {

struct ShadowLayer {
    QImage image;     // premultiplied ARGB
    QPointF topLeft;  // where to draw it on the canvas
};

// `rect` and `flags` are those the text itself is drawn with on `canvas` (whose resolution the
// layer copies, so font sizes match); `blur` is the blur radius in pixels (a Gaussian of
// standard deviation blur / 2). Nothing is drawn onto `canvas`.
ShadowLayer textShadow(const QImage& canvas, const QRectF& rect, const QString& text,
                       const QFont& font, int flags, double blur, double opacity);

}  // namespace kelmora
