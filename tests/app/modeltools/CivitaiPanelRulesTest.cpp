// What the Civitai browser decides without widgets: which checkpoints a LoRA's base runs on,
// when a result offers its version menu and what its items download, and the names a NSFW
// download marks.
#include <gtest/gtest.h>

#include "app/library/CivitaiPanelRules.h"

using namespace kelmora;
namespace R = CivitaiPanelRules;

namespace {

// Downloaded defaults to true. Only downloaded checkpoints count when hasCompatibleModel decides
// whether a LoRA can run.
DTModel checkpoint(const QString& ckpt, const QString& label, const QString& family,
                   bool downloaded = true) {
    DTModel m;
    m.ckpt = ckpt;
    m.label = label;
    m.family = family;
    m.downloaded = downloaded;
    return m;
}

// The URL and checksum are built from the name. That way a choice shows which file it took, for
// example "sha-c.safetensors" for c.
CivitaiFile file(const QString& name, int sizeMB, std::optional<QString> fp = {},
                 std::optional<QString> precision = {}) {
    CivitaiFile f;
    f.name = name;
    f.sizeMB = sizeMB;
    f.fp = fp;
    f.precision = precision;
    f.downloadUrl = "https://civitai.com/api/download/models/1?file=" + name;
    f.sha256 = "sha-" + name;
    return f;
}

// The version's first member is left empty. Only name, base and files matter to these rules.
CivitaiVersion version(const QString& name, std::optional<QString> base, QList<CivitaiFile> files) {
    return {std::nullopt, name, base, files};
}

// Fixed fields (id 7, "result.safetensors", checksum "abc", size 218) let defaultChoice be
// compared field by field. An absent versions list is the "no versions" case of the menu rule.
CivitaiModel model(const QString& type, std::optional<QString> base,
                   std::optional<QList<CivitaiVersion>> versions = {}) {
    CivitaiModel m;
    m.id = 7;
    m.name = "Result";
    m.type = type;
    m.base = base;
    m.sizeMB = 218;
    m.downloadUrl = "https://civitai.com/api/download/models/7";
    m.filename = "result.safetensors";
    m.sha256 = "abc";
    m.versions = versions;
    return m;
}

}  // namespace

// The cases show a base matching through the checkpoint's file name or its label, never through a
// loose "_xl_". A base with no alias group, or an empty base, matches nothing. When one group
// finds no checkpoint, the next group in order is tried.
TEST(CivitaiBaseMatches, AliasGroupsTriedInOrderAndAFailingGroupHandsOn) {
    const DTModel sdxl = checkpoint("sd_xl_base_1.0.ckpt", "SDXL Base", "SDXL");
    const DTModel juggernaut = checkpoint("juggernaut_xl_ragnarok_q6p_q8p.ckpt", "Juggernaut", "");
    const DTModel flux1 = checkpoint("flux_1_schnell_q8p.ckpt", "FLUX.1 schnell", "FLUX.1");
    const DTModel flux2 = checkpoint("flux_2_klein_4b_q6p.ckpt", "Klein", "FLUX.2");
    const DTModel zimage = checkpoint("z_image_turbo_1.0_q6p.ckpt", "Z-Image Turbo", "Z-Image");
    const DTModel qwen = checkpoint("qwen_image_q6p.ckpt", "Qwen-Image", "Qwen");
    const DTModel sd15 = checkpoint("sd_v1.5_f16.ckpt", "Stable Diffusion 1.5", "SD1.5");
    const DTModel labelOnly = checkpoint("my_model.ckpt", "Pony Diffusion V6", "Community");
    struct Case {
        const char* base;
        const DTModel& model;
        bool matches;
    };
    const Case cases[] = {
        {"Pony", sdxl, true},             // Pony is SDXL
        {"Illustrious", sdxl, true},      // and so is Illustrious
        {"NoobAI", sdxl, true},           // and NoobAI
        {"SDXL 1.0", sdxl, true},         // by the file name
        {"SDXL 1.0", labelOnly, true},    // by the label ("pony" is in the SDXL group)
        {"SDXL 1.0", juggernaut, false},  // "_xl_" is no alias
        {"SDXL 1.0", sd15, false},        // other family
        {"Flux.1 D", flux1, true},        //
        {"Flux.2 D", flux1, true},        // FLUX.2 finds none, the FLUX group then applies
        {"Flux.2 D", flux2, true},        //
        {"Flux.1 D", flux2, true},        // "flux" is in "flux_2" too
        {"ZIB", zimage, true},            // "zib"
        {"Z-Image Turbo", zimage, true},  //
        {"Qwen", qwen, true},             //
        {"SD 1.5", sd15, true},           //
        {"SD 1.5", sdxl, false},          // "sd_xl_base_1.0" holds no "sd 1", "sd1" or "1.5"
        {"Wan Video", sdxl, false},       // no alias at all: never
        {"Wan Video", flux1, false},      //
        {"", sdxl, false},                // an empty base names nothing
        {"Hunyuan Video", qwen, false},   //
    };
    // The failure message names both the base and the checkpoint file, because the list shares one
    // EXPECT for all twenty cases.
    for (const Case& c : cases)
        EXPECT_EQ(R::baseMatches(c.base, c.model), c.matches)
            << c.base << " on " << c.model.ckpt.toStdString();
}

