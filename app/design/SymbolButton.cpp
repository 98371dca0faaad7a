/*
 * A symbol-only button: setters store the symbol, colour, plate or side and repaint or refix the
 * size, enter and leave toggle a hover flag, and paintEvent draws the plate, the symbol and the
 * focus ring in that order from those fields.
 */
#include "SymbolButton.h"

#include <QEnterEvent>
#include <QPainter>
#include <QtMath>

#include "DT.h"
#include "Glass.h"
#include "Icons.h"
#include "Shape.h"

namespace kelmora {

SymbolButton::SymbolButton(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_color(color) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // m_size never changes after construction, so only setSide() needs to refix the size later.
    setFixedSize(sizeHint());
}

void SymbolButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void SymbolButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void SymbolButton::setPlate(const std::optional<QColor>& fill, qreal radius) {
    m_plate = fill;
    m_radius = radius;
    update();
}

void SymbolButton::setSide(int side) {
    m_side = side;
    setFixedSize(sizeHint());
}

QSize SymbolButton::sizeHint() const {
    // Without a side, it is the glyph's pixel extent rounded up plus 4 pixels of room; a glyph of
    // 15.2 pixels gives a 20 × 20 button.
    const int side = m_side > 0 ? m_side : qCeil(Icons::glyphPixels(m_size)) + 4;
    return {side, side};
}

void SymbolButton::enterEvent(QEnterEvent* e) {
    m_hovered = true;
    update();
    QAbstractButton::enterEvent(e);
}

void SymbolButton::leaveEvent(QEvent* e) {
    m_hovered = false;
    update();
    QAbstractButton::leaveEvent(e);
}

void SymbolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if (m_plate) p.fillPath(Shape::rounded(m_radius).path(QRectF(rect())), *m_plate);
    QColor c = m_color;
    // A dimmed symbol comes up to full strength under the pointer.
    if (m_hovered && isEnabled() && c.alphaF() < 1) c.setAlphaF(std::min(1.0f, c.alphaF() + 0.3f));
    if (!isEnabled()) c = DT::alpha(c, 0.35);
    Icons::paint(p, QRectF(rect()), m_symbol, c, m_size);
    if (hasFocus())
        Glass::paintInnerBorder(p, QRectF(rect()), Shape::rounded(m_radius), DT::accent, 1);
}

}  // namespace kelmora
