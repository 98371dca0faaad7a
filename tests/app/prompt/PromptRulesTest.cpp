// The prompt bar's rules: the token estimate, favourites, adding a style, the status slot and
// the blank tests.
#include <gtest/gtest.h>

#include "app/generate/PromptRules.h"
#include "tests/app/generate/PrintQt.h"

using namespace kelmora;

namespace {

TEST(PromptRules, TokenEstimateSplitsAtSpacesCommasAndLineFeedsOnly) {
    const struct {
        QString prompt;
        int tokens;
    } cases[] = {
        {u"a red fox, at dawn"_qs, 5},
        {u"a,,b"_qs, 2},
        {u""_qs, 0},
        {u"   "_qs, 0},
        {u" , ,\n,"_qs, 0},
        {u"fox\nat dawn"_qs, 3},
        // CR LF is one character, and no separator: the words around it stay one piece.
        {u"fox\r\nat"_qs, 1},
        {u"fox \r\n at"_qs, 3},
        // Tabs and other white space are not separators.
        {u"fox\tat\u00A0dawn"_qs, 1},
        {u"  leading and trailing  "_qs, 3},
        // A space carrying a combining mark is another character, no separator.
        {u"a \u0301b"_qs, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PromptRules::tokenEstimate(c.prompt), c.tokens) << c.prompt.toStdString();
    EXPECT_EQ(PromptRules::tokenText(u"a red fox"_qs), u"~3 token"_qs);
}

TEST(PromptRules, BlankTestsDifferOnLineEnds) {
    EXPECT_TRUE(PromptRules::isBlankAfterSpaces(u" \t "_qs));
    EXPECT_FALSE(PromptRules::isBlankAfterSpaces(u" \n "_qs));
    EXPECT_TRUE(PromptRules::isBlank(u" \n\t\r "_qs));
    EXPECT_FALSE(PromptRules::isBlank(u" x "_qs));
}

TEST(PromptRules, TheErrorLineKeepsShortErrorsAndFoldsAWholeErrorPage) {
    const QString page =
        u"Provider error (502): <html>\r\n<head><title>502 Bad Gateway</title>"
        u"</head>\r\n<body>\r\n<center><h1>502 Bad Gateway</h1></center>\r\n"_qs +
        QString(400, u'x');
    const QString longLine = QString(300, u'a');
    const struct {
        const char* name;
        QString error;
        QString shown;
    } cases[] = {
        {"short", u"Network error: Connection refused."_qs,
         u"Network error: Connection refused."_qs},
        {"at the limit", QString(PromptRules::errorLineMax, u'e'),
         QString(PromptRules::errorLineMax, u'e')},
        {"short with line breaks", u"Engine error:\n  out of memory"_qs,
         u"Engine error: out of memory"_qs},
        {"long line", longLine, longLine.left(PromptRules::errorLineMax - 1) + u"…"_qs},
    };
    for (const auto& c : cases) EXPECT_EQ(PromptRules::errorLineText(c.error), c.shown) << c.name;
    const QString shown = PromptRules::errorLineText(page);
    EXPECT_EQ(shown.size(), PromptRules::errorLineMax);
    EXPECT_TRUE(shown.startsWith(u"Provider error (502): <html> <head><title>502 Bad Gateway"_qs));
    EXPECT_FALSE(shown.contains(u'\n'));
    EXPECT_TRUE(shown.endsWith(u"…"_qs));
}

TEST(PromptRules, FavouritesToggleAndKeepTwenty) {
    // Blank texts change nothing.
    EXPECT_FALSE(PromptRules::toggleFavorite({u"a"_qs}, u" \n "_qs));

    // Added trimmed at the front; the same text again removes it (exact, case-sensitive).
    auto list = PromptRules::toggleFavorite({u"old"_qs}, u"  new prompt \n"_qs);
    ASSERT_TRUE(list);
    EXPECT_EQ(*list, (QStringList{u"new prompt"_qs, u"old"_qs}));
    EXPECT_EQ(*PromptRules::toggleFavorite(*list, u"New prompt"_qs),
              (QStringList{u"New prompt"_qs, u"new prompt"_qs, u"old"_qs}));
    EXPECT_EQ(*PromptRules::toggleFavorite(*list, u"new prompt"_qs), QStringList{u"old"_qs});
    EXPECT_TRUE(PromptRules::isFavorite(*list, u" new prompt "_qs));

    // The 21st favourite drops the oldest, the last entry.
    QStringList twenty;
    for (int i = 0; i < 20; ++i) twenty.append(QString::number(i));
    const auto full = PromptRules::toggleFavorite(twenty, u"fresh"_qs);
    ASSERT_TRUE(full);
    ASSERT_EQ(full->size(), 20);
    EXPECT_EQ(full->first(), u"fresh"_qs);
    EXPECT_EQ(full->last(), u"18"_qs);
    // Removing one from a full list removes only that one.
    EXPECT_EQ(PromptRules::toggleFavorite(twenty, u"19"_qs)->size(), 19);
}

TEST(PromptRules, AppendPromptFragment) {
    const QString style = u"cinematic lighting, dramatic"_qs;
    const struct {
        QString prompt;
        QString result;
    } cases[] = {
        {u""_qs, style},
        {u" \n "_qs, style},
        {u"a fox "_qs, u"a fox, cinematic lighting, dramatic"_qs},
        {u"  a fox\n"_qs, u"a fox, cinematic lighting, dramatic"_qs},
        // Already there (in any letter case): unchanged, not even trimmed.
        {u"a fox, Cinematic Lighting, Dramatic "_qs, u"a fox, Cinematic Lighting, Dramatic "_qs},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PromptRules::appendPromptFragment(c.prompt, style), c.result)
            << c.prompt.toStdString();
    // Choosing the same style twice gives the same prompt as once.
    const QString once = PromptRules::appendPromptFragment(u"a fox"_qs, style);
    EXPECT_EQ(PromptRules::appendPromptFragment(once, style), once);
}

TEST(PromptRules, StatusSlotShowsReasonThenRegionThenTokens) {
    using Kind = PromptRules::StatusSlot::Kind;
    EXPECT_EQ(PromptRules::statusSlot(u"Write a prompt"_qs, true, u""_qs),
              (PromptRules::StatusSlot{Kind::reason, u"Write a prompt"_qs}));
    EXPECT_EQ(PromptRules::statusSlot(std::nullopt, true, u"a b"_qs),
              (PromptRules::StatusSlot{Kind::region, u"Region selected"_qs}));
    EXPECT_EQ(PromptRules::statusSlot(std::nullopt, false, u"a b"_qs),
              (PromptRules::StatusSlot{Kind::tokens, u"~2 token"_qs}));
}

TEST(PromptRules, FixedTexts) {
    EXPECT_EQ(QString(PromptRules::standardQualityNegative).size(), 295);
    ASSERT_EQ(PromptRules::stylePresets.size(), 8u);
    EXPECT_EQ(QString(PromptRules::stylePresets[0].label), u"Photorealistic"_qs);
    EXPECT_EQ(QString(PromptRules::stylePresets[7].fragment),
              u"digital painting, concept art, trending on artstation, intricate detail"_qs);
}

TEST(PromptRules, TakesNegativesOnlyWithAModelThatDoes) {
    EXPECT_FALSE(PromptRules::takesNegatives(std::nullopt));
    ModelInfo m;
    EXPECT_FALSE(PromptRules::takesNegatives(m));
    m.capabilities.supportsNegativePrompt = true;
    EXPECT_TRUE(PromptRules::takesNegatives(m));
}

}  // namespace
