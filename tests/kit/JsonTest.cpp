#include <gtest/gtest.h>

#include "kit/Json.h"
#include "kit/Models.h"

using namespace kelmora;

TEST(Json, IntegersAreToldFromFractionsAndStayExact) {
    const QJsonValue big = json::parse("9007199254740993");
    EXPECT_EQ(json::decode<qint64>(big), 9007199254740993LL);
    EXPECT_EQ(json::decode<qint64>(json::parse("-9223372036854775808")),
              std::numeric_limits<qint64>::min());
    EXPECT_THROW(json::decode<qint64>(json::parse("1.5")), json::DecodeError);
    EXPECT_THROW(json::decode<int>(json::parse("4294967296")), json::DecodeError);
    EXPECT_THROW(json::decode<int>(json::parse("\"3\"")), json::DecodeError);
    // A real accepts integers.
    EXPECT_DOUBLE_EQ(json::decode<double>(json::parse("3")), 3.0);
    EXPECT_EQ(json::compactBytes(json::encode(qint64(9007199254740993LL))), "9007199254740993");
}

TEST(Json, ErrorsNameThePath) {
    try {
        json::decode<QList<LoRARef>>(json::parse(R"([{"file":"a","weight":1},{"file":"b"}])"));
        FAIL();
    } catch (const json::DecodeError& e) {
        EXPECT_EQ(e.path(), "$[1].weight");
    }
}

TEST(Json, DatesAreUtcWholeSecondsWithZ) {
    const QDateTime d = json::parseDate("2025-06-01T17:03:27+03:00");
    EXPECT_EQ(json::formatDate(d), "2025-06-01T14:03:27Z");
    EXPECT_EQ(json::formatDate(json::parseDate("2025-06-01T14:03:27.250Z")), "2025-06-01T14:03:27Z");
    EXPECT_FALSE(json::parseDate("yesterday").isValid());
}

TEST(Json, ParseRejectsGarbageAndTrailingValues) {
    EXPECT_THROW(json::parse("{"), json::DecodeError);
    EXPECT_THROW(json::parse("1, 2"), json::DecodeError);
    EXPECT_THROW(json::parse("1], [2"), json::DecodeError);
    EXPECT_TRUE(json::parse("null").isNull());
}
