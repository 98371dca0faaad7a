#pragma once
// Spring motion for the studio's sliding highlights, presses and list changes (Qt's easing
// curves have no spring). A spring is described the way the product describes it: a response
// (seconds, roughly how long one swing takes) and a damping fraction (1 = settles without
// overshoot, below 1 = bounces a little).
//
// Spring is the bare integrator: pure, stepped by hand, used directly by tests. SpringAnimation
// drives a few springs at once on the window's frame beat (FrameBeat, so its frames fall with
// every other motion's) and tells its owner to repaint.
//
//     m_pill = new SpringAnimation(0.35, 1.0, this);            // x and width of the pill
//     connect(m_pill, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
//     m_pill->animateTo({x, width});

#include <QElapsedTimer>
#include <QObject>
#include <vector>

namespace kelmora {

class Spring {
public:
    Spring(double response = 0.5, double dampingFraction = 1.0);

    void setTarget(double target) { m_target = target; }
    // Jumps to a value and stops there.
    void snapTo(double value);
    // Advances by `seconds`; returns true while still moving.
    bool step(double seconds);

    double value() const { return m_value; }
    double target() const { return m_target; }
    double velocity() const { return m_velocity; }
    bool atRest() const;

private:
    double m_stiffness;
    double m_damping;
    double m_value = 0;
    double m_velocity = 0;
    double m_target = 0;
};

class SpringAnimation : public QObject {
    Q_OBJECT
public:
    SpringAnimation(double response, double dampingFraction, QObject* parent = nullptr);

    // Sends every channel towards its target; joins the frame beat when needed. The number of
    // channels is fixed by the first call (or by jumpTo).
    void animateTo(const std::vector<double>& targets);
    // Jumps every channel to its value and stops.
    void jumpTo(const std::vector<double>& values);

    const std::vector<double>& values() const { return m_values; }
    double value(size_t channel) const { return channel < m_values.size() ? m_values[channel] : 0; }
    bool isRunning() const { return m_running; }

    // Moves time forward by hand (tests, offscreen rendering); stops when everything has settled.
    void advance(double seconds);

signals:
    // New values: repaint.
    void frame();
    void finished();

private:
    void tick();
    void setRunning(bool running);

    double m_response;
    double m_damping;
    std::vector<Spring> m_springs;
    std::vector<double> m_values;
    QElapsedTimer m_clock;
    bool m_running = false;
};

}  // namespace kelmora
