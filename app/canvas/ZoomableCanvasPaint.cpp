// Painting the canvas. Every frame copies prepared pixels: the dot pattern from one tile made
// for the magnification on screen, the image from the view prepared off the window's thread.
// Only while that view is being prepared is the visible part of a level scaled on the fly.
#include <QPainter>
#include <QPainterPath>
#include <QtMath>
#include <algorithm>

#include "CanvasGeometry.h"
#include "ZoomableCanvas.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace geo = CanvasGeometry;

namespace {

// One cell of the dot pattern, in board units, and its dot.
constexpr qreal kCell = 26;
constexpr qreal kDotRadius = 1.35;
// The tile holds whole cells and at least this many device pixels a side, so rounding its
// size to whole pixels shifts the dots by a fraction of a pixel per tile at most.
constexpr qreal kTileMinPixels = 256;

QColor grey(qreal level, qreal alpha = 1) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

// The parts of `outer` outside `hole`: the bands above and below it and the two beside it.
QList<QRectF> around(const QRectF& outer, const QRectF& hole) {
    const QRectF h = hole.intersected(outer);
    if (h.isEmpty()) return {outer};
    QList<QRectF> out;
    if (h.top() > outer.top())
        out.append({outer.left(), outer.top(), outer.width(), h.top() - outer.top()});
    if (h.bottom() < outer.bottom())
        out.append({outer.left(), h.bottom(), outer.width(), outer.bottom() - h.bottom()});
    if (h.left() > outer.left())
        out.append({outer.left(), h.top(), h.left() - outer.left(), h.height()});
    if (h.right() < outer.right())
        out.append({h.right(), h.top(), outer.right() - h.right(), h.height()});
    return out;
}

// A rectangle with its edges on whole device pixels.
QRectF snapped(const QRectF& r, qreal dpr) {
    const qreal l = std::round(r.left() * dpr) / dpr, t = std::round(r.top() * dpr) / dpr;
    const qreal rt = std::round(r.right() * dpr) / dpr, b = std::round(r.bottom() * dpr) / dpr;
    return {l, t, rt - l, b - t};
}

}  // namespace

void ZoomableCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
}

void ZoomableCanvas::paintFrame(QPainter& painter) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QRectF board = snapped(QRectF(fromBoard({0, 0}), boardSize() * m_zoom), dpr);
    std::optional<QRectF> image;
    if (const auto r = imageRect())
        image = snapped(QRectF(fromBoard(r->topLeft()), r->size() * m_zoom), dpr);
    paintBoard(painter, board, image);
    if (image) paintImage(painter, *image);
    paintFrameAndLabel(painter);
    if (m_cornerRadius > 0) paintStageCorners(painter);
}

void ZoomableCanvas::paintBoard(QPainter& painter, const QRectF& boardOnScreen,
                                const std::optional<QRectF>& imageOnScreen) {
    const QRectF view = rect();
    // Around the board: the scroll view's own grey.
    for (const QRectF& r : around(view, boardOnScreen)) painter.fillRect(r, grey(0.07));

    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = m_zoom * dpr;
    if (m_tile.isNull() || m_tileScale != scale) {
        const qreal cellPixels = kCell * scale;
        const int cells = std::max(1, qCeil(kTileMinPixels / cellPixels));
        const int side = std::max(1, qRound(cells * cellPixels));
        m_tile = QImage(side, side, QImage::Format_RGB32);
        m_tile.fill(grey(0.082));
        QPainter p(&m_tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(grey(0.26));
        const qreal unit = side / (cells * kCell);
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                p.drawEllipse(
                    QPointF((i * kCell + kCell / 2) * unit, (j * kCell + kCell / 2) * unit),
                    kDotRadius * unit, kDotRadius * unit);
        m_tileScale = scale;
        m_tilePeriod = cells * kCell;
    }
    // The tile is anchored at a tile corner of the board just before the view, on a whole
    // device pixel: a translation only, so the pattern is copied, not scaled.
    const QPointF anchorBoard(std::floor(m_origin.x() / m_tilePeriod) * m_tilePeriod,
                              std::floor(m_origin.y() / m_tilePeriod) * m_tilePeriod);
    const QPointF anchor = fromBoard(anchorBoard) * dpr;
    const QPointF anchorDevice(std::round(anchor.x()), std::round(anchor.y()));
    QBrush pattern(m_tile);
    pattern.setTransform(QTransform::fromScale(1 / dpr, 1 / dpr) *
                         QTransform::fromTranslate(anchorDevice.x() / dpr, anchorDevice.y() / dpr));
    const QRectF shownBoard = boardOnScreen.intersected(view);
    const QList<QRectF> parts =
        imageOnScreen ? around(shownBoard, *imageOnScreen) : QList<QRectF>{shownBoard};
    for (const QRectF& r : parts)
        if (!r.isEmpty()) painter.fillRect(r, pattern);
}

void ZoomableCanvas::paintImage(QPainter& painter, const QRectF& imageOnScreen) {
    const QRectF shown = imageOnScreen.intersected(rect());
    if (shown.isEmpty()) return;
    if (m_image.isNull()) {
        // Still decoding: the image's ground stands in for it.
        painter.fillRect(shown, CanvasImage::ground());
        return;
    }
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const qreal scale = m_zoom * dpr;
    const QRect visible = visibleImagePixels();
    if (m_view.covers(scale, visible)) {
        // The view's pixels are device pixels: placed on a whole pixel, they are copied.
        const QPointF at = imageOnScreen.topLeft() + QPointF(m_view.region.topLeft()) * m_zoom;
        const QPointF atDevice(std::round(at.x() * dpr), std::round(at.y() * dpr));
        const QRectF target(atDevice / dpr, QSizeF(m_view.pixels.size()) / dpr);
        painter.drawImage(target, m_view.pixels, QRectF(m_view.pixels.rect()));
        return;
    }
    // Until the view for this magnification is ready: the visible part of the nearest level,
    // scaled while painting.
    const int l = m_image.levelFor(scale);
    const QImage& level = m_image.level(l);
    const qreal rx = qreal(level.width()) / m_image.size().width();
    const qreal ry = qreal(level.height()) / m_image.size().height();
    const QRectF source(visible.x() * rx, visible.y() * ry, visible.width() * rx,
                        visible.height() * ry);
    const QRectF target(imageOnScreen.topLeft() + QPointF(visible.topLeft()) * m_zoom,
                        QSizeF(visible.size()) * m_zoom);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, level, source);
    painter.restore();
}

