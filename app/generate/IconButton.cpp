/*
 * Paints a button that is only a symbol. The constructor sizes a square frame around the glyph.
 * The setters repaint or re-lay out only as needed. paintEvent picks the colour from the enabled,
 * pressed and hover states, then draws the glyph and, while focused, a thin accent ring.
 */
#include "IconButton.h"

#include <QPainter>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Icons.h"

namespace kelmora {

IconButton::IconButton(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_size(size), m_color(color) {
    // The frame is the glyph's pixel size rounded up, plus 4: a glyph of 12.3 pixels gets a 17×17
    // frame, which sizeHint reports until setFrame replaces it.
    const int side = qCeil(Icons::glyphPixels(size)) + 4;
    m_frame = {side, side};
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(symbol);
}

void IconButton::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void IconButton::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

void IconButton::setFrame(QSize size) {
    m_frame = size;
    // The frame is what sizeHint returns, so the layout has to be asked to place the button again;
    // a repaint alone would keep the old size.
    updateGeometry();
}

void IconButton::setBold(bool bold) {
    m_bold = bold;
    update();
}

QSize IconButton::sizeHint() const {
    return m_frame;
}

void IconButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = m_color;
    if (!isEnabled())
        c = DT::alpha(c, 0.4);
    else if (isDown())
        c = DT::alpha(c, 0.7);
    else if (underMouse())
        c.setAlphaF(std::min<float>(1.f, c.alphaF() * 1.35f));
    if (m_bold) {
        // The icon font has one weight: a second pass a hair to the side thickens the strokes.
        Icons::paint(p, QRectF(rect()).translated(0.35, 0), m_symbol, c, m_size);
    }
    Icons::paint(p, QRectF(rect()), m_symbol, c, m_size);
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1));
        p.setBrush(Qt::NoBrush);
        p.drawRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), 4, 4);
    }
}

}  // namespace kelmora
