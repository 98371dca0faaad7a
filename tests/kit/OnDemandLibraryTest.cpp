#include <gtest/gtest.h>

#include <cstring>
#include <thread>
#include <vector>

#include "kit/OnDemandLibrary.h"

using namespace kelmora;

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
