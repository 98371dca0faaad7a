#include "SketchStroke.h"

#include <QPainter>
#include <QPen>

namespace kelmora {

QPainterPath SketchStroke::path(double sx, double sy) const {
    QPainterPath p;
    if (points.isEmpty()) return p;
    const QPointF first(points.first().x() * sx, points.first().y() * sy);
    p.moveTo(first);
    if (points.size() == 1) {
        p.lineTo(first);
        return p;
    }
    for (qsizetype i = 1; i < points.size(); ++i) p.lineTo(points[i].x() * sx, points[i].y() * sy);
    return p;
}

void SketchStroke::paint(QPainter& painter, double sx, double sy, double sw) const {
    paint(painter, sx, sy, sw, color);
}

void SketchStroke::paint(QPainter& painter, double sx, double sy, double sw,
                         const QColor& strokeColor) const {
    if (points.isEmpty()) return;
    const QPainterPath line = path(sx, sy);
    painter.save();
    // A path that never leaves its first point (a click, or a drag that did not move) has no
    // length to stroke; its round caps would make a dot of the stroke's width, so draw that dot.
    if (line.elementCount() < 2) {
        const double radius = width * sw / 2.0;
        painter.setPen(Qt::NoPen);
        painter.setBrush(strokeColor);
        painter.drawEllipse(line.elementAt(0), radius, radius);
        painter.restore();
        return;
    }
    QPen pen(strokeColor, width * sw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(line);
    painter.restore();
}

}  // namespace kelmora
