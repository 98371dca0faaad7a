/*
 * Suspends until the first done call finishes a shared promise; later calls find it finished and
 * do nothing.
 */
#include "WaitOnce.h"

#include <QFuture>
#include <QPromise>
#include <memory>

#include <qcoro/qcorofuture.h>

namespace kelmora {

QCoro::Task<> waitOnce(std::function<void(QObject* receiver, std::function<void()> done)> watch) {
    auto promise = std::make_shared<QPromise<void>>();
    promise->start();
    QFuture<void> ended = promise->future();
    // Owned by the coroutine frame, so connections made to it are cut when the wait ends.
    const std::unique_ptr<QObject> receiver = std::make_unique<QObject>();
    watch(receiver.get(), [promise] {
        if (!promise->future().isFinished()) promise->finish();
    });
    co_await ended;
}

}  // namespace kelmora
