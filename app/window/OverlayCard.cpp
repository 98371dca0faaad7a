/*
 * Paints the dimming layer and the floating card and splits mouse presses between them. The card
 * accepts presses inside its card rectangle and ignores those in its shadow margin, so these
 * propagate to its parent; when that parent is a DimmedLayer, a left press there runs the backdrop
 * callback.
 */
#include "OverlayCard.h"

#include <QMouseEvent>
#include <QPainter>

#include "app/design/DT.h"
#include "app/design/Glass.h"

namespace kelmora {

DimmedLayer::DimmedLayer(qreal dim, QWidget* parent) : QWidget(parent), m_dim(dim) {}

void DimmedLayer::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DT::black(m_dim));
}

void DimmedLayer::mousePressEvent(QMouseEvent* event) {
    // Presses on the card reach the card; what arrives here fell on the backdrop.
    if (m_onBackdrop && event->button() == Qt::LeftButton) m_onBackdrop();
    // Accepted for every button, so no press on the dimmed part reaches widgets behind the layer.
    event->accept();
}

OverlayCard::OverlayCard(Look look, QWidget* parent) : QWidget(parent), m_look(look) {
    // A default, invalid shadow colour becomes black at half opacity.
    if (!m_look.shadow.isValid()) m_look.shadow = DT::black(0.5);
    // Child layouts stay inside the card, leaving 36 pixels on each side for the shadow.
    setContentsMargins(shadowMargin, shadowMargin, shadowMargin, shadowMargin);
}

QRect OverlayCard::cardRect() const {
    return rect().adjusted(shadowMargin, shadowMargin, -shadowMargin, -shadowMargin);
}

void OverlayCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF card = cardRect();
    const Shape shape = Shape::rounded(m_look.radius);
    const QPainterPath path = shape.path(card);
    Glass::paintShadow(p, path, m_look.shadow, m_look.shadowRadius, m_look.shadowOffset);
    // Cards float over busy pictures: a panel-coloured base keeps the text readable.
    p.fillPath(path, m_look.fill.alpha() ? m_look.fill : DT::alpha(DT::panel, 0.92));
    if (m_look.glass) Glass::paintBG(p, card, shape);
    Glass::paintInnerBorder(p, card, shape, DT::stroke, 1);
}

}  // namespace kelmora

namespace kelmora {

void OverlayCard::mousePressEvent(QMouseEvent* event) {
    if (cardRect().contains(event->position().toPoint()))
        event->accept();
    else
        event->ignore();
}

}  // namespace kelmora
