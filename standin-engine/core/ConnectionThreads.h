#pragma once
// The threads that serve the engine's connections. cpp-httplib gives each connection one task
// that lives as long as the connection: it waits there for the next request of a kept-alive
// connection and may hold a generation open for minutes. A fixed pool therefore stops answering
// as soon as it is filled with idle connections; this one starts another thread whenever every
// thread is taken, up to `maxThreads`, and lets threads that found no work for a while go.

#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

namespace standin {

class ConnectionThreads : public httplib::TaskQueue {
public:
    struct Limits {
        // Threads kept waiting for work even when idle.
        std::size_t keptThreads = 8;
        // Beyond this many threads, connections wait for one to come free.
        std::size_t maxThreads = 1024;
        // An idle thread above `keptThreads` ends after this long without work.
        std::chrono::milliseconds idleLifetime = std::chrono::seconds(30);
    };

    ConnectionThreads();
    explicit ConnectionThreads(Limits limits);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> task) override;
    // When the task running on the calling thread was given to the pool (now, outside a task).
    static std::chrono::steady_clock::time_point currentTaskQueuedAt();
    // Runs the tasks already given, then ends every thread. Enqueue nothing afterwards.
    void shutdown() override;

private:
    void startThread();  // with m_mutex held
    void work();
    void joinEnded();  // with m_mutex held

    Limits m_limits;
    std::mutex m_mutex;
    std::condition_variable m_wake;
    struct Task {
        std::function<void()> run;
        std::chrono::steady_clock::time_point queuedAt;
    };
    std::deque<Task> m_tasks;
    std::map<std::thread::id, std::thread> m_threads;
    std::vector<std::thread::id> m_ended;
    std::size_t m_idle = 0;
    bool m_stopping = false;
};

}  // namespace standin
