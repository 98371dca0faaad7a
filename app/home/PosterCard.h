#pragma once
// The picture of one poster card, without interaction: the poster cropped to fill 172 × 215,
// rounded corners (11), a white 16 % hairline inside the edge and a deep black shadow below.
// The deck's cards draw it, lifted and glowing while hovered.

#include <QImage>
#include <QPixmap>
#include <QRectF>
#include <QSize>

class QPainter;

namespace kelmora {

class PosterCard {
public:
    static constexpr QSize size{172, 215};
    static constexpr qreal cornerRadius = 11;
    // How far the shadow and the hover glow reach past the frame.
    static constexpr int shadowReach = 26;

    // Paints the card into `frame` (the shadow falls outside it), with the accent glow of a
    // hovered card at `glow` of its full 35 %. A null image paints the faint placeholder every
    // picture shows while it loads.
    // `framed`, when given, is framed(frame, image, …): laid where the frame lies on whole device
    // pixels, instead of the poster clipped to the frame's rounded corners.
    static void paint(QPainter& painter, const QRectF& frame, const QImage& image, qreal glow = 0,
                      const QImage& framed = QImage());

    // The poster in the card's rounded frame as paint() clips it, on a clear picture the frame's
    // size at `dpr`: laid over the shadow, it gives the very pixels of the poster clipped as it is
    // painted, without rasterizing the rounded clip again for each band of rows a paint draws.
    // Made on any thread; null for a null image.
    static QImage framed(const QRectF& frame, const QImage& image, qreal dpr);

    // The image cropped to fill `target` around its centre (the crop of "scaled to fill").
    static QRectF fillSource(const QSize& image, const QSizeF& target);

private:
    // Shadows blurred once per size, colour and pixel ratio, then reused on every frame.
    static const QPixmap& shadow(const QSizeF& frame, bool glow, qreal dpr);
};

}  // namespace kelmora
