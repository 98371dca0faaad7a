/*
 * Checks the JSON helpers: exact 64-bit integer decoding with range and type checks, decode errors
 * that name the JSON path of the fault, dates stored as UTC whole seconds ending in Z within years
 * 1 to 9999, and a parser that refuses empty input and trailing values with a named problem.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "kit/Json.h"
#include "kit/Models.h"

using namespace kelmora;

// 9007199254740993 is 2^53 + 1, which a double cannot hold, so decoding and encoding must keep
// integers exact. A value outside the int range, a fraction or a quoted number is refused rather
// than converted.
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

// The second element lacks "weight", so the error's path points at `$[1].weight`.
TEST(Json, ErrorsNameThePath) {
    try {
        json::decode<QList<LoRARef>>(json::parse(R"([{"file":"a","weight":1},{"file":"b"}])"));
        FAIL();
    } catch (const json::DecodeError& e) {
        EXPECT_EQ(e.path(), "$[1].weight");
    }
}

// An offset is converted to UTC and fractions are dropped. Unreadable text gives an invalid date
// rather than an exception.
TEST(Json, DatesAreUtcWholeSecondsWithZ) {
    const QDateTime d = json::parseDate("2025-06-01T17:03:27+03:00");
    EXPECT_EQ(json::formatDate(d), "2025-06-01T14:03:27Z");
    EXPECT_EQ(json::formatDate(json::parseDate("2025-06-01T14:03:27.250Z")),
              "2025-06-01T14:03:27Z");
    EXPECT_FALSE(json::parseDate("yesterday").isValid());
}

// The offset rows land exactly on the year limits in UTC. The .999 row shows fractions are
// truncated, not rounded, and decoding what was encoded gives `wholeSeconds` of the original.
TEST(Json, OnlyDatesThatCanBeWrittenBackAreRead) {
    // Each accepted date is written in the one stored form and reads back as the same moment.
    const std::pair<const char*, const char*> accepted[] = {
        {"0001-01-01T00:00:00Z", "0001-01-01T00:00:00Z"},
        {"9999-12-31T23:59:59Z", "9999-12-31T23:59:59Z"},
        {"9999-12-31T11:59:59-12:00", "9999-12-31T23:59:59Z"},
        {"0001-01-01T14:00:00+14:00", "0001-01-01T00:00:00Z"},
        {"2025-06-01T14:03:27.999+03:00", "2025-06-01T11:03:27Z"},
    };
    for (const auto& [text, written] : accepted) {
        const QDateTime d = json::decode<QDateTime>(QJsonValue(QString(text)));
        EXPECT_EQ(json::formatDate(d), written) << text;
        EXPECT_EQ(json::decode<QDateTime>(json::encode(d)), json::wholeSeconds(d)) << text;
    }
    // Their UTC form would need a year of five digits, or the year 0.
    for (const char* text : {"9999-12-31T23:59:59-12:00", "9999-12-31T12:00:00-12:00",
                             "0001-01-01T00:59:59+01:00", "0000-06-01T00:00:00Z"}) {
        // `parseDate` marks an unwritable date invalid, and `decode` turns the same date into a
        // `DecodeError`.
        EXPECT_FALSE(json::parseDate(text).isValid()) << text;
        EXPECT_THROW(json::decode<QDateTime>(QJsonValue(QString(text))), json::DecodeError) << text;
    }
    EXPECT_FALSE(json::isWritableDate(QDateTime()));
    EXPECT_FALSE(
        json::isWritableDate(QDateTime(QDate(10000, 1, 1), QTime(0, 0), QTimeZone::utc())));
    EXPECT_TRUE(
        json::isWritableDate(QDateTime(QDate(9999, 12, 31), QTime(23, 59), QTimeZone::utc())));
}

// Empty or whitespace-only input reports "empty file", and two values report "more than one
// value". Neither message carries a "no error" text.
TEST(Json, EmptyInputIsAnEmptyFileNotAnErrorWithoutName) {
    for (const QByteArray& bytes : {QByteArray(), QByteArray(" \n\t "), QByteArray("1, 2")}) {
        try {
            json::parse(bytes);
            ADD_FAILURE() << "parsed: " << bytes.constData();
        } catch (const json::DecodeError& e) {
            EXPECT_FALSE(QString(e.what()).contains("no error")) << e.what();
            EXPECT_EQ(e.problem(),
                      bytes == "1, 2" ? "invalid JSON: more than one value" : "empty file")
                << e.what();
        }
    }
}

// Trailing content after a complete value is refused, while a bare "null" is a valid document.
TEST(Json, ParseRejectsGarbageAndTrailingValues) {
    EXPECT_THROW(json::parse("{"), json::DecodeError);
    EXPECT_THROW(json::parse("1, 2"), json::DecodeError);
    EXPECT_THROW(json::parse("1], [2"), json::DecodeError);
    EXPECT_TRUE(json::parse("null").isNull());
}
