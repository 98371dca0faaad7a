/*
 * Checks the pure helpers behind generation settings. They guess a model family from checkpoint
 * and LoRA file names and round-trip that family through text. They filter LoRAs that fit a
 * checkpoint and pick a realism LoRA. They merge the shipped personas into a user's list. They
 * assemble prompts, rotate caption templates and hashtags by an index, and derive variation seeds.
 * Most tests are tables of rows, and the qint64 extremes probe where index arithmetic overflows.
 */
#include <gtest/gtest.h>

#include <limits>

#include "kit/InfluencerLogic.h"

using namespace kelmora;
using namespace kelmora::InfluencerLogic;

namespace {
// The qint64 extremes, where negating or adding overflows, show how caption rotation and seeds
// wrap.
constexpr qint64 kMax = std::numeric_limits<qint64>::max();
constexpr qint64 kMin = std::numeric_limits<qint64>::min();
}  // namespace

// Detection ignores case, and the earlier rule wins when a name has several markers: z-image
// before flux before sdxl, and sdxl before sd15. "xl" on its own matches nothing. `loraFamily` is
// expected to agree with `modelFamily` on every row.
TEST(InfluencerLogic, FamilyDetection) {
    const std::vector<std::pair<QString, ModelFamily>> rows = {
        {"Juggernaut_XL_v9.safetensors", ModelFamily::sdxl},
        {"dreamshaper8", ModelFamily::sdxl},
        {"RealVisXL", ModelFamily::sdxl},
        {"my-XL.safetensors", ModelFamily::sdxl},
        {"bold_style", ModelFamily::sdxl},
        {"flux_2_klein_4b_q6p.ckpt", ModelFamily::flux},
        {"SDXL_to_FLUX_merge", ModelFamily::flux},
        {"fluxSdXl", ModelFamily::flux},
        {"z_image_turbo", ModelFamily::zImage},
        {"Z-Image-base", ModelFamily::zImage},
        {"zib_lora", ModelFamily::zImage},
        {"zimage_sdxl", ModelFamily::zImage},  // the earlier rule wins
        {"v1-5-pruned.ckpt", ModelFamily::sd15},
        {"SD15_anime", ModelFamily::sd15},
        {"v1_5_sdxl", ModelFamily::sdxl},
        {"wan_2.1.ckpt", ModelFamily::unknown},
        {"", ModelFamily::unknown},
        {"xl", ModelFamily::unknown},  // "xl" alone is no marker
    };
    for (const auto& [name, family] : rows) {
        EXPECT_EQ(modelFamily(name), family) << name.toStdString();
        EXPECT_EQ(loraFamily(name), family) << name.toStdString();
    }
}

// `toText` and `modelFamilyFromText` round-trip every family. Parsing is exact: a lowercase
// spelling, a different case, an empty string or a leading space gives nothing.
TEST(InfluencerLogic, FamilyTexts) {
    for (ModelFamily f : {ModelFamily::sdxl, ModelFamily::zImage, ModelFamily::flux,
                          ModelFamily::sd15, ModelFamily::unknown})
        EXPECT_EQ(modelFamilyFromText(toText(f)), f);
    EXPECT_EQ(toText(ModelFamily::zImage), "zImage");
    for (const char* bad : {"zimage", "SDXL", "", " flux"})
        EXPECT_FALSE(modelFamilyFromText(bad).has_value()) << bad;
}

