/*
 * Integrates damped unit-mass springs and drives groups of them from the shared frame beat.
 * SpringAnimation keeps one Spring per channel and copies their values into m_values. Each tick
 * measures the time since the last frame and advances every spring by it, then emits frame. Once
 * all springs have settled it leaves the beat and emits finished.
 */
#include "Spring.h"

#include <QtMath>
#include <cmath>

#include "FrameBeat.h"

namespace kelmora {

Spring::Spring(double response, double dampingFraction) {
    // Unit mass: the response is the period of the undamped swing.
    const double omega = 2 * M_PI / qMax(0.01, response);
    m_stiffness = omega * omega;
    m_damping = 2 * qMax(0.0, dampingFraction) * omega;
}

void Spring::snapTo(double value) {
    m_value = m_target = value;
    m_velocity = 0;
}

bool Spring::atRest() const {
    // The tolerance grows with the target: at target 500 the spring rests within 0.5 of it and
    // below speed 5.
    const double scale = qMax(1.0, std::abs(m_target));
    return std::abs(m_value - m_target) < 1e-3 * scale && std::abs(m_velocity) < 1e-2 * scale;
}

bool Spring::step(double seconds) {
    if (atRest()) {
        m_value = m_target;
        m_velocity = 0;
        return false;
    }
    // Small fixed sub-steps keep the stiff, fast springs stable whatever the frame rate.
    constexpr double kStep = 1.0 / 600;
    while (seconds > 0) {
        const double dt = qMin(kStep, seconds);
        const double force = -m_stiffness * (m_value - m_target) - m_damping * m_velocity;
        // Velocity is updated first and the position uses the new value. A 1/60 s frame is ten
        // sub-steps; zero seconds skips the loop.
        m_velocity += force * dt;
        m_value += m_velocity * dt;
        seconds -= dt;
    }
    if (atRest()) {
        m_value = m_target;
        m_velocity = 0;
        return false;
    }
    return true;
}

SpringAnimation::SpringAnimation(double response, double dampingFraction, QObject* parent)
    : QObject(parent), m_response(response), m_damping(dampingFraction) {}

void SpringAnimation::setRunning(bool running) {
    if (running == m_running) return;
    m_running = running;
    if (running)
        FrameBeat::shared().join(this, [this] { tick(); });
    else
        FrameBeat::shared().leave(this);
}

void SpringAnimation::jumpTo(const std::vector<double>& values) {
    m_springs.assign(values.size(), Spring(m_response, m_damping));
    for (size_t i = 0; i < values.size(); ++i) m_springs[i].snapTo(values[i]);
    m_values = values;
    const bool wasRunning = m_running;
    setRunning(false);
    emit frame();
    // finished is sent only when a run was under way, so listeners get it once per run.
    if (wasRunning) emit finished();
}

void SpringAnimation::animateTo(const std::vector<double>& targets) {
    // The first call, or a change in channel count, jumps instead. Otherwise each spring keeps its
    // value and velocity, so retargeting mid-motion carries on smoothly.
    if (m_springs.size() != targets.size()) {
        // Nothing to start from yet: appear in place.
        jumpTo(targets);
        return;
    }
    for (size_t i = 0; i < targets.size(); ++i) m_springs[i].setTarget(targets[i]);
    if (!m_running) {
        m_clock.start();
        setRunning(true);
    }
}

void SpringAnimation::advance(double seconds) {
    bool moving = false;
    for (size_t i = 0; i < m_springs.size(); ++i) {
        moving |= m_springs[i].step(seconds);
        m_values[i] = m_springs[i].value();
    }
    emit frame();
    // Called by hand while not running, it emits frame but never finished.
    if (!moving && m_running) {
        setRunning(false);
        emit finished();
    }
}

void SpringAnimation::tick() {
    // Never step more than a few frames at once: a stalled window resumes calmly.
    const double dt = qMin(0.05, m_clock.restart() / 1000.0);
    advance(dt);
}

}  // namespace kelmora
