#pragma once
// The engine renders one job at a time. A second job asked for while one runs is turned away
// ("busy", 429), and a running job can be cancelled from another request (499). Route groups
// that render (images, later video and audio tools) share this one slot through EngineContext.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>

namespace standin {

class JobSlot {
public:
    // Holds the slot for its lifetime; `acquired()` is false when another job had it.
    class Lease {
    public:
        explicit Lease(JobSlot& slot);
        ~Lease();
        Lease(const Lease&) = delete;
        Lease& operator=(const Lease&) = delete;
        bool acquired() const { return m_acquired; }

    private:
        JobSlot& m_slot;
        bool m_acquired = false;
    };

    // A job that runs beside the slot's without holding it (a local video clip): a cancel that
    // finds no job holding the slot reaches every such job under way, and none started later.
    class Watch {
    public:
        explicit Watch(JobSlot& slot);
        ~Watch();
        Watch(const Watch&) = delete;
        Watch& operator=(const Watch&) = delete;
        bool cancelled() const;
        // Spends `duration`, waking early on cancel. False when the job was cancelled.
        bool work(std::chrono::milliseconds duration);

    private:
        JobSlot& m_slot;
        unsigned long long m_from = 0;
    };

    bool busy() const;
    // The jobs watched beside the slot right now.
    int besideCount() const;

    // Asks the running job to stop (when none holds the slot, the jobs watched beside it); false
    // when nothing runs. A cancel never reaches a job that starts later.
    bool cancel();
    // Asks only the jobs watched beside the slot to stop (the video studio's cancel), leaving the
    // job that holds it; false when none runs.
    bool cancelBeside();

    // Spends `duration` on the job holding the slot, waking early on cancel. False when the job
    // was cancelled (before or during the wait).
    bool work(std::chrono::milliseconds duration);
    bool cancelled() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_busy = false;
    bool m_cancelled = false;
    // Jobs under way beside the slot, and the cancels that reached them so far.
    int m_watches = 0;
    unsigned long long m_sideCancels = 0;
};

}  // namespace standin
