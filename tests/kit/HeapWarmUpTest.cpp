#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "kit/HeapWarmUp.h"

using namespace kelmora;

namespace {

// Page faults this thread has taken so far (the first write to each page of fresh memory is
// one).
long threadPageFaults() {
    rusage usage{};
    getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_minflt;
}

// The process's resident memory, in bytes.
long long residentBytes() {
    long long pages = 0, resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%lld %lld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

}  // namespace

#ifdef __GLIBC__
// A large block (a big project's history list) goes back to the system as it is freed, the
// second and third time too: left to itself, the C library keeps such a block in its heap once
// one of that size has been freed, and the memory stays resident.
TEST(HeapWarmUp, LargeBlocksGoBackToTheSystemEachTimeTheyAreFreed) {
    HeapWarmUp::keepLargeBlocksApart();
    constexpr std::size_t kLarge = std::size_t(24) << 20;
    static_assert(kLarge > HeapWarmUp::kLargeBlockBytes);
    const long long before = residentBytes();
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        void* block = std::malloc(kLarge);
        ASSERT_NE(block, nullptr);
        std::memset(block, round + 1, kLarge);
        EXPECT_GE(residentBytes() - before, (long long)(kLarge / 2));
        std::free(block);
        EXPECT_LT(residentBytes() - before, (long long)(std::size_t(4) << 20));
    }
}

// The memory the thread allocates next (here 4 MiB of middle-sized blocks, as a window's
// construction makes) was written by the warm-up's thread: the thread writing it takes next to
// no page faults, where fresh heap would cost one per 4 KiB page (about a thousand).
TEST(HeapWarmUp, TheHeapsNextMemoryIsWrittenAlreadyWhenTheThreadUsesIt) {
    HeapWarmUp::start(std::size_t(12) << 20);
    HeapWarmUp::wait();
    HeapWarmUp::wait();  // a second wait returns at once

    constexpr std::size_t kBlock = 2000, kBlocks = 2048;
    std::vector<std::unique_ptr<char[]>> held;
    held.reserve(kBlocks);
    const long before = threadPageFaults();
    for (std::size_t i = 0; i < kBlocks; ++i) {
        held.emplace_back(new char[kBlock]);
        std::memset(held.back().get(), int(i & 0x7f), kBlock);
    }
    const long faults = threadPageFaults() - before;
    EXPECT_LT(faults, 60) << "pages: " << kBlock * kBlocks / 4096;

    // Ordinary heap: what was written stays, and it all goes back.
    for (std::size_t i = 0; i < kBlocks; i += 97) EXPECT_EQ(held[i][kBlock - 1], char(i & 0x7f));
    held.clear();
    HeapWarmUp::start();  // only the first call sets memory aside
    HeapWarmUp::wait();
}
#endif
