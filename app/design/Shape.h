#pragma once
// The outlines the studio draws surfaces in: plain rectangles, rounded rectangles with
// continuous (smooth) corners, capsules and circles. A Shape turns into a QPainterPath for any
// rectangle, and can be inset so that an "inner border" stays inside the edge.
//
//     Glass::paintBG(painter, rect(), Shape::rounded(12));
//     Glass::paintInnerBorder(painter, rect(), Shape::capsule(), DT::white(0.1), 1);

#include <QPainterPath>
#include <QRectF>
#include <QSizeF>

namespace kelmora {

struct Shape {
    enum class Kind { rectangle, rounded, capsule, circle };

    Kind kind = Kind::rectangle;
    // Corner radius of a rounded rectangle.
    qreal radius = 0;

    static Shape rect() { return {Kind::rectangle, 0}; }
    static Shape rounded(qreal radius) { return {Kind::rounded, radius}; }
    static Shape capsule() { return {Kind::capsule, 0}; }
    // The largest circle centred in the rectangle.
    static Shape circle() { return {Kind::circle, 0}; }

    QPainterPath path(const QRectF& rect) const;
    // The same shape drawn `inset` inside the edge (corner radii shrink with it).
    QPainterPath insetPath(const QRectF& rect, qreal inset) const;
    // How far in from each side the inset outline still bends: beyond this distance from every
    // side the outline is straight and parallel to the rectangle. A circle bends everywhere and
    // answers the whole inset rectangle's size.
    QSizeF cornerReach(const QRectF& rect, qreal inset) const;

    bool operator==(const Shape&) const = default;
};

// A rounded rectangle whose corners blend into the straight edges without a visible kink (the
// curve starts earlier and eases in), like the studio's cards and chips. Radii too large for the
// rectangle fall back to the largest circular corner that fits.
QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius);

}  // namespace kelmora
