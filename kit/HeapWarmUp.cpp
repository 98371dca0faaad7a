#include "HeapWarmUp.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

#include <malloc.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace kelmora {
namespace {

// Below the allocator's smallest threshold for giving a block its own mapping (128 KiB), so the
// blocks come from the heap itself, one after another. Each block's header is written by the
// calling thread, so they are as large as that allows.
constexpr std::size_t kHeapWarmBlockBytes = std::size_t(120) << 10;

// The smallest page size; a larger one is written more than once, which costs nothing.
constexpr std::size_t kHeapWarmPageBytes = 4096;

std::future<void>& heapWarming() {
    static std::future<void> f;
    return f;
}

// The warming thread's id once it has lowered itself, and whether a caller of wait() wants it
// done: then it goes on at the priority it started with.
std::atomic<pid_t> warmingThread{0};
std::atomic<bool> waitedFor{false};

void atOrdinaryPriority(pid_t thread) {
    sched_param ordinary{};
    ::sched_setscheduler(thread, SCHED_OTHER, &ordinary);
}

}  // namespace

void HeapWarmUp::keepLargeBlocksApart() {
#ifdef __GLIBC__
    // A bound given once is kept: the library no longer moves it (nor the heap's trimming
    // threshold) as blocks are freed.
    mallopt(M_MMAP_THRESHOLD, int(kLargeBlockBytes));
#endif
}

void HeapWarmUp::start(std::size_t bytes) {
#ifdef __GLIBC__
    if (heapWarming().valid()) return;
    std::vector<void*> blocks;
    blocks.reserve(bytes / kHeapWarmBlockBytes);
    for (std::size_t made = 0; made + kHeapWarmBlockBytes <= bytes; made += kHeapWarmBlockBytes) {
        void* block = std::malloc(kHeapWarmBlockBytes);
        if (!block) break;
        blocks.push_back(block);
    }
    if (blocks.empty()) return;
    // The highest block, cut down to a few bytes, stays taken for good: given back, the others are
    // then free stretches inside the heap, which the allocator hands out, rather than part of the
    // heap's top, which it would return to the system. (A new small block could come from memory
    // freed earlier anywhere in the heap, so it would not reliably sit above them.)
    std::sort(blocks.begin(), blocks.end(), std::less<void*>());
    static void* const heapWarmFence = std::realloc(blocks.back(), 64);
    (void)heapWarmFence;
    blocks.pop_back();
    // The thread owns the blocks until it gives each back, so nothing else writes them meanwhile.
    // Lowest first: the allocator hands out a free stretch from its start.
    heapWarming() = std::async(std::launch::async, [blocks = std::move(blocks)] {
        // Only a core nobody else wants: the window's thread and the X server take the core the
        // moment they wake (a thread of ordinary priority, however low, keeps it for its slice, a
        // few milliseconds, on each of their round trips while the application starts). The
        // application never waits for this thread; on a busy machine the window's thread pays
        // its own first writes. A caller of wait() has it go on at ordinary priority.
        sched_param idle{};
        const pid_t self = pid_t(::syscall(SYS_gettid));
        ::sched_setscheduler(self, SCHED_IDLE, &idle);
        warmingThread = self;
        if (waitedFor) atOrdinaryPriority(self);
        for (void* block : blocks) {
            // One write a page; through a volatile pointer, as a write to memory freed next
            // would otherwise be left out by the compiler.
            auto* bytes = static_cast<volatile unsigned char*>(block);
            for (std::size_t at = 0; at < kHeapWarmBlockBytes; at += kHeapWarmPageBytes)
                bytes[at] = 0;
            bytes[kHeapWarmBlockBytes - 1] = 0;
            std::free(block);
        }
    });
#else
    (void)bytes;
#endif
}

void HeapWarmUp::wait() {
    if (!heapWarming().valid()) return;
    waitedFor = true;
    if (const pid_t thread = warmingThread;
        thread != 0 && heapWarming().wait_for(std::chrono::seconds(0)) != std::future_status::ready)
        atOrdinaryPriority(thread);
    heapWarming().wait();
}

}  // namespace kelmora