void ZoomableCanvas::paintFrameAndLabel(QPainter& painter) {
    const QRectF g(fromBoard(genRect().topLeft()), m_genSize * m_zoom);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    // The frame keeps its width on screen at every magnification.
    painter.setPen(QPen(DT::black(0.3), 2));
    painter.drawRect(g.adjusted(-1, -1, 1, 1));
    painter.setPen(QPen(DT::white(0.55), 1));
    painter.drawRect(g);

    // Corner handles: a constant size on screen within bounds.
    const qreal side = geo::handleSide(m_zoom) * m_zoom;
    const qreal stroke = geo::handleStroke(m_zoom) * m_zoom;
    painter.setPen(QPen(DT::black(0.45), stroke));
    painter.setBrush(DT::white(0.92));
    for (const QPointF& c : {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()}) {
        const QRectF h(c.x() - side / 2, c.y() - side / 2, side, side);
        painter.drawRoundedRect(h, side / 4, side / 4);
    }

    // The label sits on the area's top edge and has its size in board units.
    painter.translate(g.topLeft());
    painter.scale(m_zoom, m_zoom);
    const QString text = QStringLiteral("Generation Area  ·  %1×%2")
                             .arg(qint64(m_genSize.width()))
                             .arg(qint64(m_genSize.height()));
    const QFont font = Typography::system(11, QFont::DemiBold);
    painter.setFont(font);
    const QSizeF t = QFontMetricsF(font).size(Qt::TextSingleLine, text);
    const QRectF box(0, -t.height() - 10, t.width() + 18, t.height() + 10);
    painter.setPen(QPen(DT::white(0.14), 1));
    painter.setBrush(grey(0.1, 0.62));
    painter.drawRoundedRect(box, 8, 8);
    painter.setPen(grey(0.96, 0.96));
    painter.drawText(QRectF(box.left() + 9, box.top() + 5, t.width() + 1, t.height()),
                     Qt::AlignLeft | Qt::AlignTop, text);
    painter.restore();
}

void ZoomableCanvas::paintStageCorners(QPainter& painter) {
    const QRectF r = rect();
    const Shape shape = Shape::rounded(m_cornerRadius);
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Only the four corner squares can hold anything outside the rounded outline.
    const qreal c = m_cornerRadius * 1.6;
    QPainterPath corners;
    for (const QRectF& sq :
         {QRectF(r.left(), r.top(), c, c), QRectF(r.right() - c, r.top(), c, c),
          QRectF(r.left(), r.bottom() - c, c, c), QRectF(r.right() - c, r.bottom() - c, c, c)})
        corners.addRect(sq);
    painter.fillPath(corners.subtracted(shape.path(r)), DT::bg);
    Glass::paintInnerBorder(painter, r, shape, DT::white(0.1), 1);
    painter.restore();
}

}  // namespace kelmora
