#include "SketchPad.h"

#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

#include "app/canvas/SketchState.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"

namespace kelmora {

SketchPad::SketchPad(SketchState& state, const QColor& bg, QWidget* parent)
    : QWidget(parent), m_state(state), m_bg(bg) {
    setObjectName(QStringLiteral("sketchPad"));
    setCursor(Qt::CrossCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    connect(&state, &SketchState::strokesChanged, this, [this] {
        m_layerStale = true;
        update();
    });
    connect(&state, &SketchState::currentChanged, this, [this] {
        // A stroke that grew repaints only its new stretch; one that started or ended (the
        // hint may come or go) repaints the pad.
        const auto& current = m_state.current();
        if (current && current->points.size() > 1)
            update(currentTail());
        else
            update();
    });
}

QRectF SketchPad::square() const {
    const qreal side = qMin(width(), height());
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

void SketchPad::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_layerStale = true;
}

void SketchPad::rebuildLayer() {
    const QRectF sq = square();
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qCeil(sq.width() * dpr), qCeil(sq.height() * dpr));
    if (pixels.isEmpty()) {
        m_layer = QImage();
        m_layerStale = false;
        return;
    }
    if (m_layer.size() != pixels) m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(dpr);
    m_layer.fill(m_bg);
    QPainter p(&m_layer);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = sq.width();
    m_state.paint(p, side, side, side, false);
    m_layerStale = false;
}

QRect SketchPad::currentTail() const {
    const auto& current = m_state.current();
    if (!current || current->points.isEmpty()) return rect();
    const QRectF sq = square();
    const qreal side = sq.width();
    const qsizetype n = current->points.size();
    const QPointF a = current->points[qMax<qsizetype>(0, n - 2)] * side + sq.topLeft();
    const QPointF b = current->points[n - 1] * side + sq.topLeft();
    const qreal pad = current->width * side / 2 + 2;
    return QRectF(a, b).normalized().adjusted(-pad, -pad, pad, pad).toAlignedRect();
}

void SketchPad::paintEvent(QPaintEvent* event) {
    if (m_layerStale) rebuildLayer();
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(event->rect());
    const QRectF sq = square();
    if (sq.isEmpty()) return;
    const Shape shape = Shape::rounded(cornerRadius);
    const QPainterPath outline = shape.path(sq);

    p.save();
    p.setClipPath(outline, Qt::IntersectClip);
    p.drawImage(sq.topLeft(), m_layer);
    if (const auto& current = m_state.current()) {
        p.translate(sq.topLeft());
        const qreal side = sq.width();
        current->paint(p, side, side, side);
    }
    p.restore();

    if (m_state.isEmpty()) {
        p.setFont(Typography::font(TextStyle::callout));
        p.setPen(DT::black(0.35));
        p.drawText(sq, Qt::AlignCenter, hintText);
    }
    Glass::paintInnerBorder(p, sq, shape, DT::white(0.1), 1);
}

void SketchPad::report(QPointF position) {
    const QRectF sq = square();
    m_state.dragChanged(position - sq.topLeft(), sq.size(), m_state.padStrokeColor(m_bg));
}

void SketchPad::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !square().contains(event->position()))
        return QWidget::mousePressEvent(event);
    m_dragging = true;
    report(event->position());
    event->accept();
}

void SketchPad::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) return QWidget::mouseMoveEvent(event);
    report(event->position());
    event->accept();
}

void SketchPad::mouseReleaseEvent(QMouseEvent* event) {
    if (!m_dragging || event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    m_dragging = false;
    m_state.dragEnded();
    event->accept();
}

}  // namespace kelmora
