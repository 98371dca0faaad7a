/*
 * Tests the six built-in Blueprint recipes and PromptEnhancer. The recipe test pins each entry's
 * order and settings, that every scaffold has exactly one {subject} slot, that every negative
 * prompt ends with the shared quality suffix, and that all six recipes hash apart. applied() is
 * checked to trim the subject, to fall back to default text on blank input and to fill every slot.
 * enhance() is checked to append only the enhancer phrases not already contained in the prompt,
 * matched regardless of case, and to change nothing when run a second time.
 */
#include <gtest/gtest.h>

#include <QSet>

#include "kit/Blueprint.h"
#include "kit/PromptEnhancer.h"

using namespace kelmora;

TEST(Blueprint, SixRecipesInHomeScreenOrder) {
    const QList<Blueprint>& all = Blueprint::all();
    const struct {
        const char* id;
        const char* icon;
        int steps;
        double guidance;
        int width, height;
    } rows[] = {
        {"cinematic-portrait", "person.fill", 28, 4.0, 832, 1216},
        {"product-shot", "shippingbox.fill", 30, 4.5, 1024, 1024},
        {"photoreal-landscape", "mountain.2.fill", 26, 3.5, 1216, 832},
        {"concept-art", "paintbrush.pointed.fill", 28, 5.0, 1216, 832},
        {"anime-scene", "sparkles", 26, 5.0, 832, 1216},
        {"logo-icon", "app.gift.fill", 24, 4.5, 1024, 1024},
    };
    // Order is checked by index, so adding or moving a recipe breaks this test.
    ASSERT_EQ(all.size(), 6);
    for (int i = 0; i < 6; ++i) {
        const Blueprint& b = all[i];
        SCOPED_TRACE(rows[i].id);
        EXPECT_EQ(b.id, rows[i].id);
        EXPECT_EQ(b.icon, rows[i].icon);
        EXPECT_EQ(b.steps, rows[i].steps);
        EXPECT_EQ(b.guidance, rows[i].guidance);
        EXPECT_EQ(b.width, rows[i].width);
        EXPECT_EQ(b.height, rows[i].height);
        // Each scaffold has one slot, although applied() fills any number, as the end of the next
        // test shows.
        EXPECT_EQ(b.promptScaffold.count("{subject}"), 1);
        EXPECT_TRUE(b.negativePrompt.endsWith(Blueprint::qualityNegative));
    }
    EXPECT_EQ(all[5].negativePrompt,
              QStringLiteral("photo, photorealistic, 3d, noisy, cluttered, ") +
                  Blueprint::qualityNegative);
    // The shared suffix's length is pinned at 94 characters, so any edit to it shows up here.
    EXPECT_EQ(Blueprint::qualityNegative.size(), 94);
    EXPECT_EQ(all[0].name, "Cinematic Portrait");
    EXPECT_EQ(all[2].subtitle, "Golden-hour, ultra detailed");
    // Six distinct hashes over six recipes means qHash tells every recipe apart.
    QSet<size_t> hashes;
    for (const Blueprint& b : all) hashes.insert(qHash(b));
    EXPECT_EQ(hashes.size(), 6);
}

TEST(Blueprint, AppliedFillsTheTrimmedSubject) {
    const Blueprint product = Blueprint::all().at(1);
    const QString head = "a professional product photo of ";
    const QString rest =
        ", studio lighting, clean seamless background, sharp focus, commercial "
        "photography, high detail";
    // Input that is only whitespace, a no-break space included, counts as blank and becomes the
    // default text. A subject that contains the slot marker is inserted once and not expanded
    // again.
    const std::vector<std::pair<QString, QString>> rows = {
        {"   ", "your subject"},
        {"", "your subject"},
        {"\n\t\u00a0\r\n", "your subject"},
        {"  a red sneaker \n", "a red sneaker"},
        {"a {subject} mug", "a {subject} mug"},  // the subject is inserted as it stands
    };
    for (const auto& [subject, slot] : rows)
        EXPECT_EQ(product.applied(subject), head + slot + rest) << subject.toStdString();

    Blueprint twice = product;
    twice.promptScaffold = "{subject} and {subject}";
    // Every slot receives the trimmed subject.
    EXPECT_EQ(twice.applied(" cat "), "cat and cat");
}

TEST(PromptEnhancer, EnhanceRows) {
    const QString all =
        "highly detailed, sharp focus, professional photography, dramatic "
        "cinematic lighting, intricate details, rich colors, high quality, 8k";
    // The input is trimmed and one trailing comma is dropped before ", " joins the missing
    // phrases; a space before that comma stays. A phrase counts as present when it appears
    // anywhere in the text, so "8kb" holds "8k", but "details" alone holds neither longer phrase.
    const std::vector<std::pair<QString, QString>> rows = {
        {" \n\t\r\n ", ""},
        {"", ""},
        {"a cat", "a cat, " + all},
        {"  a cat\n", "a cat, " + all},
        {"a cat,", "a cat, " + all},
        {"a cat ,  ", "a cat , " + all},
        {"  " + all.toUpper() + " ", all.toUpper()},
        {"A cat, 8K, Sharp Focus",
         "A cat, 8K, Sharp Focus, highly detailed, professional photography, dramatic cinematic "
         "lighting, intricate details, rich colors, high quality"},
        // "details" alone holds neither "highly detailed" nor "intricate details".
        {"details",
         "details, highly detailed, sharp focus, professional photography, dramatic cinematic "
         "lighting, intricate details, rich colors, high quality, 8k"},
        // "high quality" hides inside "ultra high quality"; "8k" inside "8kb".
        {"ultra high quality 8kb, highly detailed, sharp focus, professional photography, "
         "dramatic cinematic lighting, intricate details, rich colors",
         "ultra high quality 8kb, highly detailed, sharp focus, professional photography, "
         "dramatic cinematic lighting, intricate details, rich colors"},
    };
    for (const auto& [in, out] : rows)
        EXPECT_EQ(PromptEnhancer::enhance(in), out) << in.toStdString();
    // Eight phrases, the same eight listed in the all string above.
    EXPECT_EQ(PromptEnhancer::enhancers.size(), 8);
    // Enhancing twice adds nothing more.
    EXPECT_EQ(PromptEnhancer::enhance(PromptEnhancer::enhance("a cat")),
              PromptEnhancer::enhance("a cat"));
}
