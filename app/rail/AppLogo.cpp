#include "AppLogo.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include "app/design/DT.h"
#include "app/design/Shape.h"

namespace kelmora::AppLogo {

namespace {

// A four-pointed spark centred on `c`: long points of `r`, sides pulled in towards the centre.
QPainterPath spark(QPointF c, qreal r, qreal waist) {
    QPainterPath path(QPointF(c.x(), c.y() - r));
    const QPointF points[] = {
        {c.x() + r, c.y()}, {c.x(), c.y() + r}, {c.x() - r, c.y()}, {c.x(), c.y() - r}};
    QPointF from(c.x(), c.y() - r);
    for (const QPointF& to : points) {
        // The control point sits near the centre, so each side curves inwards.
        const QPointF mid = (from + to) / 2;
        const QPointF pull = c + (mid - c) * waist;
        path.quadTo(pull, to);
        from = to;
    }
    path.closeSubpath();
    return path;
}

}  // namespace

void paint(QPainter& p, const QRectF& box, double cornerRadius) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath tile = continuousRoundedRect(box, cornerRadius);
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, DT::accent.lighter(118));
    fill.setColorAt(1, DT::blue.darker(112));
    p.fillPath(tile, fill);
    // A soft light from the upper left, as on the studio's glass.
    QRadialGradient glow(box.topLeft() + QPointF(box.width() * 0.25, box.height() * 0.2),
                         box.width() * 0.8);
    glow.setColorAt(0, DT::white(0.28));
    glow.setColorAt(1, DT::white(0));
    p.fillPath(tile, glow);

    const qreal s = box.width();
    const QPointF c = box.center() + QPointF(-s * 0.05, s * 0.05);
    p.fillPath(spark(c, s * 0.3, 0.22), DT::white(0.96));
    p.fillPath(spark(box.topLeft() + QPointF(s * 0.74, s * 0.26), s * 0.11, 0.25), DT::white(0.85));
    p.restore();
}

}  // namespace kelmora::AppLogo
