/*
 * Keeps one process-wide list of pools to wait for, guarded by a single mutex, and registers
 * finishAll once per application object as a Qt post routine. When finishAll runs, it copies the
 * list under the lock and then waits outside it: first on each pool for its limit, then on the
 * global pool with no limit.
 */
#include "PoolsAtEnd.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThreadPool>
#include <utility>
#include <vector>

namespace kelmora::PoolsAtEnd {

namespace {

struct Waits {
    QMutex mutex;
    std::vector<std::pair<QThreadPool*, int>> pools;
    bool routineAdded = false;
};

Waits& waits() {
    static Waits w;
    return w;
}

void finishAll() {
    std::vector<std::pair<QThreadPool*, int>> pools;
    {
        QMutexLocker lock(&waits().mutex);
        pools = waits().pools;
        // The routine ran for this application object; another one made later adds it again.
        waits().routineAdded = false;
    }
    // The lock is released before waiting, so a task finishing on one of these pools can call add
    // without blocking on the mutex.
    for (const auto& [pool, msecs] : pools) pool->waitForDone(msecs);
    QThreadPool::globalInstance()->waitForDone();
}

void addRoutine() {
    // Called with the mutex held.
    if (waits().routineAdded) return;
    waits().routineAdded = true;
    qAddPostRoutine(finishAll);
}

}  // namespace

void add(QThreadPool& pool, int msecs) {
    QMutexLocker lock(&waits().mutex);
    bool known = false;
    // A pool that is added a second time keeps its first time limit.
    for (const auto& entry : waits().pools) known = known || entry.first == &pool;
    if (!known) waits().pools.emplace_back(&pool, msecs);
    addRoutine();
}

void addGlobalPool() {
    QMutexLocker lock(&waits().mutex);
    addRoutine();
}

}  // namespace kelmora::PoolsAtEnd
