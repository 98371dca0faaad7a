// The character studio's rules that need no widgets: which checkpoints suit realism and what
// they ignore, the suggested model, the output sizes, the editor's seed field, the seeds of a
// series, the persona's folder name, the post kit and the texts of the controls.
#include <gtest/gtest.h>

#include <QDir>
#include <QTemporaryDir>

#include "app/character/InfluencerRules.h"
#include "app/character/InfluencerRuns.h"
#include "app/character/PersonaFolder.h"

using namespace kelmora;
namespace R = kelmora::InfluencerRules;

namespace {

// Builds a model row whose label is the name up to its first dot, so "realvis_v5.ckpt" gets the
// label "realvis_v5". Rows count as downloaded unless a case passes false.
DTModel row(const QString& ckpt, bool downloaded = true) {
    DTModel m;
    m.ckpt = ckpt;
    m.label = ckpt.section(QLatin1Char('.'), 0, 0);
    m.downloaded = downloaded;
    return m;
}

}  // namespace

// The four predicates are checked separately for each name. The upper-case row shows matching
// ignores case, and the empty name is false for all four. The kontext name is both recommended and
// an edit model, while the qwen edit name is only an edit model.
TEST(InfluencerRules, ModelNameRules) {
    struct Case {
        QString ckpt;
        bool recommended, ignoresCFG, ignoresNegative, edit;
    };
    const Case cases[] = {
        {"flux_2_klein_4b_q6p.ckpt", true, true, true, false},
        {"FLUX_2_KLEIN_4B_Q6P.CKPT", true, true, true, false},
        {"z_image_turbo_1.0_q6p.ckpt", true, true, false, false},
        {"z-image_base.ckpt", true, false, false, false},
        {"flux_1_canny_dev_q5p.ckpt", true, false, true, false},
        {"qwen_image_edit_2511_q6p.ckpt", false, false, false, true},
        {"flux_1_kontext_dev.ckpt", true, false, true, true},
        {"animagine_xl_v3.1_q6p_q8p.ckpt", false, false, false, false},
        {"", false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ckpt.toStdString());
        EXPECT_EQ(R::isRecommendedModel(c.ckpt), c.recommended);
        EXPECT_EQ(R::ignoresCFG(c.ckpt), c.ignoresCFG);
        EXPECT_EQ(R::ignoresNegative(c.ckpt), c.ignoresNegative);
        EXPECT_EQ(R::isEditModel(c.ckpt), c.edit);
    }
}

// An empty list gives nothing. The z_image turbo model wins even though it comes second. The klein
// 4b model is skipped because it is not downloaded, so realvis is chosen. A lone klein 9b or canny
// model yields nothing. In the last case the realistic mix is picked over sd_v1.5.
TEST(InfluencerRules, BestRealismModelPrefersByFragmentThenFallsBack) {
    struct Case {
        QList<DTModel> models;
        std::optional<QString> best;
    };
    const Case cases[] = {
        {{}, std::nullopt},
        {{row("juggernaut_xl_ragnarok_q6p_q8p.ckpt"), row("z_image_turbo_1.0_q6p.ckpt")},
         "z_image_turbo_1.0_q6p.ckpt"},
        {{row("zib_base.ckpt"), row("z_image_turbo_1.0_q6p.ckpt")}, "z_image_turbo_1.0_q6p.ckpt"},
        {{row("flux_2_klein_4b_q6p.ckpt", false), row("realvis_v5.ckpt")}, "realvis_v5.ckpt"},
        {{row("flux_2_klein_9b_q6p.ckpt")}, std::nullopt},
        {{row("flux_1_canny_dev_q5p.ckpt")}, std::nullopt},
        {{row("sd_v1.5.ckpt"), row("my_realistic_mix.ckpt")}, "my_realistic_mix.ckpt"},
    };
    for (const Case& c : cases) {
        const std::optional<DTModel> best = R::bestRealismModel(c.models);
        // Models are compared by ckpt only; a missing result becomes nullopt, so it can be
        // compared with the expected value.
        EXPECT_EQ(best ? std::optional<QString>(best->ckpt) : std::nullopt, c.best);
    }
}

