// The built-in cases, field by field, and the readiness test that decides whether a kit can be
// applied without a download.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QSet>

#include "app/home/StudioCases.h"

using namespace kelmora;

namespace {

// Converts UTF-8 literals so that text with em dashes, ampersands and the like compares equal to
// the QStrings in the catalogue.
QString u(const char* s) {
    return QString::fromUtf8(s);
}

// The expected values for one case; kits lists the case's kit ids in the order the case holds
// them.
struct CaseRow {
    const char* id;
    const char* title;
    const char* tagline;
    const char* icon;
    QStringList kits;
};

// The expected values for one kit. A null fastTier means the kit's fastTier must be std::nullopt,
// not an empty string.
struct KitRow {
    const char* id;
    const char* title;
    const char* subtitle;
    const char* icon;
    const char* sizeNote;
    const char* workspace;
    const char* modelCkpt;
    const char* fastTier;  // null: none
    bool photoreal;
    int steps;
    double guidance;
    const char* templateText;
};

// The order matters: the test compares studioCases() with this list index by index.
const QList<CaseRow> kCases = {
    {"fastcurious",
     "Fast & Curious",
     "Speed-first — explore ideas in seconds",
     "bolt.car",
     {"fc-rush", "fc-real", "fc-turbo"}},
    {"portraitpro",
     "Portrait Pro",
     "People that look like photographs",
     "person.crop.rectangle.badge.plus",
     {"pp-instant", "pp-fast", "pp-balanced", "pp-max"}},
    {"creator",
     "Creator Studio",
     "Video, voice and personas — beyond stills",
     "sparkles.tv",
     {"cr-clip", "cr-voice", "cr-persona"}},
    {"animation",
     "Animation",
     "Anime & cartoon looks, ready to go",
     "paintbrush.pointed",
     {"an-fast", "an-max", "an-pixar"}},
};

// Checkpoint names shared by several kits, reused by the readiness table below.
const char* const zit = "z_image_turbo_1.0_q6p.ckpt";
const char* const jug = "juggernaut_xl_ragnarok_q6p_q8p.ckpt";
const char* const ani = "animagine_xl_v3.1_q6p_q8p.ckpt";

// These are the kits of all cases laid end to end in case order: 3 + 4 + 3 + 3 = 13 rows. The
// voice and persona kits have an empty modelCkpt.
const QList<KitRow> kKits = {
    {"fc-rush", "Rush drafts", "Z-Image Turbo — seconds per image", "bolt.badge.clock", "~6 GB",
     "photo", zit, nullptr, false, 0, 0.0, ""},
    {"fc-real", "Quick & Real", "Juggernaut XL + Fast 8-step + photoreal recipe", "camera.aperture",
     "~7.3 GB", "photo", jug, "fast", true, 8, 5.0,
     "portrait of a woman with freckles, golden hour light, candid street photo"},
    {"fc-turbo", "Turbo sketch", "4-step Lightning — roughest, fastest SDXL", "scribble.variable",
     "~6.9 GB", "photo", jug, "turbo", false, 4, 1.0,
     "concept sketch of a futuristic city street, morning fog"},
    {"pp-instant", "Coherent people (instant)",
     "Z-Image Turbo — no download, fixes the headless/anatomy failures of schnell", "person.2.fill",
     "~6 GB", "photo", zit, nullptr, true, 9, 0.0,
     "two friends relaxing by a rooftop pool at sunset, full body, photorealistic, natural "
     "anatomy"},
    {"pp-fast", "Fast portrait", "8-step accelerator, near-full quality", "hare", "~7.3 GB",
     "photo", jug, "fast", true, 8, 5.0,
     "close-up portrait of an elderly fisherman, weathered skin, soft window light"},
    {"pp-balanced", "Signature", "20 steps — the sweet spot", "circle.lefthalf.filled", "~6.5 GB",
     "photo", jug, nullptr, true, 20, 6.0,
     "editorial portrait of a dancer backstage, dramatic rim light"},
    {"pp-max", "Masterpiece", "30 steps — slow, sharpest detail", "crown", "~6.5 GB", "photo", jug,
     nullptr, true, 30, 6.0,
     "cinematic portrait of a violinist in an old theatre, volumetric light"},
    {"cr-clip", "Social clip", "Wan 2.2 — animate ideas or photos into clips", "video", "~5 GB",
     "video", "wan_v2.2_5b_ti2v_q8p.ckpt", nullptr, false, 0, 0.0,
     "a cinematic drone shot over a coastal town at sunrise"},
    {"cr-voice", "Podcast voice", "Natural local TTS — script to speech", "waveform", "ready",
     "audio", "", nullptr, false, 0, 0.0, ""},
    {"cr-persona", "Influencer starter", "Consistent character, post-ready packs", "theatermasks",
     "ready", "persona", "", nullptr, true, 0, 0.0, ""},
    {"an-fast", "Anime fast", "Animagine XL + Fast 8-step", "hare", "~7.3 GB", "photo", ani, "fast",
     false, 8, 5.0,
     "1girl, cherry blossom park, school uniform, dynamic pose, wind, detailed eyes"},
    {"an-max", "Anime max", "Animagine XL, 28 steps — clean lines", "crown", "~6.5 GB", "photo",
     ani, nullptr, false, 28, 7.0,
     "1boy, samurai on a rooftop at dusk, cinematic composition, detailed background"},
    {"an-pixar", "Pixar style", "3D-cartoon look (Disney/Pixar type)", "face.smiling", "~2 GB",
     "photo", "disney_pixar_cartoon_type_b_q6p_q8p.ckpt", nullptr, false, 0, 0.0,
     "cute robot character with big expressive eyes, 3d cartoon style"},
};

// Flattens each case's modes in case order, which is the order kKits follows.
QList<SetupKit> allKits() {
    QList<SetupKit> kits;
    for (const StudioCase& c : studioCases()) kits += c.modes;
    return kits;
}

// Searches the kits in order. An unknown id records a non-fatal failure and returns a default kit,
// so the rest of the table still runs.
SetupKit builtInKit(const QString& id) {
    for (const SetupKit& kit : allKits())
        if (kit.id == id) return kit;
    ADD_FAILURE() << "no kit " << id.toStdString();
    return {};
}

// The label copies the checkpoint name and the family is fixed. The "still downloading" row passes
// a status together with downloaded set to false.
DTModel row(const QString& ckpt, bool downloaded, std::optional<QString> status = std::nullopt) {
    DTModel m;
    m.ckpt = ckpt;
    m.label = ckpt;
    m.family = QStringLiteral("SDXL");
    m.downloaded = downloaded;
    m.status = std::move(status);
    return m;
}

// Builds a tier table keyed by name, where each entry carries only its installed flag.
FastTiers tiers(std::initializer_list<std::pair<const char*, bool>> entries) {
    FastTiers t;
    for (const auto& [name, installed] : entries) {
        FastTier tier;
        tier.installed = installed;
        t.insert(u(name), tier);
    }
    return t;
}

}  // namespace

