// The model naming rules: memory estimates and how they fit a machine, the first-hit order of
// the description, colour, symbol and base-family tables, the licence flag, the library filter
// and the family sections.
#include <gtest/gtest.h>

#include "Gibibytes.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/ModelBlurbs.h"
#include "app/library/ModelFit.h"
#include "app/library/ModelRules.h"

using namespace kelmora;

namespace {

// Converts a UTF-8 literal to a QString, so expected texts containing "≥", "·" and "—" can be
// written in the source exactly as they are shown.
QString u8(const char* s) {
    return QString::fromUtf8(s);
}

// Builds a DTModel with only ckpt, label and family set; label and family default to empty, so
// tests that care only about the checkpoint name pass just that.
DTModel dt(const char* ckpt, const char* label = "", const char* family = "") {
    DTModel m;
    m.ckpt = u8(ckpt);
    m.label = u8(label);
    m.family = u8(family);
    return m;
}


// Expected colours as RGB floats: kDefaultColour is what modelFamilyColor returns when no row
// matches, and familySwatch reuses kBlue, kTeal, kViolet and kAmber for its exact family names.
const QColor kDefaultColour = QColor::fromRgbF(0.55f, 0.60f, 0.95f);
const QColor kBlue = QColor::fromRgbF(0.40f, 0.62f, 0.95f);
const QColor kTeal = QColor::fromRgbF(0.46f, 0.78f, 0.74f);
const QColor kViolet = QColor::fromRgbF(0.78f, 0.52f, 0.92f);
const QColor kAmber = QColor::fromRgbF(0.95f, 0.74f, 0.36f);

}  // namespace

// ---- memory estimate ------------------------------------------------------------------------

TEST(ModelEstimate, NamesGiveEstimateTierAndLineOnA16GBMachine) {
    // One row per checkpoint name: the expected size in GB, or nullopt when the rules give none,
    // and the status line expected on a 16 GiB machine.
    struct Case {
        const char* ckpt;
        std::optional<double> estimate;
        const char* line;
    };
    // The expected sizes work out as the count times a per-precision factor: 1.3 × 1.1 = 1.43 for
    // q8p, 14 × 0.85 = 11.9 for q6p, 2 × 0.72 = 1.44 for q5p and 3 × 2 = 6.0 for bf16; the flux
    // and ltx rows add 4.5, as in 4 × 0.85 + 4.5 = 7.9 and 19 × 0.85 + 4.5 = 20.65.
    const Case cases[] = {
        // The first number followed by "b" is the count, not the version before it.
        {"wan_v2.1_1.3b_480p_q8p.ckpt", 1.43, "~1.4 GB · ≥8 GB RAM · not downloaded"},
        // Ten and more is written whole; tier 32 is more than 2 GB above 16.
        {"wan_v2.2_a14b_lne_i2v_q6p_svd.ckpt", 11.9, "~12 GB · ≥32 GB RAM — more than your 16 GB"},
        {"wan_v2.1_14b_720p_q6p_svd.ckpt", 11.9, "~12 GB · ≥32 GB RAM — more than your 16 GB"},
        {"flux_2_klein_4b_q6p.ckpt", 7.9, "~7.9 GB · ≥16 GB RAM · not downloaded"},
        {"ltx_2_19b_distilled_q6p.ckpt", 20.65, "~21 GB · ≥64 GB RAM — more than your 16 GB"},
        // "q8p" is tried before "q6p".
        {"model_2b_q6p_q8p.ckpt", 2.2, "~2.2 GB · ≥8 GB RAM · not downloaded"},
        {"model_2b_q5p.ckpt", 1.44, "~1.4 GB · ≥8 GB RAM · not downloaded"},
        // An exact 6 is tier 16, and "bf16" counts as 16-bit.
        {"model_3b_bf16.ckpt", 6.0, "~6.0 GB · ≥16 GB RAM · not downloaded"},
        // SD names without a count; letter case does not matter.
        {"SD_XL_Base_1.0_f16.ckpt", 5.5, "~5.5 GB · ≥8 GB RAM · not downloaded"},
        {"sdxl_turbo.ckpt", 3.16, "~3.2 GB · ≥8 GB RAM · not downloaded"},
        {"realistic_vision_v1.5.ckpt", 1.1, "~1.1 GB · ≥8 GB RAM · not downloaded"},
        {"sd_v2.1_768_f16.ckpt", 2.0, "~2.0 GB · ≥8 GB RAM · not downloaded"},
        // No count and not an SD name: no estimate.
        {"flux_1_canny_dev_q5p.ckpt", std::nullopt, "not downloaded"},
        {"juggernaut_xl_ragnarok_q6p_q8p.ckpt", std::nullopt, "not downloaded"},
        {"qwen_image_edit_2511_q6p.ckpt", std::nullopt, "not downloaded"},
        {"hunyuan_video_t2v_720p_q5p_svd.ckpt", std::nullopt, "not downloaded"},
        {"", std::nullopt, "not downloaded"},
    };
    // A fixed 16 GiB machine keeps the expected lines the same on whatever computer runs the test.
    const ModelFit fit(16 * GiB);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ckpt);
        const std::optional<double> e = ModelRules::estSizeGB(dt(c.ckpt));
        // ASSERT rather than EXPECT, so *e is never read when the rules gave no estimate.
        ASSERT_EQ(e.has_value(), c.estimate.has_value());
        if (e) {
            EXPECT_NEAR(*e, *c.estimate, 1e-9);
        }
        // The line joins the rounded size, the RAM tier and the download state; when the tier is
        // more than 2 GB above the machine (32 or 64 against 16), "· not downloaded" gives way to
        // "— more than your 16 GB".
        EXPECT_EQ(fit.estimateText(dt(c.ckpt)), u8(c.line));
        // A badge exists exactly when an estimate exists.
        EXPECT_EQ(fit.ramFitBadge(dt(c.ckpt)).has_value(), c.estimate.has_value());
        // A name without an estimate is never reported as too heavy, so unknown names never raise
        // the download warning.
        if (!c.estimate) {
            EXPECT_FALSE(fit.tooHeavyForMachine(dt(c.ckpt)));
        }
    }
}

