/*
 * Queues settings writes under a mutex and, on a later turn of the application's event loop, hands
 * them to a one-thread pool that runs them in order; a post routine waits for them as the
 * application object goes. Without an application object each write is handed over at once.
 */
#include "SettingsWriter.h"

#include <QCoreApplication>
#include <QMutex>
#include <QSettings>
#include <QThreadPool>
#include <functional>

namespace kelmora::SettingsWriter {

namespace {

struct Queue {
    // One thread, so the writes keep their order.
    QThreadPool pool;
    QMutex mutex;
    // Asked for, not yet handed to the thread.
    QList<std::function<void()>> waiting;
    bool handOverPosted = false;
    // Whether the application object waits for the writes as it goes (its routines run once).
    bool waitedFor = false;
};

Queue& writeQueue() {
    static Queue* queue = [] {
        auto* q = new Queue;
        q->pool.setMaxThreadCount(1);
        q->pool.setObjectName(QStringLiteral("settings writer"));
        return q;
    }();
    return *queue;
}

void handOver() {
    Queue& q = writeQueue();
    QList<std::function<void()>> writes;
    {
        QMutexLocker lock(&q.mutex);
        writes.swap(q.waiting);
        // Cleared under the same lock that swapped the list, so a write asked for after this posts
        // a fresh hand-over.
        q.handOverPosted = false;
    }
    for (auto& write : writes) q.pool.start(std::move(write));
}

void finishWrites() {
    waitForDone();
    QMutexLocker lock(&writeQueue().mutex);
    // Cleared so a later application object registers the routine again.
    writeQueue().waitedFor = false;
}

void ask(std::function<void()> write) {
    Queue& q = writeQueue();
    QCoreApplication* app = QCoreApplication::instance();
    bool post = false;
    {
        QMutexLocker lock(&q.mutex);
        q.waiting.append(std::move(write));
        // At most one hand-over is pending; writes asked for before it runs go with it.
        if (app && !q.handOverPosted) {
            q.handOverPosted = true;
            post = true;
        }
        if (app && !q.waitedFor) {
            q.waitedFor = true;
            qAddPostRoutine(finishWrites);
        }
    }
    if (!app)
        handOver();
    else if (post)
        QMetaObject::invokeMethod(app, &handOver, Qt::QueuedConnection);
}

}  // namespace

void setValue(const QString& key, const QVariant& value) {
    ask([key, value] { QSettings().setValue(key, value); });
}

void remove(const QString& key) {
    ask([key] { QSettings().remove(key); });
}

void waitForDone() {
    handOver();
    writeQueue().pool.waitForDone();
}

}  // namespace kelmora::SettingsWriter
