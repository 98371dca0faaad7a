#include "GenerationAreaResize.h"

#include <algorithm>
#include <cmath>

namespace kelmora::GenerationAreaResize {

qreal snap(qreal value) {
    if (std::isnan(value)) return minSide;
    const qreal snapped = std::round(value / step) * step;
    return std::min(std::max(snapped, minSide), maxSide);
}

QSizeF resized(const QSizeF& from, GenAreaHandle handle, const QPointF& delta) {
    // How far each side moves per unit of pointer movement, in handle order. The area stays
    // centred, so a dragged side takes the opposite one along: twice the movement.
    struct Factors {
        int width, height;
    };
    static constexpr Factors factors[] = {
        {0, 2},   {0, -2},  // top, bottom
        {-2, 0},  {2, 0},   // left, right
        {-2, 2},  {2, 2},   // topLeft, topRight
        {-2, -2}, {2, -2},  // bottomLeft, bottomRight
    };
    const Factors k = factors[int(handle)];
    return {snap(from.width() + k.width * delta.x()), snap(from.height() + k.height * delta.y())};
}

std::optional<GenAreaHandle> handle(const QPointF& point, const QRectF& rect, qreal tolerance) {
    const QRectF r = rect.normalized();
    const qreal minX = r.left(), maxX = r.right(), minY = r.top(), maxY = r.bottom();
    const qreal x = point.x(), y = point.y();
    // The grown rectangle includes its border: a point exactly a tolerance away is near.
    if (!(x >= minX - tolerance && x <= maxX + tolerance && y >= minY - tolerance &&
          y <= maxY + tolerance))
        return std::nullopt;

    const bool nearTop = std::abs(y - maxY) <= tolerance;
    const bool nearBottom = std::abs(y - minY) <= tolerance;
    const bool nearLeft = std::abs(x - minX) <= tolerance;
    const bool nearRight = std::abs(x - maxX) <= tolerance;

    if (nearTop && (nearLeft || nearRight))
        return nearLeft ? GenAreaHandle::topLeft : GenAreaHandle::topRight;
    if (nearBottom && (nearLeft || nearRight))
        return nearLeft ? GenAreaHandle::bottomLeft : GenAreaHandle::bottomRight;
    if (nearTop) return GenAreaHandle::top;
    if (nearBottom) return GenAreaHandle::bottom;
    if (nearLeft) return GenAreaHandle::left;
    if (nearRight) return GenAreaHandle::right;
    return std::nullopt;
}

}  // namespace kelmora::GenerationAreaResize