// Each tier starts at its lower edge: 5.999 is still tier 8 but 6 is tier 16, 19.999 is tier 32
// but 20 is tier 64, and everything above 20, even 400, stays at 64.
TEST(ModelEstimate, TierEdgesBelongToTheNextTier) {
    const std::pair<double, int> cases[] = {{0, 8},   {5.999, 8},   {6, 16},  {10.999, 16},
                                            {11, 32}, {19.999, 32}, {20, 64}, {400, 64}};
    for (auto [estimate, tier] : cases) {
        EXPECT_EQ(ModelRules::recRAMTier(estimate), tier) << estimate;
        // recRAM is the same tier as display text, built from the number so that both functions
        // are checked against one table.
        EXPECT_EQ(ModelRules::recRAM(estimate), u"≥"_qs + QString::number(tier) + u" GB RAM"_qs);
    }
}

TEST(ModelEstimate, DecimalsRoundHalfAwayFromZeroAndIgnoreTheLocale) {
    // 1.125 × 2 = 2.25 exactly: half away from zero gives 2.3 (printf would give 2.2).
    const ModelFit fit(64 * GiB);
    // 1.125 × 2 = 2.25 GB is shown as 2.3, and since 2.25 is below 6 the tier is 8.
    EXPECT_EQ(fit.estimateText(dt("x_1.125b_f16.ckpt")),
              u"~2.3 GB · ≥8 GB RAM · not downloaded"_qs);
    // 9.5 × 1.1 + 4.5 = 14.95 (≥ 10) and 11.5 × 2 = 23: whole numbers.
    EXPECT_EQ(fit.estimateText(dt("flux_9.5b.ckpt")), u"~15 GB · ≥32 GB RAM · not downloaded"_qs);
    // 23 GB is at least 20, so it is tier 64; on this 64 GiB machine that is not more than the
    // machine, so the line ends in "not downloaded".
    EXPECT_EQ(fit.estimateText(dt("x_11.5b_f16.ckpt")), u"~23 GB · ≥64 GB RAM · not downloaded"_qs);
    // A user locale with a decimal comma does not change the text.
    const QLocale before;
    // QLocale::setDefault is process-wide; the saved locale is put back afterwards, and because
    // EXPECT does not abort, the restore runs even when the check fails.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    EXPECT_EQ(fit.estimateText(dt("wan_v2.1_1.3b_480p_q8p.ckpt")),
              u"~1.4 GB · ≥8 GB RAM · not downloaded"_qs);
    QLocale::setDefault(before);
    // wholeNumberText rounds half away from zero in both directions: 2.5 gives 3, -2.5 gives -3,
    // and 2.49 goes down to 2.
    EXPECT_EQ(ModelRules::wholeNumberText(2.5), u"3"_qs);
    EXPECT_EQ(ModelRules::wholeNumberText(-2.5), u"-3"_qs);
    EXPECT_EQ(ModelRules::wholeNumberText(2.49), u"2"_qs);
}

