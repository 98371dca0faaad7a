#pragma once
// Time as the rest of the code base sees it. Polling loops and waits never call a timer
// directly: they ask a Clock, so tests inject a manual one and run hundreds of poll rounds
// in milliseconds.

#include <QDateTime>
#include <chrono>
#include <memory>

#include <qcoro/qcorotask.h>

namespace kelmora {

class Clock {
public:
    virtual ~Clock() = default;
    // Current wall-clock time.
    virtual QDateTime now() const = 0;
    // Suspends the calling coroutine for the given time (the event loop keeps running).
    virtual QCoro::Task<> sleep(std::chrono::milliseconds duration) = 0;

    // The real clock, shared by everything that is not under test.
    static std::shared_ptr<Clock> system();
};

}  // namespace kelmora
