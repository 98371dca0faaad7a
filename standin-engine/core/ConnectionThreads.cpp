#include "core/ConnectionThreads.h"

#include <algorithm>
#include <optional>
#include <system_error>

namespace standin {

namespace {
thread_local std::optional<std::chrono::steady_clock::time_point> t_queuedAt;
}  // namespace

std::chrono::steady_clock::time_point ConnectionThreads::currentTaskQueuedAt() {
    return t_queuedAt.value_or(std::chrono::steady_clock::now());
}

ConnectionThreads::ConnectionThreads() : ConnectionThreads(Limits{}) {}

ConnectionThreads::ConnectionThreads(Limits limits) : m_limits(limits) {
    m_limits.maxThreads = std::max<std::size_t>(1, m_limits.maxThreads);
}

ConnectionThreads::~ConnectionThreads() {
    shutdown();
}

void ConnectionThreads::enqueue(std::function<void()> task) {
    std::lock_guard lock(m_mutex);
    joinEnded();
    m_tasks.push_back({std::move(task), std::chrono::steady_clock::now()});
    // Every waiting thread is already promised to an earlier task: this one needs a new thread.
    if (m_tasks.size() > m_idle && m_threads.size() < m_limits.maxThreads) startThread();
    m_wake.notify_one();
}

void ConnectionThreads::shutdown() {
    std::map<std::thread::id, std::thread> threads;
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
        threads.swap(m_threads);
        m_ended.clear();
    }
    m_wake.notify_all();
    for (auto& [id, thread] : threads) thread.join();
}

void ConnectionThreads::startThread() {
    try {
        std::thread thread(&ConnectionThreads::work, this);
        const auto id = thread.get_id();
        m_threads.emplace(id, std::move(thread));
    } catch (const std::system_error&) {
        // Out of threads: the task waits for one of the running threads instead.
    }
}

void ConnectionThreads::work() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        if (!m_tasks.empty()) {
            Task task = std::move(m_tasks.front());
            m_tasks.pop_front();
            lock.unlock();
            t_queuedAt = task.queuedAt;
            task.run();
            task.run = nullptr;  // whatever the task holds is released outside the lock
            t_queuedAt.reset();
            lock.lock();
            continue;
        }
        if (m_stopping) break;
        ++m_idle;
        const bool woken = m_wake.wait_for(lock, m_limits.idleLifetime,
                                           [this] { return m_stopping || !m_tasks.empty(); });
        --m_idle;
        const std::size_t alive = m_threads.size() - m_ended.size();
        if (!woken && alive > m_limits.keptThreads) break;
    }
    // Joined by the next enqueue (or by shutdown, which owns every thread by then).
    if (!m_stopping) m_ended.push_back(std::this_thread::get_id());
}

void ConnectionThreads::joinEnded() {
    for (const auto& id : m_ended) {
        auto it = m_threads.find(id);
        if (it == m_threads.end()) continue;
        // The thread has left its loop and touches nothing of ours any more; joining waits
        // only for it to return.
        it->second.join();
        m_threads.erase(it);
    }
    m_ended.clear();
}

}  // namespace standin