// For 1:1, hd and 4k give the same base size, and the 9:16 and 16:9 sizes mirror each other. The
// unknown aspect "3:2" falls back to 896×1088, the 4:5 standard size. outputNote shows the base
// from baseDims and adds the upscale note only for 4k: 4:5 at 4k shows 1344×1664, the 4:5 hd base.
TEST(InfluencerRules, BaseDimsByAspectAndQuality) {
    struct Case {
        QString aspect, quality;
        QSize size;
    };
    const Case cases[] = {
        {"1:1", "standard", {1024, 1024}}, {"1:1", "hd", {1536, 1536}},
        {"1:1", "4k", {1536, 1536}},       {"9:16", "standard", {768, 1344}},
        {"9:16", "hd", {1152, 1984}},      {"16:9", "standard", {1344, 768}},
        {"16:9", "4k", {1984, 1152}},      {"4:5", "standard", {896, 1088}},
        {"4:5", "hd", {1344, 1664}},       {"3:2", "other", {896, 1088}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(R::baseDims(c.aspect, c.quality), c.size)
            << c.aspect.toStdString() << " " << c.quality.toStdString();
    EXPECT_EQ(R::outputNote("4:5", "4k"), QStringLiteral("Output: 1344×1664 → 4K upscale"));
    EXPECT_EQ(R::outputNote("1:1", "standard"), QStringLiteral("Output: 1024×1024"));
}

// Leading spaces and tabs are accepted, but a trailing newline or an inner space is not. A sign is
// allowed, but a bare "+" is not. The largest qint64 parses, while one more is rejected as
// overflow rather than wrapped. Decimals are refused.
TEST(InfluencerRules, EditorSeedField) {
    const std::pair<QString, std::optional<qint64>> cases[] = {
        {" 42 ", 42},
        {"\t42", 42},
        {"-7", -7},
        {"+5", 5},
        {"abc", std::nullopt},
        {"", std::nullopt},
        {"  ", std::nullopt},
        {"42\n", std::nullopt},
        {"4 2", std::nullopt},
        {"+", std::nullopt},
        {"9223372036854775807", Q_INT64_C(9223372036854775807)},
        {"9223372036854775808", std::nullopt},
        {"1.5", std::nullopt},
    };
    for (const auto& [text, seed] : cases)
        EXPECT_EQ(R::parseSeed(text), seed) << text.toStdString();
    // 200 draws check that randomSeed stays within 1 to 2000000000.
    for (int i = 0; i < 200; ++i) {
        const qint64 s = R::randomSeed();
        EXPECT_GE(s, 1);
        EXPECT_LE(s, 2000000000);
    }
}

// Each case adds the index to the seed and expects the text of the result reduced modulo
// 2147483647. So 2147483647 + 0 gives "0", 5 + 2 gives "7", and -10 gives "10". For the max seed
// plus 1, the expected text is the negation of min % 2147483647, as if the sum had wrapped to the
// minimum. No seed gives empty text.
TEST(InfluencerRules, SeedsOfASeries) {
    const std::tuple<std::optional<qint64>, qint64, QString> cases[] = {
        {Q_INT64_C(2147483647), 0, "0"},
        {-10, 0, "10"},
        {5, 2, "7"},
        {std::numeric_limits<qint64>::max(), 1,
         QString::number(-(std::numeric_limits<qint64>::min() % Q_INT64_C(2147483647)))},
        {std::nullopt, 3, ""},
    };
    for (const auto& [seed, index, text] : cases) EXPECT_EQ(R::seedTextFor(seed, index), text);
}

// Each name gets the prefix "Influencer - ". Every "/", ":" or "\" becomes its own space, so
// "A//B" keeps two spaces. The result is trimmed and a trailing dot is dropped. The apostrophe and
// the emoji are dropped, and the space left before the emoji is trimmed. A name with nothing left
// falls back to "General".
TEST(InfluencerRules, PersonaProjectIsTheFolderTheStoreFilesImagesIn) {
    const std::pair<QString, QString> cases[] = {
        {"Mia", "Influencer - Mia"},
        {"A/B", "Influencer - A B"},
        {"a:b\\c", "Influencer - a b c"},
        {" Mia ", "Influencer - Mia"},
        {"A//B", "Influencer - A  B"},
        {"//", "Influencer - General"},
        {"Mia.", "Influencer - Mia"},
        {"Zoë's", "Influencer - Zoës"},
        {QString::fromUcs4(U"Ava \U0001F338"), "Influencer - Ava"},
    };
    for (const auto& [name, project] : cases) {
        Persona p;
        p.name = name;
        EXPECT_EQ(R::personaProject(p), project) << name.toStdString();
    }
}

// Names that come out alike never share a folder: the first persona in list order keeps the
// plain name, each later one adds the first eight hex digits of its id; a persona keeps its
// suffixed folder once it exists, even after the one before it is gone.
TEST(InfluencerRules, PersonasNeverShareAFolder) {
    QTemporaryDir root;
    auto persona = [](const QString& name, const char* id) {
        Persona p;
        p.name = name;
        p.id = QUuid(QString::fromLatin1(id));
        return p;
    };
    const Persona slash = persona("Ana/Bel", "{1a2b3c4d-0000-0000-0000-000000000001}");
    const Persona space = persona("Ana Bel", "{5e6f7a8b-0000-0000-0000-000000000002}");
    const Persona colon = persona("Ana:Bel", "{9c0d1e2f-0000-0000-0000-000000000003}");
    const Persona other = persona("Mia", "{00000000-0000-0000-0000-000000000004}");
    const QList<Persona> all{slash, space, colon, other};
    const auto project = [&](const Persona& p, const QList<Persona>& list) {
        return R::personaProject(p, list, root.path());
    };
    // slash is first in the list, so it keeps the plain name even though space and colon clean up
    // to the same text. Their suffixes are the upper-case first eight hex digits of their ids.
    EXPECT_EQ(project(slash, all), "Influencer - Ana Bel");
    EXPECT_EQ(project(space, all), "Influencer - Ana Bel 5E6F7A8B");
    EXPECT_EQ(project(colon, all), "Influencer - Ana Bel 9C0D1E2F");
    EXPECT_EQ(project(other, all), "Influencer - Mia");
    // A case-only difference is a collision too (case-blind file systems).
    EXPECT_EQ(project(persona("ana bel", "{77777777-0000-0000-0000-000000000005}"), all),
              "Influencer - ana bel 77777777");
    // Once its own folder exists, the second keeps it after the first is deleted.
    ASSERT_TRUE(QDir(root.path()).mkpath("Influencer - Ana Bel 5E6F7A8B"));
    // slash is gone from this list, yet space keeps its suffixed folder because that folder
    // already exists under root.
    EXPECT_EQ(project(space, {space, colon, other}), "Influencer - Ana Bel 5E6F7A8B");
    // Without one of its own it takes the plain folder again.
    EXPECT_EQ(project(colon, {colon, other}), "Influencer - Ana Bel");
}

// Folder names hold at most 255 bytes of UTF-8: long names are cut at a character boundary,
// and a suffix still fits.
TEST(InfluencerRules, LongPersonaNamesAreCutToWhatAFolderNameHolds) {
    QTemporaryDir root;
    Persona ascii;
    // 300 one-byte characters and 200 two-byte "ğ" both overflow folderNameBytes once the prefix
    // is added. The result must fit but leave fewer than four bytes unused, so the cut falls at
    // the last whole character.
    ascii.name = QString(300, QLatin1Char('a'));
    Persona wide;
    wide.name = QString::fromUtf8("ğ").repeated(200);
    for (const Persona& p : {ascii, wide}) {
        const QString name = R::personaProject(p);
        EXPECT_LE(name.toUtf8().size(), R::folderNameBytes);
        EXPECT_GT(name.toUtf8().size(), R::folderNameBytes - 4);
        EXPECT_TRUE(name.startsWith("Influencer - "));
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter));
        // mkpath confirms the file system accepts the cut name.
        EXPECT_TRUE(QDir(root.path()).mkpath(name)) << name.toStdString();
        // A twin with a fresh id collides with the first name. Its suffixed name must differ and
        // still fit.
        Persona twin = p;
        twin.id = QUuid::createUuid();
        const QString second = R::personaProject(twin, {p, twin}, root.path());
        EXPECT_NE(second, name);
        EXPECT_LE(second.toUtf8().size(), R::folderNameBytes);
        EXPECT_TRUE(QDir(root.path()).mkpath(second));
    }
    // The emoji takes four bytes, so "ab😀" needs 6 and is cut before the emoji. In the second case
    // "ab " fits in 3 bytes but comes back as "ab", so a trailing space is not kept.
    EXPECT_EQ(R::fitBytes(QString::fromUcs4(U"ab😀c"), 5), "ab");
    EXPECT_EQ(R::fitBytes("ab cd", 3), "ab");
}

