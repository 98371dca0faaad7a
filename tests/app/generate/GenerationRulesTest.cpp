// The shared rules of the generation workflow: model kinds, speed tier, region-edit mode and
// model, recent prompts, the LoRA family warning, and the run information's texts.
#include <gtest/gtest.h>

#include "PrintQt.h"

#include "ManualClock.h"
#include "app/generate/GenInfo.h"
#include "app/generate/GenerationRules.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/ProviderRegistry.h"
#include "kit/StudioModel.h"

using namespace kelmora;
namespace R = kelmora::GenerationRules;

namespace {

// Builds an engine checkpoint row. An empty label falls back to the name, so `ckpt("a.ckpt")` has
// label "a.ckpt", and only rows given a label, like "RealVisXL 4", can be told apart by it. Rows
// count as downloaded unless `false` is passed.
DTModel ckpt(const QString& name, bool downloaded = true, const QString& label = {}) {
    DTModel m;
    m.ckpt = name;
    m.label = label.isEmpty() ? name : label;
    m.downloaded = downloaded;
    return m;
}

// The provider is "local" only for `ModelKind::local` and "openai" for any other kind. The display
// name is "Shown " plus the id, so the rows test can tell whether the Model row shows the display
// name or the raw id. `guidance` sets `supportsGuidance`, which decides whether a Guidance row
// appears.
ModelInfo modelInfo(const QString& id, ModelKind kind, bool guidance = true) {
    ModelInfo m;
    m.id = id;
    m.displayName = QStringLiteral("Shown ") + id;
    m.providerID = kind == ModelKind::local ? "local" : "openai";
    m.kind = kind;
    m.capabilities.supportsGuidance = guidance;
    return m;
}

}  // namespace

// The three predicates are checked on every id independently. The table pins down case
// sensitivity: "dev" allows a LoRA but "Dev" does not, and a bare "ControlNet" is not a control
// model. Suffixed names like "schnell-pro" match nothing, and the empty id is false for all three.
TEST(GenerationRules, ModelKindsByTheirIds) {
    struct Case {
        const char* id;
        bool control, edit, lora;
    };
    const Case cases[] = {
        {"flux_1_canny_q8p.ckpt", true, false, true},
        {"sd_depth.safetensors", true, false, false},
        {"ControlNet", false, false, false},  // the test keeps the case as written
        {"flux_1_kontext_dev.ckpt", false, true, true},
        {"qwen_image_edit.ckpt", false, true, true},
        {"instruct_pix2pix", false, true, false},
        {"schnell", false, false, true},
        {"dev", false, false, true},
        {"Dev", false, false, false},
        {"schnell-pro", false, false, false},
        {"z-image-turbo", false, false, false},
        {"", false, false, false},
    };
    // Each expectation streams the id, so a failing row names itself.
    for (const Case& c : cases) {
        EXPECT_EQ(R::isControlModel(c.id), c.control) << c.id;
        EXPECT_EQ(R::isEditModel(c.id), c.edit) << c.id;
        EXPECT_EQ(R::supportsLora(c.id), c.lora) << c.id;
    }
}

// The selected id is looked up among these rows by exact name. The SDXL verdict then comes from
// that row's name or its label; whether the row is downloaded plays no part.
TEST(GenerationRules, SDXLIsReadFromTheSelectedCheckpointsNameAndLabel) {
    const QList<DTModel> rows = {ckpt("juggernautXL_v9.safetensors"),
                                 ckpt("my_model.ckpt", true, "RealVisXL 4"),
                                 ckpt("flux_1_schnell_q8p.ckpt"), ckpt("PONY_diffusion.ckpt"),
                                 ckpt("sd_xl_base.ckpt", false)};
    struct Case {
        const char* selected;
        bool sdxl;
    };
    // "my_model.ckpt" is SDXL only through its label. "juggernautxl_v9.safetensors" differs from a
    // row only in case, so no row is found and the answer is false, as for "sdxl", which has no
    // row at all.
    const Case cases[] = {
        {"juggernautXL_v9.safetensors", true},
        {"my_model.ckpt", true},  // "realvis" in the label
        {"flux_1_schnell_q8p.ckpt", false},
        {"PONY_diffusion.ckpt", true},
        {"sd_xl_base.ckpt", true},               // the row counts whether downloaded or not
        {"juggernautxl_v9.safetensors", false},  // the id must match exactly
        {"sdxl", false},                         // no row at all
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::selectedIsSDXL(rows, c.selected), c.sdxl) << c.selected;
}