TEST(CivitaiBaseMatches, OnlyDownloadedCheckpointsMakeALoRACompatible) {
    const QList<DTModel> none;
    const QList<DTModel> listedOnly = {checkpoint("sd_xl_base_1.0.ckpt", "SDXL", "SDXL", false)};
    const QList<DTModel> sd15Only = {checkpoint("sd_v1.5_f16.ckpt", "SD 1.5", "SD1.5")};
    const QList<DTModel> both = {sd15Only.first(), checkpoint("sdxl_base.ckpt", "Base", "SDXL")};
    // With no base, the answer is yes even when the list is empty. With a base, a checkpoint that
    // is listed but not downloaded does not count.
    EXPECT_TRUE(R::hasCompatibleModel(std::nullopt, none));  // no base: anything goes
    EXPECT_FALSE(R::hasCompatibleModel(QString("SDXL 1.0"), none));
    EXPECT_FALSE(R::hasCompatibleModel(QString("SDXL 1.0"), listedOnly));
    EXPECT_FALSE(R::hasCompatibleModel(QString("SDXL 1.0"), sd15Only));
    EXPECT_TRUE(R::hasCompatibleModel(QString("Pony"), both));

    // The warning names the base and is only for LoRAs.
    EXPECT_EQ(R::compatibilityWarning(model("LORA", QString("SDXL 1.0")), sd15Only),
              QString("⚠︎ A SDXL 1.0-based model is required — download one from Models"));
    EXPECT_EQ(R::compatibilityWarning(model("LoCon lora", QString("Wan Video")), both).has_value(),
              true);
    // A checkpoint never warns. Neither does a LoRA with no base, nor one with a downloaded match
    // ("both" holds an SDXL checkpoint).
    EXPECT_FALSE(R::compatibilityWarning(model("Checkpoint", QString("SDXL 1.0")), sd15Only));
    EXPECT_FALSE(R::compatibilityWarning(model("LORA", std::nullopt), none));
    EXPECT_FALSE(R::compatibilityWarning(model("LORA", QString("SDXL 1.0")), both));
}

