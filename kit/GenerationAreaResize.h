#pragma once
// Geometry of resizing the generation area on the canvas: which handle a point grabs, how a
// drag changes the requested image size, and how sizes snap to what the image models accept.
//
// y grows upwards here: the top edge is the rectangle's largest y and the bottom edge its
// smallest. A view that counts y downwards converts first (view height minus y). Note that
// QRectF's own top() is the smallest y, so these functions read the rectangle by its extremes.

#include <QPointF>
#include <QRectF>
#include <QSizeF>
#include <QtGlobal>
#include <optional>

namespace kelmora {

enum class GenAreaHandle { top, bottom, left, right, topLeft, topRight, bottomLeft, bottomRight };
inline size_t qHash(GenAreaHandle h, size_t seed = 0) {
    return ::qHash(int(h), seed);
}

namespace GenerationAreaResize {

// Sizes are whole multiples of step, from minSide to maxSide.
inline constexpr qreal step = 64;
inline constexpr qreal minSide = 256;
inline constexpr qreal maxSide = 2048;

// The nearest multiple of step (halves away from zero) kept within minSide..maxSide. A value
// that is not a number gives minSide, so a size is always usable.
qreal snap(qreal value);

// The size after dragging a handle by delta (x right, y up) since the drag began. The area
// stays centred, so it grows by twice the movement; both sides are snapped.
QSizeF resized(const QSizeF& from, GenAreaHandle handle, const QPointF& delta);

// The handle within tolerance (inclusive) of the point, corners before edges, top before
// bottom, left before right; none outside the grown rectangle or away from every edge.
std::optional<GenAreaHandle> handle(const QPointF& point, const QRectF& rect, qreal tolerance);

}  // namespace GenerationAreaResize
}  // namespace kelmora
