#include <gtest/gtest.h>

#include <cstring>
#include <dlfcn.h>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kit/OnDemandLibrary.h"

using namespace kelmora;

namespace {

std::mutex openedLock;
std::vector<std::string> opened;

}  // namespace

// Every dlopen of this program that may load (not those asking only whether a library is
// there), in order, by the name it was asked for; then the real one.
extern "C" void* dlopen(const char* file, int mode) {
    using Open = void*(const char*, int);
    static Open* const real = reinterpret_cast<Open*>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && !(mode & RTLD_NOLOAD)) {
        const std::lock_guard lock(openedLock);
        opened.emplace_back(file);
    }
    return real(file, mode);
}

// zlib is on every machine Qt runs on; its zlibVersion() names the version.
using ZlibVersion = const char*();

TEST(OnDemandLibrary, AMissingLibraryOrFunctionAnswersNothing) {
    OnDemandLibrary missing(QByteArrayLiteral("libkelmora-not-there.so.7"));
    EXPECT_FALSE(missing.load());
    ZlibVersion* version = nullptr;
    EXPECT_FALSE(missing.bind(version, "zlibVersion"));
    EXPECT_EQ(version, nullptr);
    // Asked again, it stays missing (and does not crash on the failed handle).
    EXPECT_EQ(missing.function<ZlibVersion>("zlibVersion"), nullptr);

    OnDemandLibrary zlib(QByteArrayLiteral("libz.so.1"));
    ASSERT_TRUE(zlib.load());
    EXPECT_EQ(zlib.function<ZlibVersion>("kelmoraNoSuchFunction"), nullptr);
}

TEST(OnDemandLibrary, LoadsOnceAndCallsTheLibrarysFunction) {
    OnDemandLibrary zlib(QByteArrayLiteral("libz.so.1"));
    // Several threads asking at once all get the one library.
    std::vector<ZlibVersion*> found(4, nullptr);
    std::vector<std::thread> threads;
    for (size_t i = 0; i < found.size(); ++i)
        threads.emplace_back([&, i] { zlib.bind(found[i], "zlibVersion"); });
    for (auto& t : threads) t.join();
    ASSERT_NE(found[0], nullptr);
    for (ZlibVersion* f : found) EXPECT_EQ(f, found[0]);
    const char* version = found[0]();
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(version[0], '1');  // zlib 1.x
    EXPECT_GT(std::strlen(version), 2u);
}

// The loader's lock is held for the whole of a dlopen, so a library that brings others in is
// loaded one library at a time, each after the ones it needs; they are found through its run path.
TEST(OnDemandLibrary, ALibrarysDependenciesAreLoadedOneAtATimeBeforeIt) {
    OnDemandLibrary top(QByteArrayLiteral(KELMORA_TEST_CHAIN_TOP));
    {
        const std::lock_guard lock(openedLock);
        opened.clear();
    }
    ASSERT_TRUE(top.load());
    using Value = int();
    Value* value = top.function<Value>("kelmoraChainTop");
    ASSERT_NE(value, nullptr);
    EXPECT_EQ(value(), 3);

    std::vector<std::string> loads;
    {
        const std::lock_guard lock(openedLock);
        for (const std::string& file : opened)
            for (const char* part : {"chain_leaf", "chain_mid", "chain_top"})
                if (file.find(part) != std::string::npos && (loads.empty() || loads.back() != part))
                    loads.emplace_back(part);
    }
    EXPECT_EQ(loads, (std::vector<std::string>{"chain_leaf", "chain_mid", "chain_top"}));
    // Once there, each is asked for no more: loading again opens nothing.
    {
        const std::lock_guard lock(openedLock);
        opened.clear();
    }
    OnDemandLibrary again(QByteArrayLiteral(KELMORA_TEST_CHAIN_TOP));
    ASSERT_TRUE(again.load());
    const std::lock_guard lock(openedLock);
    for (const std::string& file : opened) {
        EXPECT_EQ(file.find("chain_leaf"), std::string::npos);
        EXPECT_EQ(file.find("chain_mid"), std::string::npos);
    }
}
