// When Generate can be pressed and what it says: readiness and its reason, the button's
// label, the speed-tier texts, and the images-per-run arrows.
#include <gtest/gtest.h>

#include "app/generate/GenerateReadiness.h"
#include "tests/app/generate/PrintQt.h"

using namespace kelmora;
using namespace kelmora::GenerateReadiness;

namespace {

// The id is built from the provider, so each provider gives a distinct cloud model.
ModelInfo cloudModel(const QString& provider) {
    ModelInfo m;
    m.id = provider + u"-model"_qs;
    m.providerID = provider;
    m.kind = ModelKind::cloud;
    return m;
}

ModelInfo localModel() {
    ModelInfo m;
    m.id = u"schnell"_qs;
    m.providerID = u"local"_qs;
    m.kind = ModelKind::local;
    return m;
}

// The key counts as missing only for a cloud model without a key; a local model, or no model at
// all (nullopt), never does.
TEST(GenerateReadiness, CloudKeyMissingOnlyForACloudModelWithoutKey) {
    EXPECT_TRUE(cloudKeyMissing(cloudModel(u"google"_qs), false));
    EXPECT_FALSE(cloudKeyMissing(cloudModel(u"google"_qs), true));
    EXPECT_FALSE(cloudKeyMissing(localModel(), false));
    EXPECT_FALSE(cloudKeyMissing(std::nullopt, false));
}

TEST(GenerateReadiness, DisabledAndReasonFollowTheirOrder) {
    const QString blank = u" \n\t "_qs;
    const QString prompt = u"a fox"_qs;
    // Each row gives the inputs and both expected answers; "blank" holds only a space, a line
    // break and a tab, so it counts as no prompt.
    const struct {
        bool generating, inpainting;
        QString prompt;
        bool keyMissing;
        bool disabled;
        std::optional<QString> reason;
    } cases[] = {
        {false, false, prompt, false, false, std::nullopt},
        // A running generation: off, and no reason even with an empty prompt or missing key.
        {true, false, blank, true, true, std::nullopt},
        // A running region edit: off; the prompt and key still give their reasons.
        {false, true, prompt, false, true, std::nullopt},
        {false, true, blank, false, true, u"Write a prompt"_qs},
        // The prompt comes before the key.
        {false, false, blank, true, true, u"Write a prompt"_qs},
        {false, false, prompt, true, true, u"google key required (🔑)"_qs},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.prompt.toStdString() + (c.generating ? " generating" : "") +
                     (c.inpainting ? " inpainting" : "") + (c.keyMissing ? " no key" : ""));
        EXPECT_EQ(generateDisabled(c.generating, c.inpainting, c.prompt, c.keyMissing), c.disabled);
        // disabledReason takes no inpainting flag, so a region edit disables the button while the
        // prompt and the key still decide the reason; the provider name goes into the key message.
        EXPECT_EQ(disabledReason(c.generating, c.prompt, c.keyMissing, u"google"_qs), c.reason);
    }
    // With no reason the tooltip names the shortcut; otherwise it is the reason itself.
    EXPECT_EQ(generateTooltip(std::nullopt), u"Generate (Ctrl+Return)"_qs);
    EXPECT_EQ(generateTooltip(u"Write a prompt"_qs), u"Write a prompt"_qs);
}

TEST(GenerateReadiness, LabelTable) {
    const struct {
        bool busy, region, edit;
        GenerateLabel label;
    } cases[] = {
        {true, true, true, {u"hourglass"_qs, u"Generating"_qs, true}},
        {false, true, true, {u"lasso.and.sparkles"_qs, u"Generate Region"_qs, false}},
        {false, true, false, {u"lasso.and.sparkles"_qs, u"Generate Region"_qs, false}},
        {false, false, true, {u"sparkles"_qs, u"Edit"_qs, false}},
        {false, false, false, {u"sparkles"_qs, u"Generate"_qs, false}},
    };
    // Busy wins over region and edit, and region wins over edit; the third member of the label is
    // true only in the busy row.
    for (const auto& c : cases) EXPECT_EQ(generateLabel(c.busy, c.region, c.edit), c.label);
}

TEST(GenerateReadiness, SpeedTierTexts) {
    // When the first argument is false the not-SDXL text comes back whatever tier is passed.
    EXPECT_EQ(fastTooltip(false, u"turbo"_qs),
              u"Fast mode only accelerates SDXL-family models — the current model isn't one."_qs);
    EXPECT_EQ(fastTooltip(true, u"off"_qs),
              u"Fast mode: distilled 8/4-step generation for SDXL models"_qs);
    EXPECT_EQ(fastTooltip(true, u"turbo"_qs), u"Fast mode ON (turbo)"_qs);
    EXPECT_EQ(fastTag(u"off"_qs), u"Fast mode"_qs);
    // The tag names the tier except for "off", which shows the plain title.
    EXPECT_EQ(fastTag(u"turbo"_qs), u"Fast: turbo"_qs);
    // The tag wears the accent whenever a tier is chosen, active or not.
    EXPECT_FALSE(fastTagAccent(u"off"_qs));
    EXPECT_TRUE(fastTagAccent(u"turbo"_qs));
    EXPECT_EQ(fastMenuItems[1].title.toString(),
              u"Fast ⚡ 8-step (~3× quicker, near-full quality)"_qs);
    EXPECT_EQ(fastNeedsSDXLExamples.toString(), u"(Juggernaut, FameGrid SDXL, Animagine…)"_qs);
    EXPECT_EQ(photorealTag(true), u"Photoreal ON"_qs);
    EXPECT_EQ(photorealTooltip(false),
              u"Photoreal boost: apply the RAW-photo realism recipe to generations"_qs);
}

TEST(GenerateReadiness, BatchArrowsClampToOneToEight) {
    const struct {
        int batch, up, down;
    } cases[] = {{1, 2, 1}, {4, 5, 3}, {8, 8, 7}, {0, 1, 1}, {12, 8, 11}};
    for (const auto& c : cases) {
        EXPECT_EQ(batchUp(c.batch), c.up) << c.batch;
        EXPECT_EQ(batchDown(c.batch), c.down) << c.batch;
    }
}

}  // namespace