// ---- fit against the machine ----------------------------------------------------------------

TEST(ModelFitBadge, VerdictsAtTheMachineSizeBoundaries) {
    // One model per RAM tier, chosen from names whose estimates are checked above: 1.43 is tier 8,
    // 7.9 is tier 16, 11.9 is tier 32 and 20.65 is tier 64.
    const DTModel tier8 = dt("wan_v2.1_1.3b_480p_q8p.ckpt");
    const DTModel tier16 = dt("flux_2_klein_4b_q6p.ckpt");
    const DTModel tier32 = dt("wan_v2.1_14b_720p_q6p_svd.ckpt");
    const DTModel tier64 = dt("ltx_2_19b_distilled_q6p.ckpt");
    using Fit = RamFitBadge::Fit;
    // model refers to the locals above, which outlive the case table and the loop.
    struct Case {
        double machineGB;
        const DTModel& model;
        Fit fit;
    };
    // The verdicts follow one rule: needs when machine + 2 < tier, fits when machine ≥ tier + 2,
    // and tight otherwise; for example, 30 against 32 is tight because 32 is not above 32, 33.9 is
    // still tight, and 34 fits.
    const Case cases[] = {
        {16, tier8, Fit::fits},
        {16, tier16, Fit::tight},
        {16, tier32, Fit::needs},
        {24, tier16, Fit::fits},
        {24, tier32, Fit::needs},
        {36, tier32, Fit::fits},
        // Strict comparisons: exactly 2 GB above or below the tier is on the kinder side.
        {14, tier16, Fit::tight},
        {13.9, tier16, Fit::needs},
        {30, tier32, Fit::tight},
        {34, tier32, Fit::fits},
        {33.9, tier32, Fit::tight},
        {62, tier64, Fit::tight},
        {0, tier8, Fit::needs},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.machineGB << " GB, " << c.model.ckpt.toStdString());
        // Converts the size to bytes; the cast truncates, so 13.9 GB becomes a little under 13.9
        // and stays on the needs side of 14.
        const ModelFit fit(quint64(c.machineGB * double(GiB)));
        const std::optional<RamFitBadge> badge = fit.ramFitBadge(c.model);
        // Every model here has an estimate, so a missing badge stops the case before it is
        // dereferenced.
        ASSERT_TRUE(badge);
        EXPECT_EQ(badge->fit, c.fit);
        // The download warning and the badge never disagree.
        EXPECT_EQ(fit.tooHeavyForMachine(c.model), c.fit == Fit::needs);
    }
}

TEST(ModelFitBadge, TextsColoursAndHelp) {
    // RamFitBadge compares as a whole, so the verdict, the short text, the colour and the help
    // text must all match.
    const ModelFit fit(16 * GiB);
    EXPECT_EQ(fit.ramFitBadge(dt("wan_v2.1_14b_720p_q6p_svd.ckpt")),
              (RamFitBadge{RamFitBadge::Fit::needs, u"NEEDS ≥32 GB"_qs, DT::orange,
                           u"Recommended ~32 GB RAM; your computer has 16 GB — it may run very "
                           u"slowly or fail to load. Try a q6p/q8p variant."_qs}));
    // The tight badge uses ModelFit::yellow and repeats the tier in its text; the fits badge below
    // uses DT::green and names the recommended tier (~8) in its help.
    EXPECT_EQ(fit.ramFitBadge(dt("flux_2_klein_4b_q6p.ckpt")),
              (RamFitBadge{RamFitBadge::Fit::tight, u"TIGHT · 16 GB"_qs, ModelFit::yellow,
                           u"Recommended ~16 GB RAM; your computer has 16 GB — should run but "
                           u"leaves little headroom."_qs}));
    EXPECT_EQ(fit.ramFitBadge(dt("wan_v2.1_1.3b_480p_q8p.ckpt")),
              (RamFitBadge{RamFitBadge::Fit::fits, u"FITS"_qs, DT::green,
                           u"Comfortable on your 16 GB computer (~8 GB recommended)."_qs}));
}

