/*
 * A fixed-size widget painting one icon-table symbol; its setters skip unchanged values so
 * repeated calls cost no repaint, and its size hint follows the glyph's pixel extent.
 */
#include "SymbolView.h"

#include <QPainter>
#include <QtMath>

#include "Icons.h"

namespace kelmora {

SymbolView::SymbolView(const QString& symbol, qreal size, const QColor& color, QWidget* parent)
    : QWidget(parent), m_symbol(symbol), m_size(size), m_color(color) {
    setAttribute(Qt::WA_TranslucentBackground);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void SymbolView::setSymbol(const QString& symbol) {
    if (symbol == m_symbol) return;
    m_symbol = symbol;
    update();
}

void SymbolView::setColor(const QColor& color) {
    if (color == m_color) return;
    m_color = color;
    update();
}

QSize SymbolView::sizeHint() const {
    // Rounded up to whole pixels, with no room added around the glyph.
    const int side = qCeil(Icons::glyphPixels(m_size));
    return {side, side};
}

void SymbolView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Icons::paint(p, rect(), m_symbol, m_color, m_size);
}

}  // namespace kelmora