TEST(GenerationRules, TheSpeedTierAppliesOnlyWhenInstalledAndTheModelIsSDXL) {
    // "fast" is marked installed (first field true) and "turbo" is not, which is what the "not
    // installed" case below relies on.
    FastTiers tiers;
    tiers.insert("fast", FastTier{true, 380, "fast_lora.safetensors", 8, 2.0, 1.0});
    tiers.insert("turbo", FastTier{false, 390, "turbo_lora.safetensors", 4, 1.0, 1.0});
    struct Case {
        const char* mode;
        bool sdxl;
        std::optional<QString> file;
    };
    // A tier comes back only when the mode names a key in the map, that tier is installed, and the
    // model is SDXL. "off", an unknown name, an uninstalled tier or a non-SDXL model each give
    // nothing.
    const Case cases[] = {
        {"off", true, {}},   {"fast", true, QStringLiteral("fast_lora.safetensors")},
        {"fast", false, {}}, {"turbo", true, {}},  // not installed
        {"ultra", true, {}},                       // no such tier
    };
    for (const Case& c : cases) {
        const auto tier = R::activeFastTier(c.mode, tiers, c.sdxl);
        // The tier is reduced to its file name, so the comparison is between an optional file and
        // the expected optional file.
        EXPECT_EQ(tier ? std::optional(tier->file) : std::nullopt, c.file) << c.mode << c.sdxl;
    }
    // Without a first argument the icon follows the mode: "off" gives "bolt" and a named mode
    // gives "bolt.fill". With a name present, the dotted download arrow wins even when the mode is
    // "off".
    EXPECT_EQ(R::fastIconName(std::nullopt, "off"), "bolt");
    EXPECT_EQ(R::fastIconName(std::nullopt, "turbo"), "bolt.fill");
    EXPECT_EQ(R::fastIconName(QStringLiteral("fast"), "off"), "arrow.down.circle.dotted");
}

// The order of preference traced by the cases: the selected row, then a FameGrid row, then the
// first row left. Control models and undownloaded rows are never chosen, even when selected, and
// when no row is left the result is `nullopt`.
TEST(GenerationRules, RegionModelChoice) {
    struct Case {
        const char* name;
        QList<DTModel> rows;
        const char* selected;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"empty list", {}, "x.ckpt", {}},
        {"famegrid beats the first when nothing selected matches",
         {ckpt("sd_v1.5_f16.ckpt"), ckpt("FameGrid_XL.safetensors")},
         "gpt-image-1",
         QStringLiteral("FameGrid_XL.safetensors")},
        {"the selected one beats famegrid",
         {ckpt("sd_v1.5_f16.ckpt"), ckpt("FameGrid_XL.safetensors")},
         "sd_v1.5_f16.ckpt",
         QStringLiteral("sd_v1.5_f16.ckpt")},
        {"else the first",
         {ckpt("sd_v1.5_f16.ckpt"), ckpt("flux_1_schnell_q8p.ckpt")},
         "none",
         QStringLiteral("sd_v1.5_f16.ckpt")},
        {"only control models",
         {ckpt("flux_CANNY.ckpt"), ckpt("sd_ControlNet.ckpt"), ckpt("Depth_anything.ckpt")},
         "flux_CANNY.ckpt",
         {}},
        {"a selected control model is passed over",
         {ckpt("sd_depth.ckpt"), ckpt("sdxl_base.ckpt")},
         "sd_depth.ckpt",
         QStringLiteral("sdxl_base.ckpt")},
        {"not downloaded never, even when selected",
         {ckpt("famegrid_a.ckpt", false), ckpt("sdxl_base.ckpt"), ckpt("mine.ckpt", false)},
         "mine.ckpt",
         QStringLiteral("sdxl_base.ckpt")},
        {"nothing downloaded", {ckpt("a.ckpt", false)}, "a.ckpt", {}},
    };
    // Each case is labelled by its name, so a failure says which preference broke.
    for (const Case& c : cases)
        EXPECT_EQ(R::inpaintModel(c.rows, c.selected), c.expected) << c.name;
}

// All three conditions are required: a region, the second flag true, and a local model. Removing
// any one of them, including having no model at all, turns region mode off.
TEST(GenerationRules, RegionModeNeedsARegionAFeaturedImageAndALocalModel) {
    const QRectF region(1, 2, 30, 40);
    const auto local = modelInfo("flux_2_klein_4b_q6p.ckpt", ModelKind::local);
    const auto cloud = modelInfo("gpt-image-1", ModelKind::cloud);
    EXPECT_TRUE(R::isInpaintMode(region, true, local));
    EXPECT_FALSE(R::isInpaintMode(std::nullopt, true, local));
    EXPECT_FALSE(R::isInpaintMode(region, false, local));
    EXPECT_FALSE(R::isInpaintMode(region, true, cloud));
    EXPECT_FALSE(R::isInpaintMode(region, true, std::nullopt));
}

