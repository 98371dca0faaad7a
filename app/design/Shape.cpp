/*
 * Builds the painter paths for the studio's outlines and reports how far each one bends in from
 * its sides. insetPath shrinks the rectangle first and then picks a path by kind, with rounded
 * shapes going through continuousRoundedRect, which walks the four corners clockwise. cornerReach
 * repeats the same radius, inset and fallback arithmetic, so a change to one must be made in the
 * other.
 */
#include "Shape.h"

#include <QtMath>
#include <array>

namespace kelmora {
namespace {

// One smooth corner, as three cubic segments. Points are given as (back along the incoming edge,
// forward along the outgoing edge) in units of the radius.
struct CornerPoint {
    qreal back;
    qreal forward;
};
constexpr qreal kReach = 1.52866483;  // how far from the corner the curve begins
constexpr std::array<std::array<CornerPoint, 3>, 3> kCurves = {{
    {{{1.08849323, 0}, {0.86840689, 0.02022950}, {0.66993427, 0.06549600}}},
    {{{0.36077231, 0.18488140}, {0.18488140, 0.36077231}, {0.06549600, 0.66993427}}},
    {{{0.02022950, 0.86840689}, {0, 1.08849323}, {0, kReach}}},
}};

// Places each table point in the corner's own frame: back runs against the incoming edge, forward
// along the outgoing one, both scaled by r. The line stops kReach·r before the corner, and the
// last point lands kReach·r past it on the next edge, where the next corner's line begins.
void addCorner(QPainterPath& path, QPointF corner, QPointF incoming, QPointF outgoing, qreal r) {
    auto at = [&](CornerPoint p) {
        return corner - incoming * (p.back * r) + outgoing * (p.forward * r);
    };
    path.lineTo(at({kReach, 0}));
    for (const auto& c : kCurves) path.cubicTo(at(c[0]), at(c[1]), at(c[2]));
}

}  // namespace

QPainterPath continuousRoundedRect(const QRectF& rect, qreal radius) {
    QPainterPath path;
    if (rect.isEmpty()) return path;
    const qreal half = qMin(rect.width(), rect.height()) / 2;
    radius = qMax<qreal>(0, radius);
    if (radius <= 0) {
        path.addRect(rect);
        return path;
    }
    // Example: a 100×40 rectangle gives half 20. Radius 12 needs 12 × kReach ≈ 18.3 and fits;
    // radius 14 needs ≈ 21.4, so it falls back to a circular corner of 14.
    if (radius * kReach > half) {
        // No room for the smooth ease-in: a plain rounded corner as large as fits.
        const qreal r = qMin(radius, half);
        path.addRoundedRect(rect, r, r);
        return path;
    }
    const QPointF right(1, 0), down(0, 1), left(-1, 0), up(0, -1);
    // Starts where the top-left corner's curve ends, so the four corners, visited clockwise, meet
    // back at this point.
    path.moveTo(rect.left() + radius * kReach, rect.top());
    addCorner(path, rect.topRight(), right, down, radius);
    addCorner(path, rect.bottomRight(), down, left, radius);
    addCorner(path, rect.bottomLeft(), left, up, radius);
    addCorner(path, rect.topLeft(), up, right, radius);
    path.closeSubpath();
    return path;
}

QPainterPath Shape::path(const QRectF& rect) const {
    return insetPath(rect, 0);
}

QPainterPath Shape::insetPath(const QRectF& outer, qreal inset) const {
    const QRectF r = outer.adjusted(inset, inset, -inset, -inset);
    QPainterPath p;
    if (r.width() <= 0 || r.height() <= 0) return p;
    switch (kind) {
        case Kind::rectangle:
            p.addRect(r);
            break;
        case Kind::rounded:
            // The radius shrinks with the inset and stops at 0, which continuousRoundedRect draws
            // as a plain rectangle.
            p = continuousRoundedRect(r, qMax<qreal>(0, radius - inset));
            break;
        case Kind::capsule: {
            const qreal rr = qMin(r.width(), r.height()) / 2;
            p.addRoundedRect(r, rr, rr);
            break;
        }
        case Kind::circle: {
            const qreal d = qMin(r.width(), r.height());
            // A square of side d centred in r, so a wide rectangle still gets a circle.
            p.addEllipse(QRectF(r.center() - QPointF(d / 2, d / 2), QSizeF(d, d)));
            break;
        }
    }
    return p;
}

QSizeF Shape::cornerReach(const QRectF& outer, qreal inset) const {
    const QRectF r = outer.adjusted(inset, inset, -inset, -inset);
    if (r.width() <= 0 || r.height() <= 0) return {};
    const qreal half = qMin(r.width(), r.height()) / 2;
    switch (kind) {
        case Kind::rectangle:
            return {0, 0};
        case Kind::rounded: {
            const qreal radius = qMax<qreal>(0, this->radius - inset);
            // Same choice as continuousRoundedRect: where the smooth curve starts when it fits,
            // else the circular radius it falls back to.
            const qreal reach = radius * kReach > half ? qMin(radius, half) : radius * kReach;
            return {reach, reach};
        }
        case Kind::capsule:
            // The ends bend along the whole of the short side.
            return r.width() >= r.height() ? QSizeF(half, r.height()) : QSizeF(r.width(), half);
        case Kind::circle:
            break;
    }
    return r.size();
}

}  // namespace kelmora
