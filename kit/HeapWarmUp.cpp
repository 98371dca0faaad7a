#include "HeapWarmUp.h"

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <future>
#include <vector>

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

}  // namespace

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
    if (heapWarming().valid()) heapWarming().wait();
}

}  // namespace kelmora