// A prompt is trimmed before it is stored, and a blank one yields `nullopt`, meaning nothing to
// record. An equal entry moves to the front, but the match is case-sensitive, so "Cat" joins "cat"
// rather than replacing it. Inner newlines are kept.
TEST(GenerationRules, RecentPromptsAreTrimmedDeduplicatedAndCappedAtTwelve) {
    const QStringList start = {"b", "cat", "a"};
    EXPECT_EQ(R::recordRecentPrompt(start, "  cat \n"), (QStringList{"cat", "b", "a"}));
    EXPECT_EQ(R::recordRecentPrompt(start, "Cat"), (QStringList{"Cat", "b", "cat", "a"}));
    EXPECT_EQ(R::recordRecentPrompt(start, "   "), std::nullopt);
    EXPECT_EQ(R::recordRecentPrompt(start, "\n\t"), std::nullopt);
    EXPECT_EQ(R::recordRecentPrompt({}, "one line\nand another"),
              (QStringList{"one line\nand another"}));

    // The list is built as p12 down to p1, so p1 is last. Recording "p13" drops p1 and leaves p2
    // last, with twelve entries in all.
    QStringList twelve;
    for (int i = 12; i >= 1; --i) twelve.append(QStringLiteral("p%1").arg(i));
    const auto thirteen = R::recordRecentPrompt(twelve, "p13");
    ASSERT_TRUE(thirteen);
    EXPECT_EQ(thirteen->size(), 12);
    EXPECT_EQ(thirteen->first(), "p13");
    EXPECT_EQ(thirteen->last(), "p2");
    // A prompt already in the list moves up without pushing anything out.
    EXPECT_EQ(R::recordRecentPrompt(twelve, "p1")->size(), 12);
    EXPECT_EQ(R::recordRecentPrompt(twelve, "p1")->last(), "p2");
}

// The message repeats the LoRA family as given and names a family derived from the checkpoint. A
// cloud id gets no family and no warning, and a missing LoRA family gives no warning either.
TEST(GenerationRules, LoraFamilyWarning) {
    EXPECT_EQ(R::loraMismatch(QStringLiteral("SDXL"), "flux_1_schnell_q8p.ckpt"),
              "This LoRA is for SDXL; the selected model is FLUX.1");
    // Family names are compared case-sensitively: "sdxl" against an SDXL checkpoint still warns,
    // while "SDXL" on the next line does not.
    EXPECT_EQ(R::loraMismatch(QStringLiteral("sdxl"), "sd_xl_base_1.0.ckpt"),
              "This LoRA is for sdxl; the selected model is SDXL");
    EXPECT_EQ(R::loraMismatch(QStringLiteral("SDXL"), "sd_xl_base_1.0.ckpt"), std::nullopt);
    EXPECT_EQ(R::loraMismatch(std::nullopt, "flux_1_schnell_q8p.ckpt"), std::nullopt);
    EXPECT_EQ(R::loraMismatch(QStringLiteral("SDXL"), "gpt-image-1"), std::nullopt);
    // The engine's FLUX models by their bare names.
    for (const char* flux : {"schnell", "dev"}) {
        EXPECT_EQ(R::loraMismatch(QStringLiteral("SDXL"), flux),
                  "This LoRA is for SDXL; the selected model is FLUX.1")
            << flux;
        EXPECT_EQ(R::loraMismatch(QStringLiteral("FLUX.1"), flux), std::nullopt) << flux;
    }
}

// Fractions are cut off rather than rounded: 0.99 gives 00:00 and 75.9 gives 01:15. Minutes never
// roll into hours, so 6000 s gives 100:00. Negative values and NaN both give 00:00.
TEST(GenInfo, FmtTime) {
    struct Case {
        double seconds;
        const char* text;
    };
    const Case cases[] = {{0, "00:00"},       {0.99, "00:00"}, {75.9, "01:15"},
                          {3599.99, "59:59"}, {3600, "60:00"}, {6000, "100:00"},
                          {-5, "00:00"},      {-0.5, "00:00"}, {std::nan(""), "00:00"},
                          {59, "00:59"},      {60, "01:00"}};
    for (const Case& c : cases) EXPECT_EQ(GenInfo::fmtTime(c.seconds), c.text) << c.seconds;
}

namespace {

// The studio model here has an empty provider registry, an in-memory key store and a manual clock,
// so job ages are exact whole seconds.
struct InfoTest : ::testing::Test {
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    StudioModel model{GenerationService(std::make_shared<ProviderRegistry>(
                                            QList<std::shared_ptr<ImageProvider>>{}, keys),
                                        GenerationStore(QString())),
                      keys, clock};

