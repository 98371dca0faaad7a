/*
 * Holds the built-in case table and the readiness checks for kits. The table is written as plain
 * rows of C strings (KitRow). makeKit turns each row into a SetupKit, and the kits are grouped
 * into four StudioCase records built once on first use. kitReady decides whether a kit needs no
 * download: it checks the kit's checkpoint against the engine's model rows or the offered list,
 * then its speed tier against the tier table.
 */
#include "StudioCases.h"

#include <algorithm>

namespace kelmora {

size_t qHash(const SetupKit& v, size_t seed) {
    // Every SetupKit field is hashed, matching the defaulted equality. A field added to SetupKit
    // belongs here too, or kits that differ only in it will hash alike.
    return hashAll(seed, v.id, v.title, v.subtitle, v.icon, v.modelCkpt, v.fastTier, v.photoreal,
                   v.steps, v.guidance, v.sizeNote, v.templateText, v.negative, v.width, v.height,
                   v.loras, v.workspace);
}

size_t qHash(const StudioCase& v, size_t seed) {
    return hashAll(seed, v.id, v.title, v.tagline, v.icon, v.modes);
}

namespace {

struct KitRow {
    const char* id;
    const char* title;
    const char* subtitle;
    const char* icon;
    // A reference, not a copy. Each row points at one of buildCases' local checkpoint names, which
    // live long enough because makeKit copies the name before buildCases returns.
    const QString& modelCkpt;
    const char* fastTier;  // null for none
    bool photoreal;
    int steps;
    double guidance;
    const char* sizeNote;
    const char* templateText;
    const char* workspace;
};

SetupKit makeKit(const KitRow& r) {
    SetupKit kit;
    kit.id = QString::fromUtf8(r.id);
    kit.title = QString::fromUtf8(r.title);
    kit.subtitle = QString::fromUtf8(r.subtitle);
    kit.icon = QString::fromUtf8(r.icon);
    kit.modelCkpt = r.modelCkpt;
    // A null tier leaves the optional empty, so kitReady asks for no accelerator.
    if (r.fastTier) kit.fastTier = QString::fromUtf8(r.fastTier);
    kit.photoreal = r.photoreal;
    kit.steps = r.steps;
    kit.guidance = r.guidance;
    kit.sizeNote = QString::fromUtf8(r.sizeNote);
    kit.templateText = QString::fromUtf8(r.templateText);
    // The negative prompt, width, height and LoRAs keep their defaults, so a built-in kit leaves
    // the image size and LoRA selection as they are.
    kit.workspace = QString::fromUtf8(r.workspace);
    return kit;
}

QList<StudioCase> buildCases() {
    // The checkpoints the built-in kits download.
    const QString zImageTurbo = QStringLiteral("z_image_turbo_1.0_q6p.ckpt");
    const QString juggernaut = QStringLiteral("juggernaut_xl_ragnarok_q6p_q8p.ckpt");
    const QString wan = QStringLiteral("wan_v2.2_5b_ti2v_q8p.ckpt");
    const QString animagine = QStringLiteral("animagine_xl_v3.1_q6p_q8p.ckpt");
    const QString pixar = QStringLiteral("disney_pixar_cartoon_type_b_q6p_q8p.ckpt");
    // An empty checkpoint name: the kits that use it need no model, and kitReady skips the model
    // check for them.
    const QString none;
    // Columns follow KitRow: id, title, subtitle, icon, checkpoint, tier, photoreal, steps,
    // guidance, size note, starter prompt, workspace. A 0 for steps or guidance leaves that choice
    // to the model.
    const KitRow fastCurious[] = {
        {"fc-rush", "Rush drafts", "Z-Image Turbo — seconds per image", "bolt.badge.clock",
         zImageTurbo, nullptr, false, 0, 0.0, "~6 GB", "", "photo"},
        {"fc-real", "Quick & Real", "Juggernaut XL + Fast 8-step + photoreal recipe",
         "camera.aperture", juggernaut, "fast", true, 8, 5.0, "~7.3 GB",
         "portrait of a woman with freckles, golden hour light, candid street photo", "photo"},
        {"fc-turbo", "Turbo sketch", "4-step Lightning — roughest, fastest SDXL",
         "scribble.variable", juggernaut, "turbo", false, 4, 1.0, "~6.9 GB",
         "concept sketch of a futuristic city street, morning fog", "photo"},
    };
    const KitRow portraitPro[] = {
        {"pp-instant", "Coherent people (instant)",
         "Z-Image Turbo — no download, fixes the headless/anatomy failures of schnell",
         "person.2.fill", zImageTurbo, nullptr, true, 9, 0.0, "~6 GB",
         "two friends relaxing by a rooftop pool at sunset, full body, photorealistic, natural "
         "anatomy",
         "photo"},
        {"pp-fast", "Fast portrait", "8-step accelerator, near-full quality", "hare", juggernaut,
         "fast", true, 8, 5.0, "~7.3 GB",
         "close-up portrait of an elderly fisherman, weathered skin, soft window light", "photo"},
        {"pp-balanced", "Signature", "20 steps — the sweet spot", "circle.lefthalf.filled",
         juggernaut, nullptr, true, 20, 6.0, "~6.5 GB",
         "editorial portrait of a dancer backstage, dramatic rim light", "photo"},
        {"pp-max", "Masterpiece", "30 steps — slow, sharpest detail", "crown", juggernaut, nullptr,
         true, 30, 6.0, "~6.5 GB",
         "cinematic portrait of a violinist in an old theatre, volumetric light", "photo"},
    };
    const KitRow creator[] = {
        {"cr-clip", "Social clip", "Wan 2.2 — animate ideas or photos into clips", "video", wan,
         nullptr, false, 0, 0.0, "~5 GB", "a cinematic drone shot over a coastal town at sunrise",
         "video"},
        {"cr-voice", "Podcast voice", "Natural local TTS — script to speech", "waveform", none,
         nullptr, false, 0, 0.0, "ready", "", "audio"},
        {"cr-persona", "Influencer starter", "Consistent character, post-ready packs",
         "theatermasks", none, nullptr, true, 0, 0.0, "ready", "", "persona"},
    };
    const KitRow animation[] = {
        {"an-fast", "Anime fast", "Animagine XL + Fast 8-step", "hare", animagine, "fast", false, 8,
         5.0, "~7.3 GB",
         "1girl, cherry blossom park, school uniform, dynamic pose, wind, detailed eyes", "photo"},
        {"an-max", "Anime max", "Animagine XL, 28 steps — clean lines", "crown", animagine, nullptr,
         false, 28, 7.0, "~6.5 GB",
         "1boy, samurai on a rooftop at dusk, cinematic composition, detailed background", "photo"},
        {"an-pixar", "Pixar style", "3D-cartoon look (Disney/Pixar type)", "face.smiling", pixar,
         nullptr, false, 0, 0.0, "~2 GB",
         "cute robot character with big expressive eyes, 3d cartoon style", "photo"},
    };

    // Generic, so it takes each fixed-size row array whatever its length. Rows become kits in
    // table order.
    auto kits = [](const auto& rows) {
        QList<SetupKit> list;
        for (const KitRow& r : rows) list.append(makeKit(r));
        return list;
    };
    // Four cases with 3, 4, 3 and 3 kits, in display order.
    return {
        {QStringLiteral("fastcurious"), QStringLiteral("Fast & Curious"),
         QStringLiteral("Speed-first — explore ideas in seconds"), QStringLiteral("bolt.car"),
         kits(fastCurious)},
        {QStringLiteral("portraitpro"), QStringLiteral("Portrait Pro"),
         QStringLiteral("People that look like photographs"),
         QStringLiteral("person.crop.rectangle.badge.plus"), kits(portraitPro)},
        {QStringLiteral("creator"), QStringLiteral("Creator Studio"),
         QStringLiteral("Video, voice and personas — beyond stills"), QStringLiteral("sparkles.tv"),
         kits(creator)},
        {QStringLiteral("animation"), QStringLiteral("Animation"),
         QStringLiteral("Anime & cartoon looks, ready to go"), QStringLiteral("paintbrush.pointed"),
         kits(animation)},
    };
}

}  // namespace

const QList<StudioCase>& studioCases() {
    // A function-local static is built on the first call and initialised once even with concurrent
    // callers; later calls return the same list.
    static const QList<StudioCase> cases = buildCases();
    return cases;
}

bool kitModelThere(const QString& model, const QList<DTModel>& dtModels,
                   const QList<ModelInfo>& offered) {
    const auto row = std::find_if(dtModels.cbegin(), dtModels.cend(),
                                  [&](const DTModel& m) { return m.ckpt == model; });
    // The first row with that exact checkpoint name decides alone. A row that is not downloaded
    // gives false even if `offered` lists the same id.
    if (row != dtModels.cend()) return row->downloaded;
    // With no such row, any offered model whose id equals the name counts as there.
    return std::any_of(offered.cbegin(), offered.cend(),
                       [&](const ModelInfo& m) { return m.id == model; });
}

bool kitReady(const SetupKit& kit, const QList<DTModel>& dtModels, const FastTiers& fastTiers,
              const QList<ModelInfo>& offered) {
    // An empty checkpoint skips this check, so a kit with neither a model nor a tier is ready at
    // once.
    if (!kit.modelCkpt.isEmpty() && !kitModelThere(kit.modelCkpt, dtModels, offered)) return false;
    if (!kit.fastTier) return true;
    const auto tier = fastTiers.constFind(*kit.fastTier);
    // A tier name missing from the table counts as not ready, the same as one that is not
    // installed.
    return tier != fastTiers.cend() && tier->installed;
}

}  // namespace kelmora
