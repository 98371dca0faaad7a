#include "PosterCard.h"

#include <QHash>
#include <QPainter>
#include <QPainterPath>
#include <cmath>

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

namespace {

// Rows of the framed poster painted at a time (see Glass::paintInBands).
constexpr int kFramedRowsPerBand = 12;

// Whether `painter` puts `frame` on whole pixels of its device, at the pixel ratio of `picture`,
// so the picture lands pixel for pixel.
bool onWholePixels(const QPainter& painter, const QRectF& frame, const QImage& picture) {
    const QTransform t = painter.deviceTransform();
    const qreal dpr = picture.devicePixelRatio();
    if (t.m12() != 0 || t.m21() != 0 || t.m13() != 0 || t.m23() != 0 || t.m11() != dpr ||
        t.m22() != dpr)
        return false;
    const QPointF at = t.map(frame.topLeft());
    return at.x() == std::round(at.x()) && at.y() == std::round(at.y()) &&
           picture.size() == (frame.size() * dpr).toSize();
}

// Whether `clip` keeps to the rows of `frame` whose rounded clip is the frame's straight sides
// alone, on whole pixels: there the framed poster gives the clipped poster's pixels exactly.
// Nearer the top and bottom edges, and along the continuous corners (which reach further than
// their radius), the clip's edge cuts pixels and the two blends round apart (by one in a
// channel).
bool clear(const QRectF& clip, const QRectF& frame) {
    const qreal edge = 2 * PosterCard::cornerRadius + 2;
    return clip.top() >= frame.top() + edge && clip.bottom() <= frame.bottom() - edge;
}

}  // namespace

QImage PosterCard::framed(const QRectF& frame, const QImage& image, qreal dpr) {
    if (image.isNull() || frame.isEmpty()) return {};
    QImage out((frame.size() * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
    out.setDevicePixelRatio(dpr);
    out.fill(Qt::transparent);
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.translate(-frame.topLeft());
    const QPainterPath path = Shape::rounded(cornerRadius).path(frame);
    Glass::paintInBands(p, QRect(QPoint(0, 0), frame.size().toSize()), kFramedRowsPerBand, [&] {
        p.setClipPath(path, Qt::IntersectClip);
        p.drawImage(frame, image, fillSource(image.size(), frame.size()));
    });
    return out;
}

void PosterCard::paint(QPainter& painter, const QRectF& frame, const QImage& image, qreal glow,
                       const QImage& framed) {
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
        painter.drawPixmap(frame.topLeft() - QPointF(reach, reach),
                           shadow(frame.size(), true, dpr));
        painter.restore();
    }
    const QPainterPath path = Shape::rounded(cornerRadius).path(frame);
    if (image.isNull()) {
        painter.fillPath(path, DT::card);
        painter.fillPath(path, DT::white(0.06));
    } else if (painter.hasClipping() && !painter.clipBoundingRect().intersects(frame)) {
        // A band of rows beside the frame: none of the poster shows in it.
    } else if (!framed.isNull() && painter.hasClipping() && onWholePixels(painter, frame, framed) &&
               clear(painter.clipBoundingRect(), frame)) {
        painter.drawImage(frame.topLeft(), framed);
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
