// The search fold every search field of the studio matches by: letter case ignored, the Turkish
// dotted capital and dotless small i matched with their plain i, and nothing else loosened.
#include <gtest/gtest.h>

#include "kit/TextSearch.h"

using namespace kelmora;

TEST(TextSearch, MatchesTurkishCapitalsAndSmallLettersAlike) {
    const struct {
        const char* query;
        const char* text;
        bool match;
    } rows[] = {
        // Lower-casing "İ" leaves a combining dot after the "i": it must not split the word.
        {"istanbul", "İstanbul şehri gece", true},
        {"İSTANBUL", "İstanbul şehri gece", true},
        {"ISTANBUL", "İstanbul şehri gece", true},
        {"İstanbul", "a night in istanbul", true},
        {"stanbul şeh", "İstanbul şehri gece", true},
        // The dotless "ı" reads as "i", in the text and in the query.
        {"ISPARTA", "ısparta gülleri", true},
        {"ısparta", "ISPARTA", true},
        {"ışık", "IŞIK VE GÖLGE", true},
        {"IŞIK", "ışık ve gölge", true},
        {"işik", "IŞIK", true},
        // Plain letter case, as before.
        {"CAT", "a tomcat asleep", true},
        {"Cat", "A CAT IN THE RAIN", true},
        {"flux.1", "FLUX.1 schnell", true},
        // Still one piece of the text, and accents still count.
        {"zebra", "İstanbul şehri gece", false},
        {"istanbul gece", "İstanbul şehri gece", false},
        {"sehri", "İstanbul şehri gece", false},
        {"cafe", "Café au lait", false},
        {"İzmir", "istanbul", false},
        // An empty query is held by every text.
        {"", "anything", true},
    };
    for (const auto& row : rows)
        EXPECT_EQ(text::searchMatches(QString::fromUtf8(row.query), QString::fromUtf8(row.text)),
                  row.match)
            << row.query << " in " << row.text;
}

TEST(TextSearch, FoldLowerCasesAndMakesBothTurkishIsPlain) {
    EXPECT_EQ(text::searchFold(QString::fromUtf8("İSTANBUL")), QStringLiteral("istanbul"));
    EXPECT_EQ(text::searchFold(QString::fromUtf8("IŞIK")), QString::fromUtf8("işik"));
    EXPECT_EQ(text::searchFold(QString::fromUtf8("ıi")), QStringLiteral("ii"));
    // Other letters keep their accents and their length.
    EXPECT_EQ(text::searchFold(QString::fromUtf8("ÇÖĞÜŞ Café")), QString::fromUtf8("çöğüş café"));
}
