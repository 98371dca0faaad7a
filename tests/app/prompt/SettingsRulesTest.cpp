// Which sections the settings panel shows for a model and a tab, and the texts that depend on
// the model.
#include <gtest/gtest.h>

#include "app/generate/SettingsRules.h"
#include "tests/app/generate/PrintQt.h"

using namespace kelmora;
using namespace kelmora::SettingsRules;
using S = SettingsSection;

namespace {

// Builds a bare ModelInfo with only the id, the kind and the two capability flags set. Both flags
// default to true, so a case passes false only for the capability it means to take away, as
// z-image-turbo loses guidance and gemini loses both.
ModelInfo model(const QString& id, ModelKind kind, bool guidance = true, bool seed = true) {
    ModelInfo m;
    m.id = id;
    m.kind = kind;
    m.capabilities.supportsGuidance = guidance;
    m.capabilities.supportsSeed = seed;
    return m;
}

// Each case fixes the exact order of the sections, not only which ones appear. A local model on
// Basic shows six sections; Advanced puts lora before steps and numberOfImages and guidance after
// it. A cloud model drops sampler, inputImage and lora but keeps the seed section even with
// supportsSeed false. The nullopt row with an unknown id gets the cloud-like list without
// guidance.
TEST(SettingsRules, SectionVisibility) {
    const ModelInfo local = model(u"schnell"_qs, ModelKind::local);
    const ModelInfo checkpoint = model(u"flux_2_klein_4b_q6p.ckpt"_qs, ModelKind::local);
    const ModelInfo noGuidance = model(u"z-image-turbo"_qs, ModelKind::local, false);
    const ModelInfo cloud = model(u"gemini"_qs, ModelKind::cloud, false, false);
    const ModelInfo cloudGuided = model(u"flux-2-pro"_qs, ModelKind::cloud, true);
    // selected is what facts receives as the model and may be empty. id is passed separately so a
    // missing model still carries the chosen id.
    const struct {
        std::optional<ModelInfo> selected;
        QString id;
        SettingsTab tab;
        QList<S> sections;
    } cases[] = {
        {local,
         local.id,
         SettingsTab::basic,
         {S::model, S::imageSize, S::sampler, S::seed, S::inputImage, S::steps}},
        {local,
         local.id,
         SettingsTab::advanced,
         {S::model, S::imageSize, S::sampler, S::seed, S::inputImage, S::lora, S::steps,
          S::numberOfImages, S::guidance}},
        // A checkpoint takes no sampler choice.
        {checkpoint,
         checkpoint.id,
         SettingsTab::basic,
         {S::model, S::imageSize, S::seed, S::inputImage, S::steps}},
        {noGuidance,
         noGuidance.id,
         SettingsTab::all,
         {S::model, S::imageSize, S::sampler, S::seed, S::inputImage, S::lora, S::steps,
          S::numberOfImages}},
        {cloud, cloud.id, SettingsTab::basic, {S::model, S::imageSize, S::seed, S::steps}},
        {cloud,
         cloud.id,
         SettingsTab::all,
         {S::model, S::imageSize, S::seed, S::steps, S::numberOfImages}},
        {cloudGuided,
         cloudGuided.id,
         SettingsTab::all,
         {S::model, S::imageSize, S::seed, S::steps, S::numberOfImages, S::guidance}},
        // An id no model has: shown, not refused.
        {std::nullopt,
         u"gone.ckpt"_qs,
         SettingsTab::all,
         {S::model, S::imageSize, S::seed, S::steps, S::numberOfImages}},
    };
    for (const auto& c : cases) {
        const ModelFacts f = facts(c.selected, c.id);
        // The trace names the id and the tab's integer value, so a failing row of the table can be
        // told apart.
        SCOPED_TRACE(c.id.toStdString() + " tab " + std::to_string(int(c.tab)));
        EXPECT_EQ(visibleSections(f, c.tab), c.sections);
    }
    // Advanced and All always agree.
    for (const auto& c : cases) {
        // Reruns the same cases to check that Advanced and All give equal lists for each fact set,
        // including rows whose table entry only names Basic.
        const ModelFacts f = facts(c.selected, c.id);
        EXPECT_EQ(visibleSections(f, SettingsTab::advanced), visibleSections(f, SettingsTab::all));
    }
}

TEST(SettingsRules, ModelFactsAndSampler) {
    // With no model at all, facts reports the seed as honoured but guidance as absent.
    EXPECT_TRUE(facts(std::nullopt, u""_qs).honorsSeed);
    EXPECT_FALSE(facts(std::nullopt, u""_qs).hasGuidance);
    // A cloud model built with supportsSeed false yields honorsSeed false, even though its
    // guidance flag is true.
    EXPECT_FALSE(facts(model(u"g"_qs, ModelKind::cloud, true, false), u"g"_qs).honorsSeed);
    // supportsScheduler is true here only for the local model whose id lacks the lowercase .ckpt
    // suffix. The checkpoint, the cloud model and the missing model all give false, the last even
    // with an id that passes when a model is given.
    EXPECT_TRUE(supportsScheduler(model(u"dev"_qs, ModelKind::local), u"dev"_qs));
    EXPECT_FALSE(supportsScheduler(model(u"a.ckpt"_qs, ModelKind::local), u"a.ckpt"_qs));
    // The suffix test is case-sensitive.
    EXPECT_TRUE(supportsScheduler(model(u"a.CKPT"_qs, ModelKind::local), u"a.CKPT"_qs));
    EXPECT_FALSE(supportsScheduler(model(u"x"_qs, ModelKind::cloud), u"x"_qs));
    EXPECT_FALSE(supportsScheduler(std::nullopt, u"dev"_qs));
}

// Each row checks four texts for one local model. In the mixed edit_control.ckpt row the title and
// the hint follow the edit reading, while the choose button follows the control reading, so the
// two texts rank edit and control in opposite orders. Only the plain image-to-image row has no
// hint and shows the strength control.
TEST(SettingsRules, InputImageTextsTestEditAndControlInTheirOwnOrders) {
    const struct {
        QString id;
        QString title;
        std::optional<QString> hint;
        QString choose;
        bool strength;
    } cases[] = {
        {u"flux_1_kontext_dev.ckpt"_qs, u"Image to Edit"_qs,
         u"Pick an image + write an instruction (e.g. \"make the eyes blue\"); the model edits the image."_qs,
         u"Choose image"_qs, false},
        {u"flux_1_canny_dev_q5p.ckpt"_qs, u"Structural Image (ControlNet)"_qs,
         u"The output follows this image's edges/structure; content comes from the prompt."_qs,
         u"Choose structural image"_qs, false},
        // Both an edit and a control model: titled and hinted as an edit, chosen as structure.
        {u"edit_control.ckpt"_qs, u"Image to Edit"_qs,
         u"Pick an image + write an instruction (e.g. \"make the eyes blue\"); the model edits the image."_qs,
         u"Choose structural image"_qs, false},
        {u"sd_v1.5_f16.ckpt"_qs, u"Image to Image"_qs, std::nullopt, u"Choose init image"_qs, true},
    };
    for (const auto& c : cases) {
        // Every row is a local model with both capabilities, so only the id decides which
        // input-image kind facts reports.
        const ModelFacts f = facts(model(c.id, ModelKind::local), c.id);
        SCOPED_TRACE(c.id.toStdString());
        EXPECT_EQ(sectionTitle(S::inputImage, f), c.title);
        EXPECT_EQ(inputImageHint(f), c.hint);
        EXPECT_EQ(chooseImageTitle(f), c.choose);
        EXPECT_EQ(showsStrength(f), c.strength);
    }
}

TEST(SettingsRules, ModelButtonAndPlaceholders) {
    EXPECT_EQ(modelButtonTitle(std::nullopt), u"Select model"_qs);
    // The price is ignored for a local model. A cloud model appends it after " · " unchanged, so
    // an empty price leaves the separator trailing.
    EXPECT_EQ(modelSubtitle(true, u"~$0.030"_qs), u"Local · free"_qs);
    EXPECT_EQ(modelSubtitle(false, u"~$0.030"_qs), u"Cloud · ~$0.030"_qs);
    EXPECT_EQ(modelSubtitle(false, u""_qs), u"Cloud · "_qs);
    EXPECT_EQ(seedPlaceholder(true), u"random (-1)"_qs);
    EXPECT_EQ(seedPlaceholder(false), u"This model ignores seed"_qs);
    // Zero stands for unset: shownSteps and shownGuidance put 9 and 3.5 in its place and pass any
    // other value through.
    EXPECT_EQ(shownSteps(0), 9);
    EXPECT_EQ(shownSteps(30), 30);
    EXPECT_DOUBLE_EQ(shownGuidance(0), 3.5);
    EXPECT_DOUBLE_EQ(shownGuidance(7.5), 7.5);
    // guidanceText gives 7.5 with one digit after the point, while twoDecimals keeps both digits
    // of 0.85.
    EXPECT_EQ(guidanceText(7.5), u"7.5"_qs);
    EXPECT_EQ(twoDecimals(0.85), u"0.85"_qs);
}

}  // namespace
