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
    for (qsizetype i = 1; i < points.size(); ++i)
        p.lineTo(points[i].x() * sx, points[i].y() * sy);
    return p;
}

void SketchStroke::paint(QPainter& painter, double sx, double sy, double sw) const {
    paint(painter, sx, sy, sw, color);
}

void SketchStroke::paint(QPainter& painter, double sx, double sy, double sw,
                         const QColor& strokeColor) const {
    if (points.isEmpty()) return;
    QPen pen(strokeColor, width * sw, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    pen.setMiterLimit(10);
    painter.save();
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path(sx, sy));
    painter.restore();
}

}  // namespace kelmora