TEST(ModelFitBadge, MachineSizeInTextsIsRoundedWhileVerdictsUseTheExactSize) {
    // 15.5 GB: said as 16, but 16 + 2 < 32 still compares with 15.5.
    const ModelFit fit(31 * GiB / 2);
    EXPECT_DOUBLE_EQ(fit.machineGB(), 15.5);
    // Only the text is rounded: 15.5 shows as 16, while the verdict uses 15.5 + 2 = 17.5 < 32, so
    // the estimate line still says "more than your 16 GB".
    EXPECT_EQ(fit.machineGBText(), u"16"_qs);
    EXPECT_EQ(fit.estimateText(dt("wan_v2.1_14b_720p_q6p_svd.ckpt")),
              u"~12 GB · ≥32 GB RAM — more than your 16 GB"_qs);
    // 13.9 GB against tier 16 needs more, although 14 would only be tight.
    EXPECT_EQ(
        ModelFit(quint64(13.9 * double(GiB))).ramFitBadge(dt("flux_2_klein_4b_q6p.ckpt"))->text,
        u"NEEDS ≥16 GB"_qs);
}

TEST(ModelFitBadge, ThisMachineHasMemory) {
    // 256 << 20 bytes is 256 MiB, so a zero or implausibly small memory reading fails the test.
    EXPECT_GT(ModelFit::physicalMemoryBytes(), 256ull << 20);
    // A default-constructed ModelFit measures this computer: its size is the physical memory
    // divided by GiB.
    EXPECT_DOUBLE_EQ(ModelFit().machineGB(), double(ModelFit::physicalMemoryBytes()) / GiB);
}

// ---- tables tried in order ------------------------------------------------------------------

TEST(ModelDescription, HandWrittenTextsFirstThenTheFirstMatchingRow) {
    // Lookup order: exact ids of the hand-written texts first, then the table rows in order with
    // the first substring hit winning, then the default; table matching ignores case, but the
    // hand-written ids do not.
    const std::pair<const char*, const char*> cases[] = {
        // Exact ids of the hand-written texts win over every table row.
        {"flux_2_klein_4b_q6p.ckpt", "Draw Things engine · FLUX.2 Klein 4B · fast, good text"},
        {"flux_1_canny_dev_q5p.ckpt",
         "ControlNet · follows the edges of a structural image (pick an image below)"},
        // Not exact (letter case): the table, where canny comes before dev and flux.
        {"FLUX_1_CANNY_DEV_Q5P.ckpt",
         "FLUX.1 Canny · ControlNet. Follows the edge (canny) structure of the given image."},
        {"flux_2_klein_9b_q8p.ckpt",
         "FLUX.2 Klein · 4B · Black Forest Labs. Fast and strong; good text and composition, "
         "distilled."},
        {"flux_2_dev_q8p.ckpt",
         "FLUX.2 · Black Forest Labs. High quality, excellent prompt adherence, photorealistic."},
        {"flux_1_schnell_q5p.ckpt",
         "FLUX.1 schnell · distilled, very fast (no CFG). Ideal for quick drafts."},
        {"flux_1_dev_q8p.ckpt", "FLUX.1 dev · higher quality/slower, uses guidance (CFG)."},
        // "flux_1_dev" is not in "flux_1_kontext_dev": the family row.
        {"flux_1_kontext_dev.ckpt",
         "FLUX family · strong prompt adherence, photorealistic results."},
        {"flux-pro-1.0", "FLUX family · strong prompt adherence, photorealistic results."},
        {"z_image_turbo_1.0_q6p.ckpt",
         "Z-Image Turbo · 6B · Apache-2.0 (commercial use OK). Very fast, photorealistic; ~8 "
         "steps recommended."},
        {"Z-Image-Base",
         "Z-Image Turbo · 6B · Apache-2.0. Very fast, photorealistic; ~8 steps "
         "recommended."},
        {"qwen_image_edit_2511_q6p.ckpt",
         "Qwen-Image · Alibaba. Strong text rendering and multilingual support."},
        {"qwen_2_vl", "Qwen-Image · Alibaba. Strong text and multilingual."},
        // "sd_xl" before "fooocus_inpaint" and "inpaint".
        {"sd_xl_fooocus_inpaint_2.5.ckpt",
         "SDXL · ~2.6B. Versatile, broad LoRA/ControlNet ecosystem; 1024² ideal."},
        {"fooocus_inpaint_v26.ckpt", "Fooocus Inpaint · SDXL-based inpaint."},
        {"sd_v2.1_768_f16.ckpt", "Stable Diffusion 2.x · 768² ideal."},
        {"sd_v1.5_inpainting_f16.ckpt",
         "Stable Diffusion 1.5 · lightweight, widest community/LoRA support; 512² ideal."},
        {"ltx_2_19b_distilled_q6p.ckpt", "LTX · video generation (Lightricks). .mov/.mp4 output."},
        {"seedvr2_7b_q6p.ckpt", "SeedVR2 · image/video upscaling."},
        {"animagine_xl_3.1.ckpt", "Community model focused on anime/illustration."},
        {"realistic_inpaint.ckpt", "Inpaint · for filling/regenerating a region."},
        {"sd3_medium.ckpt", "Stable Diffusion 3 · improved text and composition."},
        // Nothing matches; "DEV" is not the hand-written "dev".
        {"wan_v2.1_1.3b_480p_q8p.ckpt",
         "Local generation model. Used for generation once downloaded and selected."},
        {"DEV", "Local generation model. Used for generation once downloaded and selected."},
        {"dev", "FLUX.1 dev · higher quality/slower · uses guidance"},
    };
    for (auto [id, text] : cases) EXPECT_EQ(ModelRules::modelDescription(u8(id)), u8(text)) << id;
    // An id that matches nothing gives exactly defaultModelDescription, so the fallback text is
    // checked through its own accessor.
    EXPECT_EQ(ModelRules::modelDescription(u"x"_qs), ModelRules::defaultModelDescription());
}