// The slug is lower-cased, with spaces and punctuation removed and letters like "ë" kept. When
// nothing is left, "lora" is used.
TEST(InfluencerRules, TrainingNameIsPersonaAndTheSlug) {
    EXPECT_EQ(R::trainingName("Astrid"), "persona_astrid");
    EXPECT_EQ(R::trainingName("Mia Rose 2"), "persona_miarose2");
    EXPECT_EQ(R::trainingName("?!"), "persona_lora");
    EXPECT_EQ(R::trainingName("Zoë"), "persona_zoë");
}

TEST(InfluencerRules, PostKit) {
    // The separator line is 26 copies of U+2500.
    const QString rule = QString(26, QChar(0x2500));
    struct Case {
        QString caption, handle, kit;
    };
    // The first six hashtags stay in the caption, and the rest go to the first comment, before
    // "Follow for more ✨". The handle is trimmed and gets "@" if it lacks one. A blank handle
    // drops the Instagram line. The blank line before the tags goes, and double spaces between
    // tags collapse to one.
    const Case cases[] = {
        {"Coffee ✨\n\n#a #b #c #d #e #f #g #h", "@yourbrand",
         "Instagram: @yourbrand\n" + rule +
             "\n\nCAPTION (copy & paste):\nCoffee ✨\n#a #b #c #d #e #f\n\nFIRST COMMENT (post "
             "right after):\n#g #h\nFollow for more ✨"},
        {"Just this", "",
         rule + "\n\nCAPTION (copy & paste):\nJust this\n\nFIRST COMMENT (post "
                "right after):\nFollow for more ✨"},
        {"S\n\n#a #b #c #d #e #f", "  brand ",
         "Instagram: @brand\n" + rule +
             "\n\nCAPTION (copy & paste):\nS\n#a #b #c #d #e #f\n\nFIRST COMMENT (post right "
             "after):\nFollow for more ✨"},
        {"S\n\n#a  #b", " \t",
         rule + "\n\nCAPTION (copy & paste):\nS\n#a #b\n\nFIRST COMMENT "
                "(post right after):\nFollow for more ✨"},
    };
    for (const Case& c : cases) EXPECT_EQ(R::postKit(c.caption, c.handle), c.kit);
    // The last extension becomes .txt. A name with a directory part, including "..", gives
    // nothing.
    EXPECT_EQ(R::captionFileName("img.png"), "img.txt");
    EXPECT_EQ(R::captionFileName("a.b.c.png"), "a.b.c.txt");
    EXPECT_EQ(R::captionFileName("../x.png"), std::nullopt);
    EXPECT_EQ(R::captionFileName("sub/x.png"), std::nullopt);
}

