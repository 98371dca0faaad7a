#pragma once
// The first write to a page of fresh memory costs the thread that makes it a page fault, about
// 10 µs on a virtual machine. A window's first frame allocates several megabytes on the
// window's thread (widgets, layouts, text, pictures), nearly all of it new heap. HeapWarmUp sets
// that memory aside first thing in main(), has a thread of its own write every page of it, and
// gives it back to the heap as it goes, so the window's thread finds it already written.
//
//     int main(int argc, char** argv) {
//         HeapWarmUp::start();
//         QApplication qt(argc, argv);
//         ...
//
// Nothing changes but who pays for the first writes: the memory is ordinary free heap once given
// back. Only the C library's own allocator is warmed (elsewhere start() does nothing).

#include <cstddef>

namespace kelmora {

class HeapWarmUp {
public:
    // Sets `bytes` of the calling thread's heap aside and starts writing it on a thread of its
    // own. Call it once, on the thread that is to use the memory; later calls do nothing.
    static void start(std::size_t bytes = kStartBytes);

    // Waits until every page has been written and given back (at once when none was started).
    static void wait();

    // About what the studio's window allocates on its thread up to its first settled screen.
    static constexpr std::size_t kStartBytes = std::size_t(8) << 20;

    // From now on, a block of kLargeBlockBytes or more (a big project's history, read into a
    // list of records, or a copy of it) gets a mapping of its own, given back to the system when
    // it is freed; smaller ones (a 1024² picture, a 1080p video frame) come from the heap and
    // are reused, their pages already written. Left to itself, the C library raises that bound to the size of each large block
    // freed (up to 32 MiB), so a freed history list would stay in the heap, resident, for good.
    // Call it once as the application starts; elsewhere than glibc it does nothing.
    static void keepLargeBlocksApart();
    static constexpr std::size_t kLargeBlockBytes = std::size_t(9) << 20;
};

}  // namespace kelmora