TEST(ModelFamilyColor, FirstMatchingRowDecides) {
    // Row order is visible here: z-image or zimage give the accent first, qwen comes before sdxl
    // (so qwen_sdxl_mix is violet), sd names give amber, flux_2 and FLUX.2 give blue, and other
    // flux, canny and depth names give teal; "flux-2-pro", with hyphens, misses the blue row.
    const std::pair<const char*, QColor> cases[] = {
        {"z-image-turbo", DT::accent},
        {"ZIMAGE_base", DT::accent},
        // Only "z-image" and "zimage" name the accent; "z_image" falls through.
        {"z_image_turbo_1.0_q6p.ckpt", kDefaultColour},
        {"qwen_image_edit_2511_q6p.ckpt", kViolet},
        {"qwen_sdxl_mix", kViolet},
        {"sdxl_dev_mix", kAmber},
        {"sd_v1.5_f16.ckpt", kAmber},
        {"flux_2_klein_4b_q6p.ckpt", kBlue},
        {"FLUX.2-dev", kBlue},
        {"flux_1_canny_dev_q5p.ckpt", kTeal},
        {"flux-2-pro", kTeal},
        {"my_depth_model", kTeal},
        {"wan_v2.1_1.3b_480p_q8p.ckpt", kDefaultColour},
        {"gpt-image-1.5-high", kDefaultColour},
    };
    // QColor equality compares both spec and components, so the expected colours must be built
    // with fromRgbF exactly as in the table.
    for (const auto& [id, colour] : cases)
        EXPECT_EQ(ModelRules::modelFamilyColor(u8(id)), colour) << id;
}

TEST(ModelFamilyIcon, FirstMatchingRowDecides) {
    // Edit names come first (depth_Edit_mix takes the wand, not the control symbol), then canny
    // and ControlNet; next, names ending in a lowercase ".ckpt" or named like z-image, schnell or
    // SDXL get cube.fill, and all others, including the empty string, get cloud.fill.
    const std::pair<const char*, const char*> cases[] = {
        {"qwen_image_edit_2511_q6p.ckpt", "wand.and.stars"},
        {"depth_Edit_mix", "wand.and.stars"},
        {"flux_1_canny_dev_q5p.ckpt", "scribble.variable"},
        {"ControlNet-Union", "scribble.variable"},
        {"wan_v2.1_1.3b_480p_q8p.ckpt", "cube.fill"},
        // The suffix is tested as written: upper case is not a checkpoint name.
        {"WAN.CKPT", "cloud.fill"},
        {"z-image-turbo", "cube.fill"},
        {"schnell", "cube.fill"},
        {"SDXL-lightning", "cube.fill"},
        {"gpt-image-1.5-high", "cloud.fill"},
        {"flux-2-pro", "cloud.fill"},
        {"", "cloud.fill"},
    };
    for (auto [id, icon] : cases) {
        const QString symbol = ModelRules::modelFamilyIcon(u8(id));
        EXPECT_EQ(symbol, u8(icon)) << id;
        // Each returned symbol must be present in Icons, so a table row that names an unknown
        // symbol fails here.
        EXPECT_TRUE(Icons::contains(symbol)) << icon;
    }
}

