/*
 * Paints the glass material in the widget's shape, then the inner border over it, across the whole
 * rect; both setters repaint.
 */
#include "GlassSurface.h"

#include <QPainter>

#include "Glass.h"

namespace kelmora {

GlassSurface::GlassSurface(Shape shape, QWidget* parent) : QWidget(parent), m_shape(shape) {
    // Keeps the area outside the shape unfilled, so what lies behind shows through.
    setAttribute(Qt::WA_TranslucentBackground);
}

void GlassSurface::setShape(Shape shape) {
    m_shape = shape;
    update();
}

void GlassSurface::setBorder(const QColor& color, qreal width) {
    m_borderColor = color;
    m_borderWidth = width;
    update();
}

void GlassSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    Glass::paintBG(p, rect(), m_shape);
    Glass::paintInnerBorder(p, rect(), m_shape, m_borderColor, m_borderWidth);
}

}  // namespace kelmora
