/*
 * A painted icon button. The constructor sets the tooltip as the accessible name, a fixed size
 * policy and the press style; paintEvent draws the symbol across the whole rect; the enter and
 * leave handlers toggle m_hovered and repaint.
 */
#include "TopIcon.h"

#include <QPainter>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"

namespace kelmora {

TopIcon::TopIcon(const QString& symbol, qreal size, const QString& tooltip, QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(symbol),
      m_size(size),
      m_normal(DT::textDim),
      m_hover(DT::text) {
    setObjectName(symbol);
    setToolTip(tooltip);
    setAccessibleName(tooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::NoFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PressableStyle(0.94).apply(this);
}

void TopIcon::setColors(const QColor& normal, const QColor& hover) {
    m_normal = normal;
    m_hover = hover;
    update();
}

QSize TopIcon::sizeHint() const {
    // A comfortable target around the glyph.
    const int side = qCeil(Icons::glyphPixels(m_size)) + 8;
    return {side, side};
}

void TopIcon::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // isDown() keeps the bright colour while the button is held, even after the pointer leaves it.
    Icons::paint(p, rect(), m_symbol, m_hovered || isDown() ? m_hover : m_normal, m_size);
}

void TopIcon::enterEvent(QEnterEvent* event) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void TopIcon::leaveEvent(QEvent* event) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

}  // namespace kelmora
