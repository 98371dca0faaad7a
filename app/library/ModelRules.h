#pragma once
// What the studio knows about a model from its name alone: the library's categories and filter,
// the family sections and their colours, a colour, symbol and one-line description for any model
// id, the memory estimate of a checkpoint, the non-commercial licence flag and the base family a
// LoRA must match. Every rule is a fixed table of lowercase substrings tried in order, the first
// hit deciding; nothing is stored or cached.
//
//     ModelRules::modelFamilyColor(u"flux_2_klein_4b_q6p.ckpt"_qs);   // blue
//     ModelRules::estSizeGB(u"wan_v2.1_1.3b_480p_q8p.ckpt"_qs);       // 1.43
//     ModelRules::baseFamily(u"sd_xl_base_1.0.ckpt"_qs);              // "SDXL"
//
// How a model fits this computer's memory is ModelFit's part.

#include <QColor>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "PrivateLock.h"
#include "engine/core/DTModel.h"

namespace kelmora {

// One chip of the model library: a name, its symbol and the lowercase keys a checkpoint's name
// or label must hold to belong to it ("All" has none and holds everything).
struct ModelCategory {
    QString name;
    QString icon;
    QStringList keys;
    bool operator==(const ModelCategory&) const = default;
};

// What the model library's search field and category chips ask for.
struct ModelLibraryFilter {
    QString search;
    QString category = QStringLiteral("All");
    bool operator==(const ModelLibraryFilter&) const = default;
};

namespace ModelRules {

// The category chips, in chip order, "All" first.
const QList<ModelCategory>& modelCategories();

// The family sections that always come first, in this order, when a model has them.
const QStringList& fixedFamilyOrder();

// The engine's checkpoints that the library shows: without the NSFW-marked ones while the
// private lock is closed, then those in the chosen category, then those whose label,
// checkpoint name or family holds the search text (spaces and tabs around it ignored, letter
// case folded by text::searchFold). The engine's order is kept.
QList<DTModel> filteredModels(const QList<DTModel>& models, const ModelLibraryFilter& filter,
                              const PrivateLock& lock);

// How many checkpoints the private lock lets the library show; the library's header count, so
// that a closed lock does not give away how many models it hides.
qint64 visibleModelCount(const QList<DTModel>& models, const PrivateLock& lock);

// The family section titles: the fixed families that occur, in fixed order, then every other
// family in the order it first occurs. Worked out over all checkpoints, hidden ones included.
QStringList modelFamilies(const QList<DTModel>& models);

// The swatch of a family section (exact family name); DT::textDim for any other name.
QColor familySwatch(const QString& family);

// The colour of a model's tile, from its id or checkpoint name.
QColor modelFamilyColor(const QString& id);

// The symbol on a model's tile: a wand for edit models, a scribble for ControlNets, a cube for
// local checkpoints and a cloud for everything else.
QString modelFamilyIcon(const QString& id);

// The one-line description: the hand-written one for this exact id when there is one, else the
// first matching row of the family table, else a plain default.
QString modelDescription(const QString& id);
// The text of a model nothing describes.
QString defaultModelDescription();

// The estimated memory a checkpoint needs, in GB of 2^30 bytes: its parameter count (the first
// number directly followed by "b" in its name, or a known size for SD names) times a factor for
// its precision, plus the text encoders' share for the big families. None when the name gives
// no parameter count.
std::optional<double> estSizeGB(const QString& ckpt);
inline std::optional<double> estSizeGB(const DTModel& model) {
    return estSizeGB(model.ckpt);
}

// The recommended RAM for an estimate: 8, 16, 32 or 64 GB.
int recRAMTier(double estimateGB);
// "≥16 GB RAM".
QString recRAM(double estimateGB);

// Whether the checkpoint's licence forbids commercial use (FLUX.1 dev and its tools, FLUX.2
// Klein 9B, Hunyuan).
bool isNonCommercial(const QString& ckpt);

// The family a LoRA trained on this checkpoint belongs to ("FLUX.2", "FLUX.1", "SDXL",
// "Z-Image", "Qwen", "SD 2.x", "SD 1.5"), or none.
std::optional<QString> baseFamily(const QString& ckpt);

// `value` rounded to a whole number, halves away from zero, as plain digits ("12", "-3").
QString wholeNumberText(double value);

}  // namespace ModelRules

}  // namespace kelmora
