#pragma once
// One freehand stroke of the sketch pad or the inpaint mask, independent of resolution: points
// are fractions of the drawing surface (origin top left, y downwards, not clamped) and the width
// is a fraction of the surface's reference side.

#include <QColor>
#include <QList>
#include <QPainterPath>
#include <QPointF>
#include <QUuid>

#include "kit/Hash.h"

class QPainter;

namespace kelmora {

struct SketchStroke {
    QUuid id;               // given when the stroke starts; never changed
    QList<QPointF> points;  // drawing order
    double width = 0;       // fraction of the reference side
    QColor color;           // fixed when the stroke starts

    bool operator==(const SketchStroke&) const = default;

    // The stroke's centre line at a horizontal scale sx and vertical scale sy. A one-point
    // stroke gets a line back to its own point (which the path keeps as just that point); paint()
    // draws such a stroke as a round dot of the stroke's width. Empty without points.
    QPainterPath path(double sx, double sy) const;

    // Strokes the path at width * sw with round caps and joins, miter limit 10, no dashes, in the
    // stroke's colour. A stroke without points draws nothing.
    void paint(QPainter& painter, double sx, double sy, double sw) const;
    // The same with another colour (for surfaces whose strokes stand for something else, like the
    // mask).
    void paint(QPainter& painter, double sx, double sy, double sw, const QColor& color) const;
};

inline size_t qHash(const SketchStroke& v, size_t seed = 0) {
    size_t pointsHash = 0;
    for (const QPointF& p : v.points) pointsHash = hashAll(pointsHash, p.x(), p.y());
    return hashAll(seed, v.id, pointsHash, v.width, v.color.rgba64().toArgb32());
}

}  // namespace kelmora
