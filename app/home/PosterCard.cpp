#include "PosterCard.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"

namespace kelmora {

QRectF PosterCard::fillSource(const QSize& image, const QSizeF& target) {
    if (image.isEmpty() || target.isEmpty()) return {};
    const qreal scale = std::max(target.width() / image.width(), target.height() / image.height());
    const QSizeF shown(target.width() / scale, target.height() / scale);
    return {(image.width() - shown.width()) / 2, (image.height() - shown.height()) / 2,
            shown.width(), shown.height()};
}

const QPixmap& PosterCard::shadow(const QSizeF& frame, bool glow, qreal dpr) {
    static QHash<QString, QPixmap> cache;
    const QString key =
        QStringLiteral("%1x%2:%3@%4").arg(frame.width()).arg(frame.height()).arg(glow).arg(dpr);
    auto it = cache.find(key);
    if (it != cache.end()) return *it;
    const qreal reach = shadowReach;
    QPixmap pixmap((frame + QSizeF(2 * reach, 2 * reach)).toSize() * dpr);
    pixmap.setDevicePixelRatio(dpr);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    const QPainterPath path =
        Shape::rounded(cornerRadius).path(QRectF(QPointF(reach, reach), frame));
    if (glow)
        Glass::paintShadow(p, path, DT::alpha(DT::accent, 0.35), 16, QPointF(0, 0));
    else
        Glass::paintShadow(p, path, DT::black(0.55), 16, QPointF(0, 9));
    p.end();
    return *cache.insert(key, pixmap);
}

void PosterCard::paint(QPainter& painter, const QRectF& frame, const QImage& image, qreal glow) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    const qreal reach = shadowReach;
    // The shadow is soft: the screen's own density is all it needs, even on a card grown by
    // its hover.
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    painter.drawPixmap(frame.topLeft() - QPointF(reach, reach), shadow(frame.size(), false, dpr));
    if (glow > 0.001) {
        painter.save();
        painter.setOpacity(painter.opacity() * std::min<qreal>(glow, 1));
        painter.drawPixmap(frame.topLeft() - QPointF(reach, reach), shadow(frame.size(), true, dpr));
        painter.restore();
    }
    const QPainterPath path = Shape::rounded(cornerRadius).path(frame);
    if (image.isNull()) {
        painter.fillPath(path, DT::card);
        painter.fillPath(path, DT::white(0.06));
    } else {
        painter.save();
        painter.setClipPath(path, Qt::IntersectClip);
        painter.drawImage(frame, image, fillSource(image.size(), frame.size()));
        painter.restore();
    }
    Glass::paintInnerBorder(painter, frame, Shape::rounded(cornerRadius), DT::white(0.16), 1);
    painter.restore();
}

}  // namespace kelmora