// The menu appears when there is more than one version, or one version with more than one file. An
// absent list and an empty list both hide it.
TEST(CivitaiVersions, MenuShownForSeveralVersionsOrFilesAndItsItemsDownloadThatFile) {
    const CivitaiFile a = file("a.safetensors", 6776, "fp16", "pruned");
    const CivitaiFile b = file("b.safetensors", 13552, "fp32");
    const CivitaiFile c = file("c.safetensors", 218);
    struct Case {
        const char* why;
        std::optional<QList<CivitaiVersion>> versions;
        bool shown;
    };
    const Case cases[] = {
        {"no versions", std::nullopt, false},
        {"an empty list", QList<CivitaiVersion>{}, false},
        {"one version, one file", QList{version("v1", "SDXL 1.0", {a})}, false},
        {"one version, two files", QList{version("v1", "SDXL 1.0", {a, b})}, true},
        {"two versions", QList{version("v2", "SDXL 1.0", {a}), version("v1", "SD 1.5", {c})}, true},
    };
    for (const Case& cs : cases)
        EXPECT_EQ(R::showsVersionMenu(model("Checkpoint", QString("SDXL 1.0"), cs.versions)),
                  cs.shown)
            << cs.why;

    // The item titles: format, precision, size.
    EXPECT_EQ(a.menuLabel(), "fp16 · pruned · 6776 MB");
    EXPECT_EQ(b.menuLabel(), "fp32 · 13552 MB");
    EXPECT_EQ(c.menuLabel(), "218 MB");
    EXPECT_EQ(R::versionTitle(version("v1.2", "SDXL 1.0", {})), "v1.2 · SDXL 1.0");
    EXPECT_EQ(R::versionTitle(version("v1.2", std::nullopt, {})), "v1.2");

    // An item downloads its own file, with the version's base or else the model's.
    const CivitaiModel lora = model("LORA", QString("Pony"));
    // An item downloads its own file's URL, name and checksum. It takes the version's base, or the
    // model's base when the version has none. A LORA model makes the choice a LoRA.
    const CivitaiChoice withBase = R::versionChoice(lora, version("v1", "SD 1.5", {c}), c);
    EXPECT_EQ(withBase, (CivitaiChoice{c.downloadUrl, "c.safetensors", QString("SD 1.5"), true,
                                       QString("sha-c.safetensors")}));
    EXPECT_EQ(R::versionChoice(lora, version("v1", std::nullopt, {c}), c).base, QString("Pony"));
    // Without a version, the choice comes from the model's own URL, filename, base and checksum.
    EXPECT_EQ(R::defaultChoice(lora), (CivitaiChoice{lora.downloadUrl, "result.safetensors",
                                                     QString("Pony"), true, QString("abc")}));
    EXPECT_FALSE(R::defaultChoice(model("Checkpoint", std::nullopt)).isLora);
}

TEST(CivitaiTexts, DownloadLineNsfwNamesAndTokenTexts) {
    // Only a "downloading" status counts as busy; no status, or "done", does not.
    EXPECT_FALSE(R::isBusy(std::nullopt));
    EXPECT_FALSE(R::isBusy(TrainStatus{"done", {}, {}, {}}));
    EXPECT_TRUE(R::isBusy(TrainStatus{"downloading", {}, {}, {}}));
    // The line appends the status's progress text. With none, the text ends in the space after the
    // ellipsis.
    EXPECT_EQ(R::downloadLineText(TrainStatus{"downloading", {}, {}, QString("120/6776 MB")}),
              "Downloading… 120/6776 MB");
    EXPECT_EQ(R::downloadLineText(TrainStatus{"downloading", {}, {}, {}}), "Downloading… ");

    // A file name gives itself plus a ".ckpt" name built from the part before its first dot. A
    // name already ending in ".ckpt" gives itself once. "a.safetensors.ckpt" shows the cut is at
    // the first dot and not the last.
    EXPECT_EQ(R::nsfwMarkNames("x.safetensors"), (QStringList{"x.safetensors", "x.ckpt"}));
    EXPECT_EQ(R::nsfwMarkNames("x.ckpt"), QStringList{"x.ckpt"});
    EXPECT_EQ(R::nsfwMarkNames("a.safetensors.ckpt"),
              (QStringList{"a.safetensors.ckpt", "a.ckpt"}));

    EXPECT_EQ(R::tokenPlaceholder(true), "Civitai API key (saved ✓ — paste to replace)");
    EXPECT_EQ(R::tokenPlaceholder(false), "Civitai API key (required for search)");
    // Only the account page's validity and https scheme are checked, not where it points.
    EXPECT_TRUE(R::accountPageUrl().isValid());
    EXPECT_EQ(R::accountPageUrl().scheme(), "https");
}
