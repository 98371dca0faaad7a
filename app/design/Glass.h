#pragma once
// The studio's glass surfaces, as painting helpers any widget can call from its paintEvent.
//
// The glass is a dark, ultra-thin material: a translucent smoky fill with a faint highlight
// towards the top, exactly in the shape it is given. It adds no outline, shadow or corner of its
// own; a caller that wants a hairline draws paintInnerBorder itself. Nothing behind the surface
// is blurred: the material stays cheap enough to repaint on every frame of an animation.
//
//     void Panel::paintEvent(QPaintEvent*) {
//         QPainter p(this);
//         Glass::paintBG(p, rect(), Shape::rounded(14));                    // glassBG
//         Glass::paintInnerBorder(p, rect(), Shape::rounded(14), DT::stroke, 1);
//     }

#include <QColor>
#include <QPainterPath>
#include <QPointF>
#include <QRectF>
#include <QString>
#include <functional>

#include "Shape.h"

class QPainter;
class QRect;

namespace kelmora {

class Glass {
public:
    // The glass surface in a shape (a capsule, a circle or a rounded rectangle).
    static void paintBG(QPainter& painter, const QRectF& rect, const Shape& shape);
    // The same surface over a whole rectangle, as behind the left-column panels.
    static void paintFill(QPainter& painter, const QRectF& rect);
    // The material alone (no highlight), as used under the selected tab's pill.
    static void paintMaterial(QPainter& painter, const QPainterPath& path);

    // The shape filled with a colour, antialiased (as QPainter::fillPath of its path).
    static void fillShape(QPainter& painter, const QRectF& rect, const Shape& shape,
                          const QColor& color);

    // A border drawn inside the shape's edge, `width` wide.
    static void paintInnerBorder(QPainter& painter, const QRectF& rect, const Shape& shape,
                                 const QColor& color, qreal width);

    // A soft shadow of `path`, blurred by `radius` and moved by `offset`.
    static void paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color,
                            qreal radius, QPointF offset);
    // The same for `shape` in `rect`, with the same pixels. A rounded rectangle's or capsule's
    // shadow is put together from a small copy kept for any length of its sides, so a panel
    // that is resized (or animated) reuses one blur.
    static void paintShadow(QPainter& painter, const QRectF& rect, const Shape& shape,
                            const QColor& color, qreal radius, QPointF offset);

    // The tool chip: a 30 × 30 rounded square (corner 9) in white at 6 % with a white 8 % inner
    // border and the symbol at size 13 in its middle. `chip` is the chip's own square.
    static constexpr qreal kToolChipSide = 30;
    static void paintToolChip(QPainter& painter, const QRectF& chip, const QString& symbol,
                              const QColor& iconColor);

    // Calls `paint` once for each band of at most `rows` rows of `area` (in the painter's
    // coordinates without its world transform: a widget's own), clipped to that band. Qt's
    // raster engine hands a fill of more than about 96 spans (rows, for a plain rectangle; a few
    // more for each row of an antialiased edge) to its shared thread pool in pieces and waits
    // for them, which costs far more than the fill itself on a busy machine; a band's fills stay
    // below that. The pixels are those of one paint of the whole. `paint` may only narrow the
    // clip (Qt::IntersectClip), never replace it. On a screen with a fractional pixel ratio,
    // where a band's edge would fall inside a pixel, it paints the whole at once.
    static void paintInBands(QPainter& painter, const QRect& area, int rows,
                             const std::function<void()>& paint);

    // The material's colours, for views that must match it exactly.
    static QColor materialTint();

    // The pictures the surfaces are painted from (a shape's slices, a sheen, a shadow) made
    // ahead, as the start-up does for its first screen. While recording (each recording starts
    // afresh), each picture asked for, made already or not, is noted by what makes it, once, in
    // the order first asked for (at most `kMaxPicturesAhead`); `picturesRecorded` gives the notes
    // as bytes. `makePicturesAhead` makes the pictures of such notes, on any thread, so the
    // paints that ask for them find them made (a paint asking for one being made waits for it
    // rather than making it twice); it answers how many notes it made (or found made) the
    // pictures of. Notes of another version make nothing; damaged ones make the pictures before
    // the damage, and none of an unlikely size.
    static constexpr quint32 kMaxPicturesAhead = 256;
    static void recordPictures(bool on);
    static QByteArray picturesRecorded();
    static int makePicturesAhead(const QByteArray& recipes);
    // How many pictures have been made so far, on any thread (tests).
    static quint64 picturesMade();
    // Lets every picture made so far go (tests).
    static void dropPictures();
};

// The product's names for the three surfaces.
inline void glassBG(QPainter& painter, const QRectF& rect, const Shape& shape) {
    Glass::paintBG(painter, rect, shape);
}
inline void glassBGFill(QPainter& painter, const QRectF& rect) {
    Glass::paintFill(painter, rect);
}
inline void toolChip(QPainter& painter, const QRectF& chip, const QString& symbol,
                     const QColor& iconColor) {
    Glass::paintToolChip(painter, chip, symbol, iconColor);
}

}  // namespace kelmora
