#pragma once
// What the Civitai browser decides without widgets: whether a LoRA has a checkpoint it can run
// on, when a result offers its version menu, which file a row's buttons download, the texts of
// its lines and cards, and which names a NSFW download marks.
//
//     CivitaiPanelRules::baseMatches(u"Pony"_qs, sdxlCheckpoint);     // true: Pony is SDXL
//     CivitaiPanelRules::showsVersionMenu(model);                     // more than one file
//
// A base model matches a checkpoint through alias groups (Pony, Illustrious and NoobAI are
// SDXL; "Flux.2 D" that finds no FLUX.2 checkpoint still finds a FLUX one); a base that names no
// known family never matches.

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <optional>

#include "engine/core/DTModel.h"
#include "engine/core/TrainStatus.h"
#include "engine/media/EngineCivitaiRecords.h"

namespace kelmora {

// The file a row's button or menu item downloads, with what the download needs to know.
struct CivitaiChoice {
    QString url;
    QString filename;
    std::optional<QString> base;
    bool isLora = false;
    std::optional<QString> sha256;
    bool operator==(const CivitaiChoice&) const = default;
};

namespace CivitaiPanelRules {

// The model is a LoRA: its type holds "lora" in any letter case.
bool isLora(const CivitaiModel& model);

// Whether a LoRA made for `base` (Civitai's base-model name) runs on the checkpoint: both are
// read in lower case, the checkpoint as its file name, label and family. The alias groups are
// tried in order; a group the base names matches when the checkpoint names any alias of it,
// and a group that does not match hands on to the next.
bool baseMatches(const QString& base, const DTModel& model);

// A LoRA without a base fits anything; otherwise some downloaded checkpoint must match it.
bool hasCompatibleModel(const std::optional<QString>& base, const QList<DTModel>& models);

// The warning under a LoRA no downloaded checkpoint can run, or none.
std::optional<QString> compatibilityWarning(const CivitaiModel& model,
                                            const QList<DTModel>& models);

// The version menu is offered for more than one version, or one version with several files.
bool showsVersionMenu(const CivitaiModel& model);
// A version's section title: its name, then " · " and its base when it has one.
QString versionTitle(const CivitaiVersion& version);

// What the row's own button downloads: the model's default file.
CivitaiChoice defaultChoice(const CivitaiModel& model);
// What a version menu item downloads: that file, with the version's base (or the model's).
CivitaiChoice versionChoice(const CivitaiModel& model, const CivitaiVersion& version,
                            const CivitaiFile& file);

// A download is running: every row's download controls wait while it does.
bool isBusy(const std::optional<TrainStatus>& download);
// "Downloading… 120/6776 MB"; the size part is left out when the engine sends none.
QString downloadLineText(const std::optional<TrainStatus>& download);

// "6776 MB".
QString sizeText(int sizeMB);
QString tokenPlaceholder(bool hasToken);
QString emptyStateText(bool hasToken);
// Where the user creates a Civitai key (opened in the browser; the studio never fetches it).
QUrl accountPageUrl();

// The names a NSFW download marks: the file itself and the checkpoint the engine makes of it
// (".safetensors" and ".ckpt" taken out, ".ckpt" put back).
QStringList nsfwMarkNames(const QString& file);

}  // namespace CivitaiPanelRules
}  // namespace kelmora
