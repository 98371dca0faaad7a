/*
 * Implements the Civitai panel's widget-free decisions as free functions that read CivitaiModel,
 * CivitaiVersion, DTModel and TrainStatus values and keep no state between calls. The
 * compatibility check runs from compatibilityWarning through hasCompatibleModel to baseMatches,
 * which compares a LoRA's base name with each checkpoint through the alias groups below. The other
 * functions pick what a row downloads and build the panel's texts.
 */
#include "CivitaiPanelRules.h"

namespace kelmora::CivitaiPanelRules {

namespace {

// Civitai's names for the families a checkpoint may belong to, in the order they are tried:
// SDXL and its offspring, FLUX.2 before FLUX, Z-Image, Qwen, SD 1.5.
const QList<QStringList>& aliasGroups() {
    // Built once, on the first call. The order matters because aliases overlap: "flux" is inside
    // "flux.2", so a "Flux.2 D" base tries the FLUX.2 group first and, when no checkpoint names
    // FLUX.2, falls through to the plain FLUX group.
    static const QList<QStringList> groups = {
        {u"pony"_qs, u"sdxl"_qs, u"sd xl"_qs, u"illustrious"_qs, u"noobai"_qs},
        {u"flux.2"_qs, u"flux2"_qs},
        {u"flux"_qs},
        {u"z-image"_qs, u"z image"_qs, u"z_image"_qs, u"zib"_qs},
        {u"qwen"_qs},
        {u"sd 1"_qs, u"sd1"_qs, u"1.5"_qs},
    };
    return groups;
}

// The substring tests are case-sensitive, so callers lower-case both sides first.
bool containsAny(const QString& text, const QStringList& keys) {
    for (const QString& key : keys)
        if (text.contains(key)) return true;
    return false;
}

}  // namespace

bool isLora(const CivitaiModel& model) {
    return model.type.toLower().contains(u"lora"_qs);
}

bool baseMatches(const QString& base, const DTModel& model) {
    const QString wanted = base.toLower();
    const QString have =
        (model.ckpt + QLatin1Char(' ') + model.label + QLatin1Char(' ') + model.family).toLower();
    // A group is tried only when the wanted base names it. For example, base "Pony" lowers to
    // "pony", which is in the first group, so a checkpoint whose file, label or family holds
    // "sdxl" or "illustrious" matches.
    for (const QStringList& group : aliasGroups()) {
        if (!containsAny(wanted, group)) continue;
        if (containsAny(have, group)) return true;
    }
    return false;
}

// Only downloaded checkpoints count, so an empty list gives false unless the base is absent.
bool hasCompatibleModel(const std::optional<QString>& base, const QList<DTModel>& models) {
    if (!base) return true;
    for (const DTModel& model : models)
        if (model.downloaded && baseMatches(*base, model)) return true;
    return false;
}

std::optional<QString> compatibilityWarning(const CivitaiModel& model,
                                            const QList<DTModel>& models) {
    if (!isLora(model) || hasCompatibleModel(model.base, models)) return std::nullopt;
    // Only a LoRA with a base can fail the test, so the base is there.
    return u"\u26A0\uFE0E A "_qs + model.base.value_or(QString()) +
           u"-based model is required — download one from Models"_qs;
}

// Absent versions give no menu. One version with two files gives a menu; one version with one file
// does not.
bool showsVersionMenu(const CivitaiModel& model) {
    if (!model.versions) return false;
    const QList<CivitaiVersion>& versions = *model.versions;
    return versions.size() > 1 || (versions.size() == 1 && versions.first().files.size() > 1);
}

QString versionTitle(const CivitaiVersion& version) {
    return version.base ? version.name + u" · "_qs + *version.base : version.name;
}

CivitaiChoice defaultChoice(const CivitaiModel& model) {
    return {model.downloadUrl, model.filename, model.base, isLora(model), model.sha256};
}

CivitaiChoice versionChoice(const CivitaiModel& model, const CivitaiVersion& version,
                            const CivitaiFile& file) {
    // The version's own base wins, and a version without one takes the model's.
    return {file.downloadUrl, file.name, version.base ? version.base : model.base, isLora(model),
            file.sha256};
}

bool isBusy(const std::optional<TrainStatus>& download) {
    return download && download->status == u"downloading"_qs;
}

// Without a log the text ends at "Downloading… ", trailing space included.
QString downloadLineText(const std::optional<TrainStatus>& download) {
    QString text = u"Downloading… "_qs;
    if (download && download->log) text += *download->log;
    return text;
}

QString sizeText(int sizeMB) {
    return QString::number(sizeMB) + u" MB"_qs;
}

QString tokenPlaceholder(bool hasToken) {
    return hasToken ? u"Civitai API key (saved ✓ — paste to replace)"_qs
                    : u"Civitai API key (required for search)"_qs;
}

QString emptyStateText(bool hasToken) {
    return hasToken ? u"Search for checkpoints or LoRAs and download them straight into your "
                      u"library."_qs
                    : u"Civitai now requires a free API key to search. Create one in seconds, "
                      u"paste it below, then search."_qs;
}

QUrl accountPageUrl() {
    return QUrl(u"https://civitai.com/user/account"_qs);
}

// "a.safetensors" gives {"a.safetensors", "a.ckpt"}. "a.ckpt" turns back into "a.ckpt", so it is
// returned once.
QStringList nsfwMarkNames(const QString& file) {
    QString ckpt = file;
    ckpt.remove(u".safetensors"_qs);
    ckpt.remove(u".ckpt"_qs);
    ckpt += u".ckpt"_qs;
    return ckpt == file ? QStringList{file} : QStringList{file, ckpt};
}

}  // namespace kelmora::CivitaiPanelRules