    // Two local engine models are offered, one with guidance and one without; the guidance one is
    // selected.
    InfoTest() {
        model.setEngineModels({modelInfo("flux_2_klein_4b_q6p.ckpt", ModelKind::local, true),
                               modelInfo("guidanceless", ModelKind::local, false)});
        model.setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
    }
    // The job's start time is backdated by `secondsAgo` from the manual clock. The status is
    // overwritten after `start`, so a job can be made done or failed without running.
    GenJob job(const QString& label, const QString& modelID, qint64 secondsAgo,
               GenJob::Status status = GenJob::Status::running) {
        GenJob j = GenJob::start(label, modelID, clock->now().addSecs(-secondsAgo));
        j.status = status;
        return j;
    }
    // One running job a second old, no elapsed history and not in region mode, so the rows reflect
    // only the model's settings.
    QList<GenInfo::Row> rows() {
        return GenInfo::of({job("a", "m", 1)}, {}, model, false, clock->now())->rows;
    }
};

}  // namespace

// Jobs that are done or failed do not count, so `of` returns an empty optional whenever no job is
// running.
TEST_F(InfoTest, NoRunningJobMeansNoPanel) {
    EXPECT_FALSE(GenInfo::of({}, {}, model, false, clock->now()));
    EXPECT_FALSE(GenInfo::of(
        {job("a", "m", 3, GenJob::Status::done), job("b", "m", 3, GenJob::Status::failed)}, {},
        model, false, clock->now()));
}

// The queue holds "newer" before "older", and the panel follows "newer", which is 42 s old. Its
// model m2 last took 65.4 s, giving "00:42 / ~01:05". Once m2's entry is gone, only the elapsed
// time shows; m1's 9 s is not borrowed.
TEST_F(InfoTest, TheClockFollowsTheNewestRunningJobAndItsModelsLastTime) {
    const QList<GenJob> queue = {job("done", "m1", 1, GenJob::Status::done), job("newer", "m2", 42),
                                 job("older", "m1", 300)};
    ElapsedByModel last{{"m2", 65.4}, {"m1", 9}};
    auto info = GenInfo::of(queue, last, model, false, clock->now());
    ASSERT_TRUE(info);
    EXPECT_EQ(info->job.label, "newer");
    EXPECT_EQ(info->clock, "00:42 / ~01:05");
    last.remove("m2");
    EXPECT_EQ(GenInfo::of(queue, last, model, false, clock->now())->clock, "00:42");
}

TEST_F(InfoTest, ModeLine) {
    const QList<GenJob> queue = {job("a", "m", 0)};
    EXPECT_EQ(GenInfo::of(queue, {}, model, false, clock->now())->mode, "Text to Image");
    // With an init image set the mode becomes Image to Image, while the region flag on the next
    // call reports Region Edit even though the init image is still there.
    model.setInitImagePath(QStringLiteral("/tmp/init.png"));
    EXPECT_EQ(GenInfo::of(queue, {}, model, false, clock->now())->mode, "Image to Image");
    EXPECT_EQ(GenInfo::of(queue, {}, model, true, clock->now())->mode, "Region Edit");
}

TEST_F(InfoTest, RowsShowTheCurrentSettingsWithTheirPlaceholders) {
    using Rows = QList<GenInfo::Row>;
    // Zero steps, zero guidance and an empty seed stand for "unset": the rows show the
    // placeholders 9, 3.5 and "random" instead. Size is written with a multiplication sign.
    model.setSteps(0);
    model.setGuidance(0);
    model.setSeedText(QString());
    model.setWidth(1024);
    model.setHeight(768);
    EXPECT_EQ(rows(), (Rows{{"Model", "Shown flux_2_klein_4b_q6p.ckpt"},
                            {"Steps", "9"},
                            {"Guidance", "3.5"},
                            {"Size", "1024×768"},
                            {"Seed", "random"}}));

    model.setSteps(30);
    model.setGuidance(4.44);
    model.setSeedText(QStringLiteral("-7"));
    EXPECT_EQ(rows().at(1).value, "30");
    // Guidance is shown to one decimal, so 4.44 becomes "4.4".
    EXPECT_EQ(rows().at(2).value, "4.4");  // one decimal
    EXPECT_EQ(rows().at(4).value, "-7");

    // A model without guidance support drops the Guidance row, so Size moves up to index 2.
    model.setSelectedModelID("guidanceless");
    EXPECT_EQ(rows().size(), 4);
    EXPECT_EQ(rows().at(1).label, "Steps");
    EXPECT_EQ(rows().at(2).label, "Size");

    // An id with no matching engine model is shown raw in the Model row, and the Guidance row is
    // left out.
    model.setSelectedModelID("no-such-model");
    EXPECT_EQ(rows().at(0).value, "no-such-model");
    EXPECT_EQ(rows().size(), 4);  // no selected model: no guidance row
}
