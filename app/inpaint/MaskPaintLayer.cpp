#include "MaskPaintLayer.h"

#include <QPaintEvent>
#include <QPainter>
#include <QtMath>
#include <algorithm>

#include "InpaintRules.h"
#include "MaskRaster.h"
#include "app/canvas/SketchState.h"
#include "app/design/DT.h"
#include "app/design/Shape.h"

namespace kelmora {

namespace {

QColor tintColor() {
    return DT::alpha(DT::accent, InpaintRules::tintOpacity);
}

// One stroke onto the tint picture: paint adds tint, the eraser takes it away.
void paintTint(QPainter& p, const SketchStroke& s, double w, double h) {
    const double side = std::min(w, h);
    if (MaskRaster::isEraseStroke(s)) {
        p.setCompositionMode(QPainter::CompositionMode_DestinationOut);
        s.paint(p, w, h, side, QColor(Qt::black));
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
    } else {
        s.paint(p, w, h, side, tintColor());
    }
}

}  // namespace

MaskPaintLayer::MaskPaintLayer(SketchState& state, QWidget* parent) : PaintingPad(state, parent) {
    setObjectName(QStringLiteral("maskPaintLayer"));
    setAttribute(Qt::WA_TranslucentBackground);
}

void MaskPaintLayer::rebuildLayer() const {
    const qreal dpr = devicePixelRatioF();
    const QSize pixels(qCeil(width() * dpr), qCeil(height() * dpr));
    m_layerStale = false;
    if (pixels.isEmpty()) {
        m_layer = QImage();
        return;
    }
    if (m_layer.size() != pixels) m_layer = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    m_layer.fill(Qt::transparent);
    QPainter p(&m_layer);
    p.setRenderHint(QPainter::Antialiasing);
    // In device pixels, exactly as the mask is rasterized at this size.
    for (const SketchStroke& s : state().strokes())
        paintTint(p, s, pixels.width(), pixels.height());
}

QImage MaskPaintLayer::tint() const {
    if (m_layerStale) rebuildLayer();
    QImage out = m_layer.isNull() ? QImage() : m_layer.copy();
    if (out.isNull()) return out;
    if (const auto& current = state().current()) {
        QPainter p(&out);
        p.setRenderHint(QPainter::Antialiasing);
        paintTint(p, *current, out.width(), out.height());
    }
    return out;
}

void MaskPaintLayer::paintEvent(QPaintEvent* event) {
    if (m_layerStale) rebuildLayer();
    if (m_layer.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRect(event->rect());
    p.setClipPath(Shape::rounded(cornerRadius).path(rect()), Qt::IntersectClip);

    const auto& current = state().current();
    if (!current) {
        p.drawImage(QRectF(rect()), m_layer);
        return;
    }
    // The stroke in progress goes on a copy of the repainted part only, where an eraser stroke
    // can take tint away without touching the kept picture.
    const qreal dpr = devicePixelRatioF();
    const QRect area = event->rect().intersected(rect());
    const QRect px(qFloor(area.x() * dpr), qFloor(area.y() * dpr), qCeil(area.width() * dpr) + 1,
                   qCeil(area.height() * dpr) + 1);
    QImage part = m_layer.copy(px);
    {
        QPainter q(&part);
        q.setRenderHint(QPainter::Antialiasing);
        q.translate(-px.topLeft());
        paintTint(q, *current, m_layer.width(), m_layer.height());
    }
    p.drawImage(QRectF(px.x() / dpr, px.y() / dpr, px.width() / dpr, px.height() / dpr), part);
}

QColor MaskPaintLayer::strokeColor() const {
    // The mask's colour rule: black for the eraser, white for paint.
    return state().erasing() ? QColor(Qt::black) : QColor(Qt::white);
}

}  // namespace kelmora
