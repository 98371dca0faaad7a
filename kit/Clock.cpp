/*
 * Supplies the real Clock, which reports the current time in UTC and sleeps on QCoro's timer.
 */
#include "Clock.h"

#include <qcoro/qcorotimer.h>

namespace kelmora {

namespace {
class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<> sleep(std::chrono::milliseconds duration) override {
        co_await QCoro::sleepFor(duration);
    }
};
}  // namespace

std::shared_ptr<Clock> Clock::system() {
    // Made on the first call, so every later caller shares this one instance.
    static const std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
    return clock;
}

}  // namespace kelmora
