#pragma once
// The settings panel's slider: a thin track filled in its tint up to a round white knob, over a
// range of real numbers in fixed steps (steps 1…50 by 1, guidance 1…10 by 0.5, a LoRA's weight
// 0…1.5 by 0.05, width 256…2048 by 64). A click on the track jumps there and drags on.
//
// The slider only reports what the user does: `moved` fires for a click, a drag, the arrow keys
// or the wheel, never for setShown, so a control can show a placeholder value (9 steps while
// the setting is 0) without storing it.
//
//     auto* steps = new TintSlider(1, 50, 1, DT::blue, this);
//     steps->setShown(SettingsRules::shownSteps(model.steps()));
//     connect(steps, &TintSlider::moved, this, [&](double v) { model.setSteps(int(v)); });

#include <QColor>
#include <QSlider>

namespace kelmora {

class TintSlider : public QSlider {
    Q_OBJECT
public:
    TintSlider(double minimum, double maximum, double step, const QColor& tint,
               QWidget* parent = nullptr);

    // The value of the nearest step (clamped to the range); emits nothing.
    void setShown(double value);
    double shown() const;
    double minimumValue() const { return m_min; }
    double maximumValue() const { return m_max; }
    double stepValue() const { return m_step; }
    // The value a position along the track stands for (for clicks and tests).
    double valueAt(int x) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void moved(double value);

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    double toValue(int index) const;
    int toIndex(double value) const;
    int indexAt(int x) const;
    QRectF track() const;

    double m_min, m_max, m_step;
    QColor m_tint;
    bool m_programmatic = false;
    bool m_dragging = false;
};

}  // namespace kelmora
