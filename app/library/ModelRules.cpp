// The naming rules of the model screens: categories, the library filter, families and their
// colours, symbols, licences and base families. Descriptions and memory estimates are in their
// own files.
#include "ModelRules.h"

#include <QSet>
#include <cmath>

#include "ModelRuleMatch.h"
#include "app/design/DT.h"
#include "kit/TextSearch.h"
#include "kit/TextTrim.h"

namespace kelmora::ModelRules {

namespace {

QColor rgb(float r, float g, float b) {
    return QColor::fromRgbF(r, g, b);
}

}  // namespace

// Built once on first use. Each chip is tested on its own, so one checkpoint can belong to several
// chips; a name holding "flux", for example, is in both Photorealistic and FLUX.
const QList<ModelCategory>& modelCategories() {
    static const QList<ModelCategory> table = {
        {u"All"_qs, u"square.grid.2x2"_qs, {}},
        {u"Photorealistic"_qs,
         u"camera"_qs,
         {u"realistic"_qs, u"real"_qs, u"photo"_qs, u"juggernaut"_qs, u"realvis"_qs, u"epic"_qs,
          u"cyber"_qs, u"photon"_qs, u"flux"_qs, u"z_image"_qs, u"z-image"_qs}},
        {u"Anime/Cartoon"_qs,
         u"paintbrush"_qs,
         {u"anime"_qs, u"anima"_qs, u"waifu"_qs, u"niji"_qs, u"pony"_qs, u"illustr"_qs, u"toon"_qs,
          u"cartoon"_qs, u"manga"_qs, u"comic"_qs, u"animagine"_qs, u"counterfeit"_qs, u"meina"_qs,
          u"disney"_qs, u"pixar"_qs, u"3dkx"_qs, u"mario"_qs}},
        {u"Fast"_qs,
         u"bolt"_qs,
         {u"turbo"_qs, u"lightning"_qs, u"lcm"_qs, u"hyper"_qs, u"schnell"_qs, u"distilled"_qs,
          u"nitro"_qs}},
        {u"Video"_qs,
         u"film"_qs,
         {u"ltx"_qs, u"svd"_qs, u"video"_qs, u"wan"_qs, u"mochi"_qs, u"hunyuan"_qs, u"animate"_qs,
          u"seedvr"_qs}},
        {u"Editing"_qs, u"wand.and.stars"_qs, {u"kontext"_qs, u"edit"_qs, u"pix2pix"_qs}},
        {u"Inpaint"_qs, u"lasso"_qs, {u"inpaint"_qs, u"fill"_qs}},
        {u"ControlNet"_qs,
         u"scope"_qs,
         {u"canny"_qs, u"depth"_qs, u"control"_qs, u"pose"_qs, u"scribble"_qs, u"lineart"_qs,
          u"softedge"_qs, u"mlsd"_qs}},
        {u"SDXL"_qs, u"cube"_qs, {u"sdxl"_qs, u"sd_xl"_qs, u"_xl_"_qs, u"xl_"_qs}},
        {u"FLUX"_qs, u"cube.transparent"_qs, {u"flux"_qs}},
    };
    return table;
}

const QStringList& fixedFamilyOrder() {
    static const QStringList order = {u"Imported"_qs, u"Z-Image"_qs,  u"FLUX.2"_qs,
                                      u"FLUX.1"_qs,   u"Qwen"_qs,     u"SDXL"_qs,
                                      u"Official"_qs, u"Community"_qs};
    return order;
}

QList<DTModel> filteredModels(const QList<DTModel>& models, const ModelLibraryFilter& filter,
                              const PrivateLock& lock) {
    const QString query = text::searchFold(text::trimSpaces(filter.search));
    // A category name that no chip has filters nothing, like "All".
    const ModelCategory* category = nullptr;
    // "All" skips the search entirely and leaves category null, which lets every model through the
    // category test.
    if (filter.category != u"All"_qs) {
        for (const ModelCategory& row : modelCategories())
            if (row.name == filter.category) {
                category = &row;
                break;
            }
    }
    QList<DTModel> shown;
    for (const DTModel& m : models) {
        if (lock.hides(m.ckpt)) continue;
        // The checkpoint name and the label are joined with a space and lowercased, so a key found
        // in either one counts, and the space keeps a key from matching across the join.
        if (category && !match::containsAny((m.ckpt + u' ' + m.label).toLower(), category->keys))
            continue;
        // An empty query lets every model through; otherwise a match in the label, checkpoint name
        // or family is enough.
        if (!query.isEmpty() && !text::searchFold(m.label).contains(query) &&
            !text::searchFold(m.ckpt).contains(query) &&
            !text::searchFold(m.family).contains(query))
            continue;
        shown.append(m);
    }
    return shown;
}

// Uses the same lock test as filteredModels but ignores the category and search, so the count does
// not change as the user filters.
qint64 visibleModelCount(const QList<DTModel>& models, const PrivateLock& lock) {
    qint64 count = 0;
    for (const DTModel& m : models)
        if (!lock.hides(m.ckpt)) ++count;
    return count;
}

// Example: families Community, Foo, SDXL, Foo give SDXL, Community, Foo. The fixed ones come in
// fixed order and the others in first-seen order, each listed once.
QStringList modelFamilies(const QList<DTModel>& models) {
    QSet<QString> present;
    QStringList others;
    for (const DTModel& m : models) {
        if (present.contains(m.family)) continue;
        present.insert(m.family);
        if (!fixedFamilyOrder().contains(m.family)) others.append(m.family);
    }
    QStringList families;
    for (const QString& name : fixedFamilyOrder())
        if (present.contains(name)) families.append(name);
    return families + others;
}

QColor familySwatch(const QString& family) {
    static const QList<std::pair<QString, QColor>> swatches = {
        {u"FLUX.2"_qs, rgb(0.40f, 0.62f, 0.95f)},  // blue
        {u"FLUX.1"_qs, rgb(0.46f, 0.78f, 0.74f)},  // teal
        {u"Z-Image"_qs, DT::accent},
        {u"Qwen"_qs, rgb(0.78f, 0.52f, 0.92f)},  // violet
        {u"Imported"_qs, DT::accent},
        {u"Official"_qs, rgb(0.46f, 0.78f, 0.74f)},   // teal
        {u"Community"_qs, rgb(0.62f, 0.62f, 0.70f)},  // grey
        {u"SDXL"_qs, rgb(0.95f, 0.74f, 0.36f)},       // amber
    };
    // Exact, case-sensitive comparison against the fixed family names; a family in any other case
    // falls through to the default.
    for (const auto& [name, colour] : swatches)
        if (name == family) return colour;
    return DT::textDim;
}

QColor modelFamilyColor(const QString& id) {
    static const QList<match::Row<QColor>> table = {
        {{u"z-image"_qs, u"zimage"_qs}, DT::accent},
        {{u"qwen"_qs}, rgb(0.78f, 0.52f, 0.92f)},
        {{u"sdxl"_qs, u"sd_xl"_qs, u"sd_v1"_qs}, rgb(0.95f, 0.74f, 0.36f)},
        {{u"klein"_qs, u"flux.2"_qs, u"flux2"_qs}, rgb(0.40f, 0.62f, 0.95f)},
        {{u"flux"_qs, u"schnell"_qs, u"dev"_qs, u"kontext"_qs, u"canny"_qs, u"depth"_qs},
         rgb(0.46f, 0.78f, 0.74f)},
    };
    // Row order decides overlaps: "flux_2_klein_4b" hits the "klein" row and is blue before the
    // plain "flux" row is tried. An id that hits no row gets the last colour.
    return match::firstHit(id.toLower(), table).value_or(rgb(0.55f, 0.60f, 0.95f));
}

// The tests run in priority order, so "flux_1_kontext_dev.ckpt" gets the wand before its suffix is
// ever checked. The very broad "sd" test comes last before the cloud default.
QString modelFamilyIcon(const QString& id) {
    const QString lower = id.toLower();
    if (match::containsAny(lower, {u"kontext"_qs, u"edit"_qs, u"pix2pix"_qs}))
        return u"wand.and.stars"_qs;
    if (match::containsAny(lower, {u"canny"_qs, u"depth"_qs, u"control"_qs}))
        return u"scribble.variable"_qs;
    // Engine checkpoints are named by file; the suffix is tested as the engine wrote it.
    if (id.endsWith(u".ckpt"_qs)) return u"cube.fill"_qs;
    if (match::containsAny(lower, {u"schnell"_qs, u"dev"_qs, u"z-image"_qs, u"qwen"_qs}))
        return u"cube.fill"_qs;
    if (lower.contains(u"sd"_qs)) return u"cube.fill"_qs;
    return u"cloud.fill"_qs;
}

bool isNonCommercial(const QString& ckpt) {
    const QString lower = ckpt.toLower();
    // FLUX with a tool or dev key is non-commercial, so "flux_1_dev_q8p" is true while
    // "flux_1_schnell" is false; Klein 9B and Hunyuan are flagged on their own.
    if (lower.contains(u"flux"_qs) &&
        match::containsAny(
            lower, {u"_dev"_qs, u"canny"_qs, u"depth"_qs, u"kontext"_qs, u"_fill"_qs, u"redux"_qs}))
        return true;
    return lower.contains(u"flux_2_klein_9b"_qs) || lower.contains(u"hunyuan"_qs);
}

std::optional<QString> baseFamily(const QString& ckpt) {
    // "flux_2" is tried before "flux", so a FLUX.2 name is never filed as FLUX.1.
    static const QList<match::Row<QString>> table = {
        {{u"flux_2"_qs, u"flux.2"_qs}, u"FLUX.2"_qs},
        {{u"flux"_qs}, u"FLUX.1"_qs},
        {{u"sd_xl"_qs, u"sdxl"_qs}, u"SDXL"_qs},
        {{u"z_image"_qs, u"z-image"_qs}, u"Z-Image"_qs},
        {{u"qwen"_qs}, u"Qwen"_qs},
        {{u"sd_v2"_qs}, u"SD 2.x"_qs},
        {{u"sd_v1"_qs, u"v1.5"_qs}, u"SD 1.5"_qs},
    };
    return match::firstHit(ckpt.toLower(), table);
}

// Example: 2.5 gives "3", −2.5 gives "-3" and 2.4 gives "2".
QString wholeNumberText(double value) {
    // std::round takes halves away from zero; QString::number never uses the user's locale.
    return QString::number(static_cast<qint64>(std::round(value)));
}

}  // namespace kelmora::ModelRules