// A blank LoRA name, including one of only ideographic space, fits any checkpoint, and an unknown
// family on either side also fits. Only two known, differing families are refused.
TEST(InfluencerLogic, LoraMatchesModel) {
    const struct {
        QString lora, model;
        bool fits;
    } rows[] = {
        {"   ", "juggernaut_xl", true},
        {"", "flux_dev", true},
        {"\t \u3000", "flux_dev", true},        // ideographic space is a space too
        {"\n", "flux_dev", true},               // a lone line end is an unknown-family name
        {"my_style", "flux_dev", true},         // unknown LoRA
        {"flux_detail", "mystery.ckpt", true},  // unknown checkpoint
        {"flux_detail", "juggernaut_xl", false},
        {"detail_xl", "juggernaut_xl", true},
        {"v1-5_lora", "sdxl_base", false},
    };
    for (const auto& r : rows)
        EXPECT_EQ(loraMatchesModel(r.lora, r.model), r.fits)
            << r.lora.toStdString() << " on " << r.model.toStdString();

    // `compatibleLoras` keeps the input order and the blank entry, and drops only the flux and
    // sd15 names for an sdxl checkpoint.
    EXPECT_EQ(compatibleLoras({"flux_a", " ", "detail_xl", "plain", "sd15_b"}, "sdxl_base"),
              QStringList({" ", "detail_xl", "plain"}));
}