TEST(InfluencerRules, ControlTexts) {
    // A cfg of 0.2 reads "Auto", while 0.5 prints its value and 12 prints one decimal place. When
    // the model ignores CFG, any value reads "Auto".
    EXPECT_EQ(R::cfgText(0.2, false), "Auto");
    EXPECT_EQ(R::cfgText(0.5, false), "0.5");
    EXPECT_EQ(R::cfgText(12, false), "12.0");
    EXPECT_EQ(R::cfgText(7, true), "Auto");
    EXPECT_EQ(R::stepsText(0), "Auto");
    EXPECT_EQ(R::stepsText(35), "35");
    EXPECT_EQ(R::qualityDescription("other"), QString());
    // The shot index is zero-based. A single shot gets the plain label, and index 1 of 3 shows
    // "2/3". The pack label likewise shows index 2 as "3/6".
    EXPECT_EQ(R::shotJobLabel(0, 1), "Influencer");
    EXPECT_EQ(R::shotJobLabel(1, 3), "Influencer 2/3");
    EXPECT_EQ(R::packJobLabel(2, 6, "Outdoor Cafe"), "Pack 3/6: Outdoor Cafe");
    EXPECT_EQ(R::generateButtonText(1), "Generate Influencer Image");
    EXPECT_EQ(R::generateButtonText(3), "Generate 3 Influencer Images");
    EXPECT_EQ(R::packButtonText(8), "Generate 8-item Pack");
    Persona p;
    p.loraFile = "persona_astrid.safetensors";
    p.loraWeight = 0.8;
    EXPECT_EQ(R::loraRowText(p), "LoRA: persona_astrid.safetensors (weight 0.80)");
    p.lockedSeed = 7788;
    EXPECT_EQ(R::seedRowText(p), "Seed: 7788");
    EXPECT_EQ(R::deleteMessage("Mia"),
              "\"Mia\" will be removed from your persona library. This can't be undone.");
}

TEST(InfluencerRules, FourKDetailSizeAndWatermarkType) {
    // These sizes agree with scaling the long side toward 2048, at most doubling it, then rounding
    // the short side down to a multiple of 64. For example, 1344×1664 scales to about 1654 wide,
    // which becomes 1600, and 512×512 stops at 1024.
    const std::pair<QSize, QSize> cases[] = {
        {{1536, 1536}, {2048, 2048}}, {{1152, 1984}, {1152, 2048}}, {{1984, 1152}, {2048, 1152}},
        {{1344, 1664}, {1600, 2048}}, {{512, 512}, {1024, 1024}},
    };
    for (const auto& [base, detail] : cases)
        EXPECT_EQ(InfluencerRuns::detailSize(base.width(), base.height()), detail);
    // 49.92 is 3% of 1664. For 300, 3% would be 9, so the result of 14 acts as a floor.
    EXPECT_DOUBLE_EQ(PersonaFolder::watermarkFontSize(1664), 49.92);
    EXPECT_DOUBLE_EQ(PersonaFolder::watermarkFontSize(300), 14);
}
