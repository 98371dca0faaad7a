#pragma once
// A Clock for tests: sleep() returns at once and moves the clock forward, and every sleep is
// recorded, so a test can check the polling pattern without waiting for it.

#include <QList>

#include "kit/Clock.h"

namespace kelmora::test {

class ManualClock : public Clock {
public:
    explicit ManualClock(QDateTime start = QDateTime::fromSecsSinceEpoch(1'750'000'000))
        : m_now(std::move(start)) {}

    QDateTime now() const override { return m_now; }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override {
        m_sleeps.append(duration);
        m_now = m_now.addMSecs(duration.count());
        if (onSleep) onSleep(duration);
        co_return;
    }

    void advance(std::chrono::milliseconds d) { m_now = m_now.addMSecs(d.count()); }
    const QList<std::chrono::milliseconds>& sleeps() const { return m_sleeps; }

    // Called on every sleep; lets a test change the world between two polls.
    std::function<void(std::chrono::milliseconds)> onSleep;

private:
    QDateTime m_now;
    QList<std::chrono::milliseconds> m_sleeps;
};

}  // namespace kelmora::test