// Nothing is returned when the checkpoint's family is unknown or no downloaded LoRA shares it.
// Otherwise the result is a same-family LoRA, and these rows fix which one wins when several fit;
// "flux_realism" loses on an sdxl checkpoint for being the wrong family.
TEST(InfluencerLogic, BestRealismLora) {
    const struct {
        QString model;
        QStringList downloaded;
        std::optional<QString> best;
    } rows[] = {
        {"juggernaut_xl", {"detail_xl", "famegrid_xl"}, "detail_xl"},
        {"juggernaut_xl", {"cartoon_xl"}, "cartoon_xl"},
        {"juggernaut_xl", {"mystery", "other"}, std::nullopt},
        {"juggernaut_xl", {"flux_realism", "cartoon_xl", "SKIN_xl"}, "SKIN_xl"},
        {"juggernaut_xl", {}, std::nullopt},
        {"mystery.ckpt", {"famegrid_xl"}, std::nullopt},
        {"flux_dev", {"detail_xl", "flux_anime", "flux_photoreal"}, "flux_photoreal"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(bestRealismLora(r.model, r.downloaded), r.best)
            << r.model.toStdString() << " " << r.downloaded.join(',').toStdString();
}

// An empty list yields all shipped personas. Otherwise the user's list comes first, in its order,
// and each shipped persona it lacks is appended in shipped order.
TEST(InfluencerLogic, MergeMissingBuiltins) {
    const QList<Persona> shipped = Persona::builtins();
    EXPECT_EQ(mergeMissingBuiltins({}), shipped);

    // An edited shipped persona keeps the user's version and its place.
    Persona edited = shipped[1];
    edited.name = "Elena (mine)";
    Persona own = shipped[0];
    // A new id makes `own` a separate persona, so `shipped[0]` counts as missing and is appended;
    // `edited` keeps its shipped id and so stands in for `shipped[1]`.
    own.id = QUuid::fromString(QLatin1String("aaaaaaaa-aaaa-4aaa-8aaa-aaaaaaaaaaaa"));
    own.builtin = false;
    const QList<Persona> merged = mergeMissingBuiltins({own, edited});
    ASSERT_EQ(merged.size(), 4);
    EXPECT_EQ(merged[0], own);
    EXPECT_EQ(merged[1], edited);
    EXPECT_EQ(merged[2], shipped[0]);
    EXPECT_EQ(merged[3], shipped[2]);

    // All three shipped ids are present, in any order, so nothing is added or moved.
    const QList<Persona> complete{shipped[2], edited, shipped[0]};
    EXPECT_EQ(mergeMissingBuiltins(complete), complete);
}

// Each part is trimmed, including a Unicode line separator. Blank parts are dropped and the rest
// joined with ", ", then the realism suffix follows. All-blank parts give the suffix alone, with
// no leading comma.
TEST(InfluencerLogic, AssemblePrompt) {
    const QString tail = QStringLiteral(", ") + realismSuffix;
    EXPECT_EQ(assemblePrompt("a woman", "  on a beach  ", "", "smiling"),
              "a woman, on a beach, smiling" + tail);
    EXPECT_EQ(assemblePrompt("\n face\t", " \r\n ", "red dress\u2028", " "),
              "face, red dress" + tail);
    EXPECT_EQ(assemblePrompt("", "", "", ""), realismSuffix);
    // Pins the suffix and negative lengths, so any edit to their wording shows up here.
    EXPECT_EQ(realismSuffix.size(), 196);
    EXPECT_EQ(realismNegative.size(), 404);
}

// The template is picked by the index's magnitude modulo the template count, and the tag list,
// category tags before generic ones, is rotated by the magnitude modulo its length. For example,
// -5 with 3 food tags: 5 mod 3 = 2 starts at "c". For 3 with two travel templates and 5 tags: 3
// mod 2 = 1 picks "y", and 3 mod 5 = 3 starts at "b".
TEST(InfluencerLogic, CaptionRotation) {
    const QHash<QString, QStringList> byCategory = {{"travel", {"wanderlust", "beach"}}};
    const QStringList generic{"a", "b", "c"};
    const QStringList one{"{scene}!"};
    const QStringList two{"x {scene}", "y {scene} {scene}"};
    // Travel tags in order: wanderlust, beach, a, b, c.
    const struct {
        qint64 index;
        QString category;
        QStringList templates;
        QString expected;
    } rows[] = {
        {5, "food", one, "Sunset!\n\n#c #a #b"},
        {-5, "food", one, "Sunset!\n\n#c #a #b"},
        {0, "food", one, "Sunset!\n\n#a #b #c"},
        {3, "travel", two, "y Sunset Sunset\n\n#b #c #wanderlust #beach #a"},
        {-1, "travel", two, "y Sunset Sunset\n\n#beach #a #b #c #wanderlust"},
        // |min| is 2^63: even, and 3 modulo 5; max is odd and 2 modulo 5.
        {kMin, "travel", two, "x Sunset\n\n#b #c #wanderlust #beach #a"},
        {kMax, "travel", two, "y Sunset Sunset\n\n#a #b #c #wanderlust #beach"},
    };
    for (const auto& r : rows)
        EXPECT_EQ(caption("Sunset", r.category, r.index, r.templates, generic, byCategory),
                  r.expected)
            << r.index;

    // No templates and no tags at all: the scene and a sparkle.
    EXPECT_EQ(caption("Sunset", "food", 7, {}, {}, {}), QStringLiteral("Sunset \u2728"));
    // `kMin` has no positive counterpart, yet it still selects a tag.
    EXPECT_EQ(caption("Sunset", "food", kMin, {}, {"x"}, {}),
              QStringLiteral("Sunset \u2728\n\n#x"));
    // Duplicated tags stay; a label holding the placeholder is inserted as it stands.
    EXPECT_EQ(caption("{scene}", "travel", 0, {"{scene}"}, {"beach"}, byCategory),
              "{scene}\n\n#wanderlust #beach #beach");
}

// The result is base plus index, wrapped in 64 bits, taken modulo 2147483647, with the sign
// dropped. For example, 2147483647 + 1 gives 1, and -2147483646 - 1 gives 0. A missing base gives
// no seed.
TEST(InfluencerLogic, VariationSeed) {
    // 2^31 is 1 modulo 2147483647, so 2^63 is 2 modulo it: min leaves -2 and max leaves 1.
    const struct {
        std::optional<qint64> base;
        qint64 index;
        std::optional<qint64> seed;
    } rows[] = {
        {std::nullopt, 3, std::nullopt},
        {7788, 3, 7791},
        {-5, 0, 5},
        {2147483647, 1, 1},
        {2147483647, 0, 0},
        {2147483646, 0, 2147483646},
        {-2147483646, -1, 0},
        {-2147483648, 0, 1},
        {kMax, 0, 1},
        {kMin, 0, 2},
        {kMax, 1, 2},     // wraps to min
        {kMin, -1, 1},    // wraps to max
        {kMax, kMax, 2},  // wraps to -2
        {kMin, kMin, 0},  // wraps to 0
    };
    for (const auto& r : rows)
        EXPECT_EQ(variationSeed(r.base, r.index), r.seed)
            << r.base.value_or(-1) << " + " << r.index;
}