TEST(ModelBaseFamily, FirstMatchingRowDecides) {
    // FLUX.2 forms come before plain flux, flux before sdxl (so flux_sdxl_mix is FLUX.1), and sdxl
    // before qwen; realistic_vision maps to SD 1.5, and names matched by no row give nullopt.
    const std::pair<const char*, std::optional<QString>> cases[] = {
        {"flux_2_klein_4b_q6p.ckpt", u"FLUX.2"_qs},
        {"FLUX.2-dev", u"FLUX.2"_qs},
        {"flux_1_canny_dev_q5p.ckpt", u"FLUX.1"_qs},
        {"flux_sdxl_mix", u"FLUX.1"_qs},
        {"sd_xl_base_1.0.ckpt", u"SDXL"_qs},
        {"dreamshaper_sdxl_qwen", u"SDXL"_qs},
        {"z_image_turbo_1.0_q6p.ckpt", u"Z-Image"_qs},
        {"Z-Image-Turbo", u"Z-Image"_qs},
        {"qwen_image_edit_2511_q6p.ckpt", u"Qwen"_qs},
        {"sd_v2.1_768_f16.ckpt", u"SD 2.x"_qs},
        {"sd_v1.5_f16.ckpt", u"SD 1.5"_qs},
        {"realistic_vision_v1.5.ckpt", u"SD 1.5"_qs},
        {"ltx_2_19b_distilled_q6p.ckpt", std::nullopt},
        {"juggernaut_xl_ragnarok_q6p_q8p.ckpt", std::nullopt},
    };
    for (const auto& [ckpt, family] : cases)
        EXPECT_EQ(ModelRules::baseFamily(u8(ckpt)), family) << ckpt;
}

TEST(ModelLicence, NonCommercialNames) {
    // FLUX.1 dev and its tool variants, FLUX.2 Klein 9B and Hunyuan are flagged; schnell and Klein
    // 4B are not.
    const std::pair<const char*, bool> cases[] = {
        {"flux_1_dev_q8p.ckpt", true},
        {"flux_1_canny_dev_q5p.ckpt", true},
        {"FLUX_1_Depth.ckpt", true},
        {"flux_1_kontext_q8p.ckpt", true},
        {"flux_1_fill_q8p.ckpt", true},
        {"flux_1_redux.ckpt", true},
        {"flux_2_klein_9b_q8p.ckpt", true},
        {"hunyuan_video_t2v_720p_q5p_svd.ckpt", true},
        {"flux_1_schnell_q5p.ckpt", false},
        {"flux_2_klein_4b_q6p.ckpt", false},
        // The FLUX.1 tool words count only in a FLUX name.
        {"sd_v1.5_canny_dev.ckpt", false},
        {"fluxdev", false},
        {"z_image_turbo_1.0_q6p.ckpt", false},
    };
    for (auto [ckpt, flag] : cases) EXPECT_EQ(ModelRules::isNonCommercial(u8(ckpt)), flag) << ckpt;
}

// ---- categories, filter and families ---------------------------------------------------------

TEST(ModelCategories, ChipsInOrderWithKnownSymbols) {
    // The list holds one row per chip, in chip order, and each row pairs a name with a symbol and
    // its match keys.
    const QList<ModelCategory>& rows = ModelRules::modelCategories();
    const QStringList names = {
        u"All"_qs,     u"Photorealistic"_qs, u"Anime/Cartoon"_qs, u"Fast"_qs, u"Video"_qs,
        u"Editing"_qs, u"Inpaint"_qs,        u"ControlNet"_qs,    u"SDXL"_qs, u"FLUX"_qs};
    const QStringList icons = {
        u"square.grid.2x2"_qs, u"camera"_qs, u"paintbrush"_qs, u"bolt"_qs, u"film"_qs,
        u"wand.and.stars"_qs,  u"lasso"_qs,  u"scope"_qs,      u"cube"_qs, u"cube.transparent"_qs};
    // ASSERT first, so indexing names and icons below cannot run past their end.
    ASSERT_EQ(rows.size(), names.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(rows[i].name, names[i]);
        EXPECT_EQ(rows[i].icon, icons[i]);
        EXPECT_TRUE(Icons::contains(rows[i].icon)) << rows[i].icon.toStdString();
        // Every key must already be lowercase, which the case-insensitive category matches in the
        // fixture tests depend on.
        for (const QString& key : rows[i].keys) EXPECT_EQ(key, key.toLower());
    }
    // The All chip has no keys, and with no keys it filters nothing.
    EXPECT_TRUE(rows[0].keys.isEmpty());
    // "_xl_" and "xl_" are why juggernaut_xl_ragnarok counts as SDXL in the fixture tests below.
    EXPECT_EQ(rows[8].keys, (QStringList{u"sdxl"_qs, u"sd_xl"_qs, u"_xl_"_qs, u"xl_"_qs}));
    // The key counts pin the two largest lists, so a row that is added or dropped shows up here.
    EXPECT_EQ(rows[2].keys.size(), 17);
    EXPECT_EQ(rows[1].keys.size(), 11);
}