TEST(StudioCases, FourCasesInOrderWithTheirKits) {
    const QList<StudioCase>& cases = studioCases();
    ASSERT_EQ(cases.size(), kCases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(kCases[i].id);
        EXPECT_EQ(cases[i].id, u(kCases[i].id));
        EXPECT_EQ(cases[i].title, u(kCases[i].title));
        EXPECT_EQ(cases[i].tagline, u(kCases[i].tagline));
        EXPECT_EQ(cases[i].icon, u(kCases[i].icon));
        QStringList ids;
        for (const SetupKit& kit : cases[i].modes) ids << kit.id;
        EXPECT_EQ(ids, kCases[i].kits);
    }
}

// Besides the catalogue fields, every built-in kit must leave negative, width, height and loras at
// their defaults.
TEST(StudioCases, EveryKitMatchesTheCatalogue) {
    const QList<SetupKit> kits = allKits();
    ASSERT_EQ(kits.size(), 13);
    ASSERT_EQ(kits.size(), kKits.size());
    QSet<QString> ids;
    for (qsizetype i = 0; i < kits.size(); ++i) {
        const SetupKit& kit = kits[i];
        const KitRow& want = kKits[i];
        SCOPED_TRACE(want.id);
        ids.insert(kit.id);
        EXPECT_EQ(kit.id, u(want.id));
        EXPECT_EQ(kit.title, u(want.title));
        EXPECT_EQ(kit.subtitle, u(want.subtitle));
        EXPECT_EQ(kit.icon, u(want.icon));
        EXPECT_EQ(kit.sizeNote, u(want.sizeNote));
        EXPECT_EQ(kit.workspace, u(want.workspace));
        EXPECT_EQ(kit.modelCkpt, u(want.modelCkpt));
        EXPECT_EQ(kit.fastTier, want.fastTier ? std::optional(u(want.fastTier)) : std::nullopt);
        EXPECT_EQ(kit.photoreal, want.photoreal);
        EXPECT_EQ(kit.steps, want.steps);
        EXPECT_EQ(kit.guidance, want.guidance);
        EXPECT_EQ(kit.templateText, u(want.templateText));
        EXPECT_TRUE(kit.negative.isEmpty());
        EXPECT_EQ(kit.width, 0);
        EXPECT_EQ(kit.height, 0);
        EXPECT_TRUE(kit.loras.isEmpty());
    }
    EXPECT_EQ(ids.size(), 13) << "kit ids are unique";
    // Two calls must give equal lists, so the catalogue is the same on every call.
    EXPECT_EQ(studioCases(), studioCases());
}

