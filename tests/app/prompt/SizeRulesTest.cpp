// The size of the next image: dimsFor, the ratio match of the menus and cards, the capsule's
// exact names, applyAspect and the tier switch, and the sliders' side.
#include <gtest/gtest.h>

#include "app/generate/GenerationState.h"
#include "app/generate/SizeRules.h"
#include "kit/ProviderRegistry.h"
#include "kit/StudioModel.h"
#include "tests/app/generate/PrintQt.h"

using namespace kelmora;
using namespace kelmora::SizeRules;

namespace {

// Builds a StudioModel whose generation service has a provider registry with no providers. That is
// enough for tests that only set and read the width and height.
std::unique_ptr<StudioModel> bareModel() {
    return std::make_unique<StudioModel>(
        GenerationService(
            std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, nullptr),
            GenerationStore(QString())),
        nullptr);
}

// Normal maps the long side to 1024, Small to 768 and Large to 1536, and the short side follows
// the ratio. Each expected short side is the exact value rounded and then lowered to a multiple of
// 16: 4:5 on Normal gives 819.2, then 819, then 816. A short side under 256 is raised to 256, and
// 0:0 gives the tier's square.
TEST(SizeRules, DimsFor) {
    const struct {
        int a, b;
        QString tier;
        QSize size;
    } cases[] = {
        // The seven ratios on Normal.
        {9, 16, u"n"_qs, {576, 1024}},
        {2, 3, u"n"_qs, {672, 1024}},  // 682.67 → 683 → 672
        {4, 5, u"n"_qs, {816, 1024}},
        {1, 1, u"n"_qs, {1024, 1024}},
        {5, 4, u"n"_qs, {1024, 816}},
        {3, 2, u"n"_qs, {1024, 672}},
        {16, 9, u"n"_qs, {1024, 576}},
        // Small and Large.
        {4, 5, u"s"_qs, {608, 768}},
        {4, 5, u"l"_qs, {1216, 1536}},
        {1, 1, u"l"_qs, {1536, 1536}},
        {16, 9, u"s"_qs, {768, 432}},
        {9, 16, u"l"_qs, {864, 1536}},
        // Pixel sizes as ratio terms.
        {1000, 700, u"l"_qs, {1536, 1072}},
        {1000, 700, u"s"_qs, {768, 528}},  // 537.6 → 538 → 528
        // The short side clamped up to 256.
        {0, 512, u"n"_qs, {256, 1024}},
        {512, 0, u"n"_qs, {1024, 256}},
        {1, 100, u"n"_qs, {256, 1024}},
        // Any other tier is Normal.
        {2, 3, u"xl"_qs, {672, 1024}},
        {2, 3, u""_qs, {672, 1024}},
        // No positive term: square.
        {0, 0, u"n"_qs, {1024, 1024}},
    };
    // The streamed operands name the failing ratio and tier.
    for (const auto& c : cases)
        EXPECT_EQ(dimsFor(c.a, c.b, c.tier), c.size)
            << c.a << ":" << c.b << " " << c.tier.toStdString();
}

TEST(SizeRules, MenuRatioMatchesWithinThreeHundredths) {
    const struct {
        int w, h;
        QString text;
    } cases[] = {
        {1000, 1000, u"1:1"_qs},       {832, 1216, u"2:3"_qs},   // 0.684 against 0.667
        {1000, 1200, u"1000×1200"_qs},                           // 0.833 against 0.8: 0.033 off
        {1024, 576, u"16:9"_qs},       {1024, 1000, u"1:1"_qs},  // 1.024
        {1024, 990, u"1024×990"_qs},                             // about 1.034
        {512, 0, u"512×0"_qs},                                   // a height of 0 counts as 1
    };
    for (const auto& c : cases) EXPECT_EQ(ratioText(c.w, c.h), c.text) << c.w << "x" << c.h;
    // matchingRatio returns an index into the ratio cards: 5 is the 3:2 card, sixth in the order
    // the DimsFor table lists them. 1024×990, about 1.034, is too far from every card.
    EXPECT_EQ(matchingRatio(1024, 672), std::optional<int>(5));  // 3:2 card
    EXPECT_EQ(matchingRatio(1024, 990), std::nullopt);
}