namespace {

// Eight models in seven families, two of them marked NSFW, shared by the filter and family tests.
struct LibraryFixture : ::testing::Test {
    QList<DTModel> models = {
        dt("juggernaut_xl_ragnarok_q6p_q8p.ckpt", "Juggernaut XL", "Community"),
        dt("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo", "Z-Image"),
        dt("wan_v2.1_1.3b_480p_q8p.ckpt", "Wan 2.1 1.3B", "Official"),
        dt("wan_v2.2_animate_14b_q6p.ckpt", "Wan Move", "Official"),
        dt("private_mix_q8p.ckpt", "Soft Portraits", "Imported"),
        dt("flux_1_canny_dev_q5p.ckpt", "FLUX.1 Canny", "FLUX.1"),
        dt("qwen_image_edit_2511_q6p.ckpt", "Qwen Edit", "Qwen"),
        dt("counter_q8p.ckpt", "Counterfeit Anime", "Civitai"),
    };
    QSet<QString> nsfw = {u"private_mix_q8p.ckpt"_qs, u"counter_q8p.ckpt"_qs};
    // A PrivateLock takes a locked flag and the set of marked checkpoints: open is unlocked and
    // closed is locked, over the same set.
    PrivateLock open{false, nsfw};
    PrivateLock closed{true, nsfw};

    // Runs filteredModels with the search text and the category and returns the kept checkpoints,
    // so the tests check their order as well as which ones remain.
    QStringList shown(const char* search, const char* category, const PrivateLock& lock) {
        QStringList ckpts;
        for (const DTModel& m :
             ModelRules::filteredModels(models, {u8(search), u8(category)}, lock))
            ckpts.append(m.ckpt);
        return ckpts;
    }
    // The full list in input order, which is the expected result whenever nothing is filtered.
    QStringList all() {
        QStringList ckpts;
        for (const DTModel& m : models) ckpts.append(m.ckpt);
        return ckpts;
    }
};

}  // namespace

TEST_F(LibraryFixture, ClosedLockHidesMarkedModelsAndTheCount) {
    EXPECT_EQ(shown("", "All", open), all());
    QStringList visible = all();
    visible.removeAll(u"private_mix_q8p.ckpt"_qs);
    visible.removeAll(u"counter_q8p.ckpt"_qs);
    // A closed lock removes only the two marked models, and the rest keep their order.
    EXPECT_EQ(shown("", "All", closed), visible);
    // Hidden models are hidden from every category and search too.
    EXPECT_EQ(shown("soft", "All", closed), QStringList());
    EXPECT_EQ(shown("soft", "All", open), QStringList{u"private_mix_q8p.ckpt"_qs});
    // The visible count ignores search and category and depends only on the lock: 8, or 8 − 2 = 6
    // when it is closed.
    EXPECT_EQ(ModelRules::visibleModelCount(models, open), 8);
    EXPECT_EQ(ModelRules::visibleModelCount(models, closed), 6);
    // A closed lock with nothing marked hides nothing.
    EXPECT_EQ(shown("", "All", PrivateLock{true, {}}), all());
}

TEST_F(LibraryFixture, CategoriesMatchNameOrLabel) {
    // "juggernaut" and "_xl_" in the name, "flux" in name and label.
    EXPECT_EQ(shown("", "Photorealistic", open),
              (QStringList{u"juggernaut_xl_ragnarok_q6p_q8p.ckpt"_qs,
                           u"z_image_turbo_1.0_q6p.ckpt"_qs, u"flux_1_canny_dev_q5p.ckpt"_qs}));
    // Only the juggernaut model counts as SDXL in this set, through "_xl_" in its name.
    EXPECT_EQ(shown("", "SDXL", open), QStringList{u"juggernaut_xl_ragnarok_q6p_q8p.ckpt"_qs});
    // "anima" catches the video model with "animate"; the label alone finds "Counterfeit Anime".
    EXPECT_EQ(shown("", "Anime/Cartoon", open),
              (QStringList{u"wan_v2.2_animate_14b_q6p.ckpt"_qs, u"counter_q8p.ckpt"_qs}));
    // With the lock closed, counter_q8p is hidden even though its label matches the chip.
    EXPECT_EQ(shown("", "Anime/Cartoon", closed), QStringList{u"wan_v2.2_animate_14b_q6p.ckpt"_qs});
    EXPECT_EQ(shown("", "Editing", open), QStringList{u"qwen_image_edit_2511_q6p.ckpt"_qs});
    // In this set, each of these chips matches a single model.
    EXPECT_EQ(shown("", "Fast", open), QStringList{u"z_image_turbo_1.0_q6p.ckpt"_qs});
    // A name no chip has filters nothing; names are matched exactly.
    EXPECT_EQ(shown("", "Nope", open), all());
    // Chip names are compared exactly, so the lowercase "sdxl" is no chip and filters nothing.
    EXPECT_EQ(shown("", "sdxl", open), all());
}

