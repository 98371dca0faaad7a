#include "WorkPool.h"

#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <memory>

#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "PoolsAtEnd.h"

namespace kelmora {

namespace {

// How far the pool's threads give way: a thread of nice 5 gets about a third of a core beside
// one of nice 0 that wants it.
constexpr int kNice = 5;

thread_local bool givingWay = false;

}  // namespace

void giveWayToTheWindow() {
    if (givingWay) return;
    givingWay = true;
    ::setpriority(PRIO_PROCESS, pid_t(::syscall(SYS_gettid)), kNice);
}

void letWaitersIn() {
    if (givingWay) ::sched_yield();
}

QThreadPool* newLoweredPool(int threads) {
    auto* p = new QThreadPool;
    p->setMaxThreadCount(threads);
    p->setExpiryTimeout(-1);
    // Every thread is made now and lowered once: each of these waits until all have started,
    // so each runs on a thread of its own.
    auto started = std::make_shared<QSemaphore>();
    for (int i = 0; i < threads; ++i)
        p->start([started, threads] {
            giveWayToTheWindow();
            started->release();
            started->acquire(threads);
            started->release(threads);
        });
    return p;
}

QThreadPool& workPool() {
    static QThreadPool* pool = [] {
        QThreadPool* p = newLoweredPool(QThread::idealThreadCount());
        PoolsAtEnd::add(*p);
        return p;
    }();
    return *pool;
}

}  // namespace kelmora
