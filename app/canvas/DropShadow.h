#pragma once
// A soft shadow under a floating bar, drawn by a sibling just below it that takes no clicks, so
// the shadow reaches past the bar without the bar's clickable area growing. It follows the
// bar's geometry and visibility; its blur is shared by every width and height of the bar.
//
//     new DropShadow(topBar, Shape::rounded(16), DT::black(0.4), 16, {0, 6});

#include <QColor>
#include <QPointF>
#include <QPointer>
#include <QWidget>
#include <functional>

#include "app/design/PaintedLayer.h"
#include "app/design/Shape.h"

namespace kelmora {

class DropShadow : public QWidget {
    Q_OBJECT
public:
    DropShadow(QWidget* target, Shape shape, QColor color, qreal radius, QPointF offset);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void follow();
    // The shadow over the whole widget, painted by `paint`; painted ahead on the work pool for
    // the size the widget now has, before its next frame.
    std::function<void(QPainter&)> painter() const;
    void paintLayerAhead();

    QPointer<QWidget> m_target;
    Shape m_shape;
    QColor m_color;
    qreal m_radius;
    QPointF m_offset;
    int m_margin;
    // The shadow as last painted, laid over each frame of what lies beneath.
    PaintedLayer m_layer;
};

}  // namespace kelmora
