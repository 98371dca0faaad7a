// The studio's own background work runs on a pool apart from Qt's global one (which Qt's raster
// engine hands the pieces of big fills to and waits for), at a priority that gives way to the
// window: however many tasks run at once, each thread of the pool is lowered.
#include <gtest/gtest.h>

#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <atomic>
#include <memory>

#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "kit/WorkPool.h"

using namespace kelmora;

namespace {

struct Ran {
    int lowered = 0;    // tasks that ran on a lowered thread
    int onQtsPool = 0;  // tasks that ran on a thread of Qt's global pool
};

// Runs twice as many tasks as `pool` has threads, each held until all threads are busy, so every
// thread runs at least one, and counts where they ran. The tasks are waited for until they have
// all run before their futures are: a future waited for while its task is still queued runs the
// task on the waiting thread, which is not the pool's.
Ran runOnEveryThread(QThreadPool& pool) {
    const int threads = pool.maxThreadCount();
    QSemaphore running, go, ran;
    std::atomic<int> lowered{0}, onQtsPool{0};
    QList<QFuture<void>> tasks;
    for (int i = 0; i < 2 * threads; ++i)
        tasks.append(QtConcurrent::run(&pool, [&] {
            if (::getpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid))) > 0) ++lowered;
            if (QThreadPool::globalInstance()->contains(QThread::currentThread())) ++onQtsPool;
            running.release();
            go.acquire();
            ran.release();
        }));
    EXPECT_TRUE(running.tryAcquire(threads, 10'000));
    go.release(2 * threads);
    EXPECT_TRUE(ran.tryAcquire(2 * threads, 10'000));
    for (QFuture<void>& t : tasks) t.waitForFinished();
    return {lowered.load(), onQtsPool.load()};
}

}  // namespace

TEST(WorkPool, EveryThreadGivesWayToTheWindowAndNoneIsQtsOwn) {
    QThreadPool& pool = workPool();
    const int threads = pool.maxThreadCount();
    ASSERT_GE(threads, 1);
    const Ran ran = runOnEveryThread(pool);
    EXPECT_EQ(ran.lowered, 2 * threads);
    EXPECT_EQ(ran.onQtsPool, 0);
}

// Pools kept apart from the work pool (the manifest's reader's: a read never waits behind
// pictures being decoded) are made lowered the same way: however many tasks run at once, each
// thread gives way to the window.
TEST(WorkPool, APoolMadeLoweredGivesWayOnEveryThread) {
    std::unique_ptr<QThreadPool> pool(newLoweredPool(2));
    ASSERT_EQ(pool->maxThreadCount(), 2);
    EXPECT_EQ(runOnEveryThread(*pool).lowered, 4);
}
