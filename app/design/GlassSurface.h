#pragma once
// A container widget on the glass surface: the translucent material in a shape (rectangle,
// rounded rectangle, capsule or circle), with an optional inner hairline. Put child widgets or
// a layout in it like in any QWidget.
//
//     auto* bar = new GlassSurface(Shape::rounded(16), this);            // glassBG
//     bar->setBorder(DT::white(0.12), 1);
//     auto* panel = new GlassSurface(Shape::rect(), this);               // glassBGFill

#include <QColor>
#include <QWidget>

#include "Shape.h"

namespace kelmora {

class GlassSurface : public QWidget {
    Q_OBJECT
public:
    explicit GlassSurface(Shape shape = Shape::rect(), QWidget* parent = nullptr);

    Shape shape() const { return m_shape; }
    void setShape(Shape shape);
    // An inner border, drawn inside the shape's edge (none by default).
    void setBorder(const QColor& color, qreal width = 1);

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Shape m_shape;
    QColor m_borderColor = Qt::transparent;
    qreal m_borderWidth = 0;
};

}  // namespace kelmora
