/*
 * One mutex guards the slot's flags and counters, and one condition variable wakes waiting jobs
 * when a cancel arrives. A Lease takes the slot and resets its cancel flag. A Watch notes the
 * side-cancel count when it starts and counts as cancelled once that count moves.
 */
#include "core/JobSlot.h"

namespace standin {

JobSlot::Lease::Lease(JobSlot& slot) : m_slot(slot) {
    std::lock_guard lock(slot.m_mutex);
    if (slot.m_busy) return;
    slot.m_busy = true;
    slot.m_cancelled = false;
    m_acquired = true;
}

// A lease that never acquired the slot must leave it alone, or it would free another job's slot.
JobSlot::Lease::~Lease() {
    if (!m_acquired) return;
    std::lock_guard lock(m_slot.m_mutex);
    m_slot.m_busy = false;
    m_slot.m_cancelled = false;
}

JobSlot::Watch::Watch(JobSlot& slot) : m_slot(slot) {
    std::lock_guard lock(slot.m_mutex);
    ++slot.m_watches;
    // If the count is 3 here, a later cancel makes it 4 and this watch sees it; a watch started
    // after that notes 4 and is not reached.
    m_from = slot.m_sideCancels;
}

JobSlot::Watch::~Watch() {
    std::lock_guard lock(m_slot.m_mutex);
    --m_slot.m_watches;
}

bool JobSlot::Watch::cancelled() const {
    std::lock_guard lock(m_slot.m_mutex);
    return m_slot.m_sideCancels != m_from;
}

bool JobSlot::Watch::work(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_slot.m_mutex);
    m_slot.m_wake.wait_for(lock, duration, [this] { return m_slot.m_sideCancels != m_from; });
    return m_slot.m_sideCancels == m_from;
}

bool JobSlot::busy() const {
    std::lock_guard lock(m_mutex);
    return m_busy;
}

int JobSlot::besideCount() const {
    std::lock_guard lock(m_mutex);
    return m_watches;
}

bool JobSlot::cancel() {
    {
        std::lock_guard lock(m_mutex);
        // The job holding the slot takes the cancel; watched jobs get it only when the slot is
        // free.
        if (m_busy)
            m_cancelled = true;
        else if (m_watches > 0)
            ++m_sideCancels;
        else
            return false;
    }
    m_wake.notify_all();
    return true;
}

bool JobSlot::cancelBeside() {
    {
        std::lock_guard lock(m_mutex);
        if (m_watches == 0) return false;
        ++m_sideCancels;
    }
    m_wake.notify_all();
    return true;
}

bool JobSlot::work(std::chrono::milliseconds duration) {
    std::unique_lock lock(m_mutex);
    // The predicate catches a cancel set before the wait began, so the job stops at once.
    m_wake.wait_for(lock, duration, [this] { return m_cancelled; });
    return !m_cancelled;
}

bool JobSlot::cancelled() const {
    std::lock_guard lock(m_mutex);
    return m_cancelled;
}

}  // namespace standin
