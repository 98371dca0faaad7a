#pragma once
// A slider over a range of real numbers, drawn in the studio's look: a thin track, the part up
// to the value in the accent colour, and a round white knob. Horizontal, or vertical with the
// smallest value at the bottom. Dragging anywhere on it, the arrow keys and the wheel move the
// value.
//
//     auto* creativity = new SketchSlider(Qt::Horizontal, 0.3, 0.95, this);
//     creativity->setRealValue(0.72);
//     connect(creativity, &SketchSlider::realValueChanged, this, [](double v) { ... });

#include <QAbstractSlider>

namespace kelmora {

class SketchSlider : public QAbstractSlider {
    Q_OBJECT
public:
    // Positions along the track: enough for a smooth drag.
    static constexpr int steps = 1000;
    static constexpr qreal knobSide = 14;

    SketchSlider(Qt::Orientation orientation, double minimum, double maximum,
                 QWidget* parent = nullptr);

    double realMinimum() const { return m_min; }
    double realMaximum() const { return m_max; }
    // The value exactly as last set or dragged to (setRealValue keeps it unrounded).
    double realValue() const { return m_value; }
    void setRealValue(double value);

    QSize sizeHint() const override;

signals:
    // The user (or setRealValue) moved the value.
    void realValueChanged(double value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void sliderChange(SliderChange change) override;

private:
    // The track's ends in widget coordinates (from the minimum to the maximum).
    QPointF trackStart() const;
    QPointF trackEnd() const;
    int positionAt(QPointF point) const;
    double realFor(int position) const;
    int positionFor(double value) const;

    double m_min;
    double m_max;
    double m_value;
    bool m_syncing = false;
    bool m_dragging = false;
};

}  // namespace kelmora
