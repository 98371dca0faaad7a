/*
 * Paints the drawing square from a cached image of the committed strokes, with the live stroke
 * drawn on top. The cache is rebuilt only while m_layerStale is set. PaintingPad takes its stroke
 * frame and colour from strokeFrame and strokeColor.
 */
#include "SketchPad.h"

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
    : PaintingPad(state, parent), m_bg(bg) {
    setObjectName(QStringLiteral("sketchPad"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    setAttribute(Qt::WA_OpaquePaintEvent, false);
}

// Centred on the longer axis, so a 400 × 300 pad gives a 300-point square at (50, 0).
QRectF SketchPad::square() const {
    const qreal side = qMin(width(), height());
    return {(width() - side) / 2.0, (height() - side) / 2.0, side, side};
}

void SketchPad::rebuildLayer() const {
    const QRectF sq = square();
    const qreal dpr = devicePixelRatioF();
    // Sized in device pixels and rounded up, so a 301-point square at ratio 1.25 becomes 377 ×
    // 377.
    const QSize pixels(qCeil(sq.width() * dpr), qCeil(sq.height() * dpr));
    // An empty pad leaves an empty cache but still clears the stale flag, so it is not rebuilt on
    // every paint; paintEvent then returns at the empty square.
    if (pixels.isEmpty()) {
        m_layer = QImage();
        m_layerStale = false;
        return;
    }
    // Memory is reallocated only when the size changes; otherwise the old image is refilled with
    // the background.
    if (m_layer.size() != pixels) m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.setDevicePixelRatio(dpr);
    m_layer.fill(m_bg);
    QPainter p(&m_layer);
    p.setRenderHint(QPainter::Antialiasing);
    const qreal side = sq.width();
    state().paint(p, side, side, side, false);
    m_layerStale = false;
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
    // The rounded outline clips both the cached image and the live stroke, so neither shows past
    // the corners.
    p.setClipPath(outline, Qt::IntersectClip);
    p.drawImage(sq.topLeft(), m_layer);
    if (const auto& current = state().current()) {
        // The live stroke's points are relative to the square, so the painter is moved to its
        // corner first.
        p.translate(sq.topLeft());
        const qreal side = sq.width();
        current->paint(p, side, side, side);
    }
    p.restore();

    if (state().isEmpty()) {
        p.setFont(Typography::font(TextStyle::callout));
        p.setPen(DT::black(0.35));
        p.drawText(sq, Qt::AlignCenter, hintText);
    }
    Glass::paintInnerBorder(p, sq, shape, DT::white(0.1), 1);
}

QColor SketchPad::strokeColor() const {
    return state().padStrokeColor(m_bg);
}

}  // namespace kelmora