TEST_F(LibraryFixture, SearchTrimsSpacesAndTabsOnlyAndLooksAtLabelNameAndFamily) {
    // "community" appears only in the juggernaut model's family field.
    const QStringList community = {u"juggernaut_xl_ragnarok_q6p_q8p.ckpt"_qs};
    EXPECT_EQ(shown("community", "All", open), community);  // the family alone
    // Leading and trailing spaces and tabs are trimmed, and letter case is ignored.
    EXPECT_EQ(shown(" \tCOMMUNITY\t  ", "All", open), community);
    // A line break is part of the search text, so it finds nothing.
    EXPECT_EQ(shown("community\n", "All", open), QStringList());
    // Matches the label "Wan 2.1 1.3B" regardless of case; the checkpoint name wan_v2.1 has no
    // space, so the match comes from the label.
    EXPECT_EQ(shown("WAN 2.1", "All", open), QStringList{u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs});
    // Search and chip must both match: only the Video model whose name contains q6p remains.
    EXPECT_EQ(shown("q6p", "Video", open), QStringList{u"wan_v2.2_animate_14b_q6p.ckpt"_qs});
    // A search made only of spaces is empty once trimmed and filters nothing.
    EXPECT_EQ(shown("   ", "All", open), all());
}

TEST_F(LibraryFixture, FamiliesFixedOrderFirstThenFirstOccurrence) {
    // Adds a second Civitai model, as a duplicate family, and a new family, Aardvark.
    models.append(dt("another_q8p.ckpt", "Another", "Civitai"));
    models.append(dt("x_q8p.ckpt", "X", "Aardvark"));
    // Families from the fixed order come first in that order; the rest follow in order of first
    // appearance (Civitai from counter_q8p, then Aardvark), each listed once and not sorted.
    EXPECT_EQ(ModelRules::modelFamilies(models),
              (QStringList{u"Imported"_qs, u"Z-Image"_qs, u"FLUX.1"_qs, u"Qwen"_qs, u"Official"_qs,
                           u"Community"_qs, u"Civitai"_qs, u"Aardvark"_qs}));
    // Worked out over all checkpoints: a family whose only model is hidden still counts.
    EXPECT_TRUE(ModelRules::modelFamilies(models).contains(u"Imported"_qs));
    // An empty model list gives no families.
    EXPECT_EQ(ModelRules::modelFamilies({}), QStringList());
    EXPECT_EQ(ModelRules::modelFamilies({dt("a.ckpt", "A", "Mine")}), QStringList{u"Mine"_qs});
}

TEST(ModelFamilySwatch, ExactNamesElseDimText) {
    // Swatches are looked up by exact family name; the lowercase "sdxl" below misses, and it falls
    // back to DT::textDim like any unknown family.
    EXPECT_EQ(ModelRules::familySwatch(u"FLUX.2"_qs), kBlue);
    EXPECT_EQ(ModelRules::familySwatch(u"FLUX.1"_qs), kTeal);
    EXPECT_EQ(ModelRules::familySwatch(u"Official"_qs), kTeal);
    EXPECT_EQ(ModelRules::familySwatch(u"Z-Image"_qs), DT::accent);
    EXPECT_EQ(ModelRules::familySwatch(u"Imported"_qs), DT::accent);
    EXPECT_EQ(ModelRules::familySwatch(u"Qwen"_qs), kViolet);
    EXPECT_EQ(ModelRules::familySwatch(u"SDXL"_qs), kAmber);
    // Community has a grey of its own, distinct from the textDim fallback.
    EXPECT_EQ(ModelRules::familySwatch(u"Community"_qs), QColor::fromRgbF(0.62f, 0.62f, 0.70f));
    EXPECT_EQ(ModelRules::familySwatch(u"sdxl"_qs), DT::textDim);
    EXPECT_EQ(ModelRules::familySwatch(u"Civitai"_qs), DT::textDim);
}