// Unlike ratioText, aspectLabel has no tolerance: 833×1216 is one pixel off the 2:3 preset and
// still reads Custom. A preset is named even when it is not exact, as 1344×768 (1.75) reads 16:9.
// Every size dimsFor gives at any tier is named by its ratio.
TEST(SizeRules, CapsuleNamesPresetsAndChosenRatiosExactly) {
    const struct {
        int w, h;
        const char* label;
    } cases[] = {
        {1024, 1024, "1:1"}, {832, 1216, "2:3"}, {1344, 768, "16:9"},  // presets
        {816, 1024, "4:5"},  {1024, 576, "16:9"}, {576, 1024, "9:16"},  // ratios at Normal
        {608, 768, "4:5"},   {1536, 864, "16:9"}, {1024, 672, "3:2"},   // Small, Large, Normal
        {833, 1216, "Custom"},                                          // exact, no tolerance
        {1000, 1200, "Custom"}, {816, 1040, "Custom"},                  // near 4:5 only
    };
    for (const auto& c : cases)
        EXPECT_EQ(aspectLabel(c.w, c.h), QString::fromUtf8(c.label)) << c.w << "x" << c.h;
    EXPECT_EQ(sizeText(1024, 576), u"1024×576"_qs);
}

// For each tier, applyAspect writes dimsFor(16, 9, tier) into the model. It locks the ratio to the
// resulting width over height, read back here from the size it set.
TEST(SizeRules, ApplyAspectSixteenNineAtEachTier) {
    const struct {
        QString tier;
        QSize size;
    } cases[] = {{u"s"_qs, {768, 432}}, {u"n"_qs, {1024, 576}}, {u"l"_qs, {1536, 864}}};
    for (const auto& c : cases) {
        auto model = bareModel();
        GenerationState generation;
        generation.setSizeTier(c.tier);
        applyAspect(*model, generation, 16, 9);
        EXPECT_EQ(QSize(model->width(), model->height()), c.size) << c.tier.toStdString();
        EXPECT_DOUBLE_EQ(generation.lockedRatio(), double(c.size.width()) / c.size.height());
    }
}

// switchTier records the new tier in every case. If the current size is within 0.03 of a card
// ratio, that ratio is re-applied at the new tier; otherwise the size's own width and height serve
// as the ratio terms. 300×2048 at Large gives a short side of 225, which is raised to 256.
TEST(SizeRules, TierSwitchReappliesTheRatioOrKeepsTheProportions) {
    const struct {
        QSize from;
        QString tier;
        QSize to;
    } cases[] = {
        {{1024, 672}, u"l"_qs, {1536, 1024}},  // 3:2 re-applied
        {{1000, 700}, u"s"_qs, {768, 528}},    // no ratio: the size's own proportions
        {{1024, 1000}, u"s"_qs, {768, 768}},   // within 0.03 of 1:1
        {{768, 432}, u"n"_qs, {1024, 576}},
        {{1024, 1024}, u"n"_qs, {1024, 1024}},  // the same tier again
        {{300, 2048}, u"l"_qs, {256, 1536}},
    };
    // Each case starts from a fresh model and state, so no tier or locked ratio carries over
    // between rows.
    for (const auto& c : cases) {
        auto model = bareModel();
        GenerationState generation;
        model->setWidth(c.from.width());
        model->setHeight(c.from.height());
        switchTier(*model, generation, c.tier);
        EXPECT_EQ(generation.sizeTier(), c.tier);
        EXPECT_EQ(QSize(model->width(), model->height()), c.to)
            << c.from.width() << "x" << c.from.height() << " → " << c.tier.toStdString();
    }
}

TEST(SizeRules, SizeMenuTitlesAndSliderSides) {
    EXPECT_EQ(sizeMenuTitle(imgRatios[0], u"n"_qs), u"576×1024  ·  9:16"_qs);
    EXPECT_EQ(sizeMenuTitle(imgRatios[3], u"l"_qs), u"1536×1536  ·  1:1"_qs);
    const struct {
        double x;
        int side;
    } cases[] = {{256, 256}, {319.9, 304}, {2048, 2048}, {100, 256}, {5000, 2048}, {1000.7, 992}};
    for (const auto& c : cases) EXPECT_EQ(sliderSide(c.x), c.side) << c.x;
}

}  // namespace
