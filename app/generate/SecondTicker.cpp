/*
 * Runs a repeating one-second timer that emits ticked. Each generation state gets one shared
 * ticker, whose timer runs only while a queued job is running.
 */
#include "SecondTicker.h"

#include <algorithm>

#include "GenerationState.h"

namespace kelmora {

SecondTicker::SecondTicker(QObject* parent) : QObject(parent) {
    m_timer.setInterval(intervalMs);
    connect(&m_timer, &QTimer::timeout, this, &SecondTicker::tick);
}

void SecondTicker::setActive(bool active) {
    // Starting a QTimer that is already running restarts it, so this guard keeps the beat's phase.
    if (active == m_timer.isActive()) return;
    if (active)
        m_timer.start();
    else
        m_timer.stop();
}

SecondTicker& SecondTicker::shared(GenerationState& generation) {
    // Reuses the ticker already parented directly to this state.
    if (auto* existing = generation.findChild<SecondTicker*>(QString(), Qt::FindDirectChildrenOnly))
        return *existing;
    auto* ticker = new SecondTicker(&generation);
    auto follow = [ticker, &generation] {
        const auto& queue = generation.genQueue();
        ticker->setActive(
            std::any_of(queue.begin(), queue.end(), [](const GenJob& j) { return j.isRunning(); }));
    };
    connect(&generation, &GenerationState::genQueueChanged, ticker, follow);
    // Sets the timer's state for any jobs that are already running when the ticker is made.
    follow();
    return *ticker;
}

}  // namespace kelmora
