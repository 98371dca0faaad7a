// Qt's raster engine hands the pieces of a big fill to its shared thread pool and waits for
// them, behind whatever the pool is busy with. Tests of surfaces that must paint without it run
// the paint with every thread of the pool held.
#pragma once

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <functional>
#include <thread>

namespace kelmora::test {

// Runs `paint` with every thread of Qt's shared pool held; true when it ended while they were
// held (a paint waiting for the pool waits until the holders give up, after 10 s).
inline bool paintsWithThePoolHeld(const std::function<void()>& paint) {
    QThreadPool* pool = QThreadPool::globalInstance();
    QSemaphore held, free, painted;
    std::atomic<bool> gaveUp{false};
    const int threads = pool->maxThreadCount();
    for (int i = 0; i < threads; ++i)
        pool->start([&] {
            held.release();
            free.acquire();
        });
    held.acquire(threads);  // every thread of the pool is busy now
    std::thread releaser([&] {
        if (!painted.tryAcquire(1, 10'000)) gaveUp = true;
        free.release(threads);
    });
    paint();
    painted.release();
    releaser.join();
    pool->waitForDone();
    return !gaveUp;
}

// Keeps every thread of Qt's shared pool busy until `release` turns true.
inline void holdThePool(const std::atomic<bool>& release) {
    QThreadPool* pool = QThreadPool::globalInstance();
    for (int i = 0; i < pool->maxThreadCount(); ++i)
        pool->start([&release] {
            while (!release) QThread::msleep(5);
        });
}

}  // namespace kelmora::test
