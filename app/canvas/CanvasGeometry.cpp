#include "CanvasGeometry.h"

#include <QtMath>
#include <algorithm>

namespace kelmora::CanvasGeometry {

QSizeF boardSize(const std::optional<QSizeF>& image, const QSizeF& genSize) {
    qreal w = std::max(minBoardSide, 2 * genSize.width());
    qreal h = std::max(minBoardSide, 2 * genSize.height());
    if (image) {
        w = std::max(w, 2 * image->width());
        h = std::max(h, 2 * image->height());
    }
    return {w, h};
}

QRectF centred(const QSizeF& board, const QSizeF& size) {
    return {(board.width() - size.width()) / 2, (board.height() - size.height()) / 2, size.width(),
            size.height()};
}

std::optional<QRectF> regionReport(const QRectF& genRect, const std::optional<QRectF>& imageRect) {
    if (!imageRect || imageRect->isEmpty()) return std::nullopt;
    const QRectF r = genRect.intersected(*imageRect);
    if (r.isEmpty() || r.width() < regionMinSide || r.height() < regionMinSide) return std::nullopt;
    const qreal share = (r.width() * r.height()) / (imageRect->width() * imageRect->height());
    if (share >= regionNearlyAll) return std::nullopt;
    return QRectF(r.x() - imageRect->x(), r.y() - imageRect->y(), r.width(), r.height());
}

qreal handleTolerance(qreal zoom) {
    return std::max(14 / zoom, 8.0);
}

qreal handleSide(qreal zoom) {
    return std::max(8 / zoom, 5.0);
}

qreal handleStroke(qreal zoom) {
    return std::max(1 / zoom, 0.5);
}

qreal cursorBand(qreal zoom) {
    return std::max(10 / zoom, 6.0);
}

QRectF fitTarget(const QRectF& genRect, const std::optional<QRectF>& imageRect) {
    QRectF r = genRect;
    if (imageRect && !imageRect->isEmpty()) r = r.united(*imageRect);
    return r.adjusted(-fitMargin, -fitMargin, fitMargin, fitMargin);
}

qreal fitZoom(const QRectF& target, const QSizeF& viewport, const QMarginsF& insets) {
    const qreal w = std::max<qreal>(1, viewport.width() - insets.left() - insets.right());
    const qreal h = std::max<qreal>(1, viewport.height() - insets.top() - insets.bottom());
    if (target.width() <= 0 || target.height() <= 0) return 1;
    return std::min(w / target.width(), h / target.height());
}

qreal zoomFloor(const QRectF& target, const QSizeF& viewport, const QMarginsF& insets) {
    return std::min(minZoom, fitZoom(target, viewport, insets));
}

QMarginsF fitInsets(const QRectF& target, const QSizeF& viewport, const QMarginsF& insets,
                    const QSizeF& corner, const QSizeF& leftCorner) {
    if (corner.isEmpty() && leftCorner.isEmpty()) return insets;
    const qreal side = std::max(corner.isEmpty() ? 0 : corner.width(),
                                leftCorner.isEmpty() ? 0 : leftCorner.width());
    const qreal cardsBottom = std::max(corner.isEmpty() ? 0 : corner.height(),
                                       leftCorner.isEmpty() ? 0 : leftCorner.height());
    QMarginsF beside = insets;
    beside.setLeft(std::max(insets.left(), side));
    beside.setRight(std::max(insets.right(), side));
    QMarginsF below = insets;
    below.setTop(std::max(insets.top(), cardsBottom));
    const qreal besideZoom = fitZoom(target, viewport, beside);
    const qreal belowZoom = fitZoom(target, viewport, below);
    const QMarginsF& centred = besideZoom >= belowZoom ? beside : below;
    // A wide card (a failed job's) leaves little room between two card-wide margins, and a
    // column of cards little below them: then the room left of the cards frames the target,
    // off the middle, when that shows it clearly larger.
    // With a card in each corner the room off the middle is between them, left of the right
    // one and below the left one, or right of the left one and below the right one.
    QMarginsF aside = insets;
    if (!corner.isEmpty()) aside.setRight(std::max(insets.right(), corner.width()));
    if (!leftCorner.isEmpty()) aside.setLeft(std::max(insets.left(), leftCorner.width()));
    qreal asideZoom = fitZoom(target, viewport, aside);
    if (!corner.isEmpty() && !leftCorner.isEmpty()) {
        QMarginsF underLeft = insets;
        underLeft.setRight(std::max(insets.right(), corner.width()));
        underLeft.setTop(std::max(insets.top(), leftCorner.height()));
        QMarginsF underRight = insets;
        underRight.setLeft(std::max(insets.left(), leftCorner.width()));
        underRight.setTop(std::max(insets.top(), corner.height()));
        for (const QMarginsF& other : {underLeft, underRight}) {
            const qreal zoom = fitZoom(target, viewport, other);
            if (zoom > asideZoom) {
                asideZoom = zoom;
                aside = other;
            }
        }
    }
    return asideZoom >= offsetFitGain * std::max(besideZoom, belowZoom) ? aside : centred;
}

QPointF originCentring(const QRectF& target, qreal zoom, const QSizeF& viewport,
                       const QMarginsF& insets) {
    const qreal w = viewport.width() - insets.left() - insets.right();
    const qreal h = viewport.height() - insets.top() - insets.bottom();
    const QPointF screenCentre(insets.left() + w / 2, insets.top() + h / 2);
    return target.center() - screenCentre / zoom;
}

namespace {

// One axis of clampOrigin: `lead` and `trail` are the insets before and after the viewport's
// part between the bars, `framedLead` and `framedTrail` those a fit frames between.
qreal clampAxis(qreal origin, qreal zoom, qreal board, qreal view, qreal lead, qreal trail,
                qreal framedLead, qreal framedTrail) {
    const qreal lo = -lead / zoom;
    const qreal hi = board - (view - trail) / zoom;
    // The origin that puts the board's centre (the image's and the area's too) in the middle of
    // the framed part.
    const qreal centred = board / 2 - (framedLead + (view - framedLead - framedTrail) / 2) / zoom;
    if (hi >= lo) return std::clamp(origin, std::min(lo, centred), std::max(hi, centred));
    return centred;
}

}  // namespace

QPointF clampOrigin(const QPointF& origin, qreal zoom, const QSizeF& board, const QSizeF& viewport,
                    const QMarginsF& insets) {
    return clampOrigin(origin, zoom, board, viewport, insets, insets);
}

QPointF clampOrigin(const QPointF& origin, qreal zoom, const QSizeF& board, const QSizeF& viewport,
                    const QMarginsF& insets, const QMarginsF& framed) {
    return {clampAxis(origin.x(), zoom, board.width(), viewport.width(), insets.left(),
                      insets.right(), framed.left(), framed.right()),
            clampAxis(origin.y(), zoom, board.height(), viewport.height(), insets.top(),
                      insets.bottom(), framed.top(), framed.bottom())};
}

QPointF originZoomedAt(const QPointF& origin, qreal from, qreal to, const QPointF& anchor) {
    const QPointF boardPoint = origin + anchor / from;
    return boardPoint - anchor / to;
}

}  // namespace kelmora::CanvasGeometry
