#pragma once
// A clock whose every sleep waits until the test ends it, in the order the sleeps began: for
// timers whose order matters (two toasts, a poll against a reply).

#include <QFuture>
#include <QPromise>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "TestEnv.h"
#include "kit/Clock.h"

namespace kelmora::test {

class GatedClock : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTimeUtc(); }
    QCoro::Task<> sleep(std::chrono::milliseconds) override {
        auto gate = std::make_shared<QPromise<void>>();
        gate->start();
        gates.append(gate);
        QFuture<void> opened = gate->future();
        co_await opened;
        ++resumed;
    }
    // Ends one sleep and lets its sleeper go on.
    bool end(qsizetype i) {
        const int wanted = resumed + 1;
        gates.at(i)->finish();
        return waitUntil([&] { return resumed == wanted; });
    }
    QList<std::shared_ptr<QPromise<void>>> gates;
    int resumed = 0;
};

}  // namespace kelmora::test