// The rows pin these rules. A kit with no checkpoint and no tier is always ready. A checkpoint
// must match by exact, case-sensitive name, and only the first matching row's downloaded flag
// counts. A tier must be present under the kit's own fastTier name with installed set. A tier kit
// also needs its checkpoint.
TEST(StudioCases, KitReadyTable) {
    const QString z = u(zit), j = u(jug);
    struct Case {
        const char* name;
        const char* kit;
        QList<DTModel> rows;
        FastTiers tiers;
        bool ready;
    };
    const QList<Case> table = {
        {"voice needs nothing", "cr-voice", {}, {}, true},
        {"persona needs nothing", "cr-persona", {}, {}, true},
        {"empty checkpoint list", "fc-rush", {}, tiers({{"fast", true}}), false},
        {"checkpoint missing", "fc-rush", {row(j, true)}, {}, false},
        {"checkpoint still downloading", "fc-rush", {row(z, false, u("downloading"))}, {}, false},
        {"checkpoint downloaded", "fc-rush", {row(j, false), row(z, true)}, {}, true},
        {"names compare exactly", "fc-rush", {row(z.toUpper(), true)}, {}, false},
        {"first of two rows counts (not downloaded)",
         "pp-max",
         {row(j, false), row(j, true)},
         {},
         false},
        {"first of two rows counts (downloaded)",
         "pp-max",
         {row(j, true), row(j, false)},
         {},
         true},
        {"tier table empty", "fc-real", {row(j, true)}, {}, false},
        {"tier not installed", "fc-real", {row(j, true)}, tiers({{"fast", false}}), false},
        {"another tier installed", "fc-real", {row(j, true)}, tiers({{"turbo", true}}), false},
        {"checkpoint and tier", "fc-real", {row(j, true)}, tiers({{"fast", true}}), true},
        {"tier without checkpoint", "fc-turbo", {}, tiers({{"turbo", true}}), false},
        {"turbo kit", "fc-turbo", {row(j, true)}, tiers({{"fast", false}, {"turbo", true}}), true},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kitReady(builtInKit(u(c.kit)), c.rows, c.tiers), c.ready);
    }

    // A kit with a tier and no checkpoint given is ready exactly when that tier is installed, so a
    // missing checkpoint name is not demanded.
    SetupKit tierOnly;
    tierOnly.fastTier = u("fast");
    EXPECT_TRUE(kitReady(tierOnly, {}, tiers({{"fast", true}})));
    EXPECT_FALSE(kitReady(tierOnly, {}, {}));
}
