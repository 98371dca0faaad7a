/*
 * A fixed-size tool chip button whose painting is handed to Glass::paintToolChip, with the icon
 * colour faded when disabled and an accent inner border drawn while it has keyboard focus.
 */
#include "ToolChip.h"

#include <QPainter>

#include "DT.h"
#include "Glass.h"

namespace kelmora {

ToolChip::ToolChip(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_color(DT::textDim) {
    // Fixed at construction to Glass's chip side in both directions; no setter changes it.
    setFixedSize(sizeHint());
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setAttribute(Qt::WA_Hover);
}

void ToolChip::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    update();
}

void ToolChip::setIconColor(const QColor& color) {
    m_color = color;
    update();
}

QSize ToolChip::sizeHint() const {
    return {int(Glass::kToolChipSide), int(Glass::kToolChipSide)};
}

void ToolChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    QColor c = m_color;
    if (!isEnabled()) c = DT::alpha(c, 0.4);
    Glass::paintToolChip(p, QRectF(rect()), m_symbol, c);
    if (hasFocus()) Glass::paintInnerBorder(p, rect(), Shape::rounded(9), DT::accent, 1.2);
}

}  // namespace kelmora
