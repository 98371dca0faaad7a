#include <gtest/gtest.h>

#include "kit/SemVer.h"

using namespace kelmora;

TEST(SemVer, Ordering) {
    const struct {
        const char* a;
        const char* b;
        bool newer;
    } rows[] = {
        {"1.10", "1.9", true},
        {"1.9", "1.10", false},
        {"1.2", "1.2.0", false},
        {"1.2.0", "1.2", false},
        {"2", "1.9.9", true},
        {"1.3-beta", "1.0", false},  // 3-beta counts as 0
        {"1.3-beta", "1.0.1", false},
        {"1.0.1", "1.3-beta", true},
        {"1..2", "1.1", true},  // empty pieces are dropped
        {".1", "0.9", true},
        {"1. 2 ", "1.1", true},
        {"1.\t2", "1.1", true},
        {"1.2\n", "1.1", false},  // a line end is not trimmed: the piece is 0
        {"1.+3", "1.2", true},
        {"1.-1", "1", false},
        {"1.-1", "1.-2", true},
        {"v2", "1", false},
        {"", "", false},
        {"", "0.0", false},
        {"0.0.1", "", true},
        {"1.99999999999999999999", "1.1", false},  // beyond 64 bits: not a number
        {"1.9223372036854775807", "1.9223372036854775806", true},
        {"1.-9223372036854775808", "1.-9223372036854775807", false},
        {"1.-9223372036854775807", "1.-9223372036854775808", true},
        {"1.\u0661", "1.0", false},  // only ASCII digits count
    };
    for (const auto& r : rows)
        EXPECT_EQ(SemVer::isNewer(QString::fromUtf8(r.a), QString::fromUtf8(r.b)), r.newer)
            << r.a << " vs " << r.b;
}

TEST(SemVer, DotWithCombiningMarkDoesNotSplit) {
    // ".\u0301" is one character, not a separator: "1.́2" is the single piece 0.
    EXPECT_FALSE(SemVer::isNewer(QStringLiteral("1.\u03012"), QStringLiteral("1")));
    EXPECT_TRUE(SemVer::isNewer(QStringLiteral("1.2"), QStringLiteral("1.\u03012")));
}
