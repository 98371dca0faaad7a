#include "KitApplier.h"

#include <QPointer>

#include "engine/core/EngineClient.h"
#include "kit/Observable.h"
#include "kit/StudioModel.h"
#include "kit/TextTrim.h"

namespace kelmora {

KitApplier::KitApplier(EngineClient& engine, KitTarget& target, QObject* parent)
    : QObject(parent), m_engine(engine), m_target(target) {}

void KitApplier::setKitBusy(std::optional<QString> id) {
    setIfChanged(this, m_kitBusy, std::move(id), &KitApplier::kitBusyChanged);
}

QString KitApplier::label(const SetupKit& kit, const QString& caseTitle) {
    return caseTitle.isEmpty() ? kit.title : caseTitle + QStringLiteral(" · ") + kit.title;
}

QString KitApplier::busyText(const QString& busyTitle) {
    return QStringLiteral("Still setting up \u201C%1\u201D — try again when it's ready.")
        .arg(busyTitle);
}

bool KitApplier::applyKit(const SetupKit& kit, const QString& caseTitle) {
    if (m_kitBusy) {
        m_target.showToast(busyText(m_busyTitle));
        return false;
    }
    // The task runs on by itself; kitBusy is set before this returns.
    applyKitTask(kit, caseTitle);
    return true;
}

QCoro::Task<KitApplier::Outcome> KitApplier::applyKitTask(SetupKit kit, QString caseTitle) {
    if (m_kitBusy) {
        m_target.showToast(busyText(m_busyTitle));
        co_return Outcome::refused;
    }
    const QPointer<KitApplier> self(this);
    m_busyTitle = kit.title;
    setKitBusy(kit.id);

    if (!kit.modelCkpt.isEmpty()) {
        const bool onEngine = co_await ensureCheckpoint(kit);
        if (!self || !onEngine) co_return Outcome::failed;
    }
    const bool tierSet = co_await ensureSpeedTier(kit);
    if (!self || !tierSet) co_return Outcome::failed;
    configure(kit, caseTitle);
    co_return Outcome::applied;
}

QCoro::Task<bool> KitApplier::ensureCheckpoint(const SetupKit& kit) {
    // A model the studio already offers without a checkpoint row (the engine's short id, a
    // cloud model) has nothing to download.
    if (kitModelThere(kit.modelCkpt, m_engine.dtModels(),
                      m_target.studioModel().effectiveCatalog().models()))
        co_return true;
    const QPointer<KitApplier> self(this);
    const QString ckpt = kit.modelCkpt;

    m_target.showToast(downloadingModelText);
    // The request re-reads the checkpoint list whatever its answer.
    const OptionalText error = co_await m_engine.downloadDTModel(ckpt);
    if (!self) co_return false;
    if (error) {
        finish(failedPrefix + *error);
        co_return false;
    }
    // Follows the download for as long as it runs; ends early when the engine stops answering.
    co_await m_engine.pollWhileDownloading();
    if (!self) co_return false;
    const QList<ModelInfo> models = co_await m_engine.localModels();
    if (!self) co_return false;
    // An empty answer is a failed fetch: keep the models (and the selection) the studio has.
    if (!models.isEmpty()) m_target.studioModel().setEngineModels(models);

    // Downloaded means its checkpoint row says so.
    if (!kitModelThere(ckpt, m_engine.dtModels(), {})) {
        finish(downloadUnfinishedText);
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KitApplier::ensureSpeedTier(const SetupKit& kit) {
    if (!kit.fastTier) {
        m_target.setFastMode(QStringLiteral("off"));
        co_return true;
    }
    const QPointer<KitApplier> self(this);
    const QString tier = *kit.fastTier;

    // A failed status request gives an empty table: the tier then counts as not installed.
    const FastTiers tiers = co_await m_engine.fastStatus();
    if (!self) co_return false;
    m_target.setFastTiers(tiers);
    const auto entry = tiers.constFind(tier);
    if (entry != tiers.cend() && entry->installed) {
        m_target.setFastMode(tier);
        co_return true;
    }

    m_target.showToast(downloadingAcceleratorText);
    m_target.setFastDownloading(tier);
    // Installing runs on the engine's long session: the engine answers when the file is there.
    const OptionalText error = co_await m_engine.ensureFast(tier);
    if (!self) co_return false;
    m_target.setFastDownloading(std::nullopt);
    if (error) {
        finish(failedPrefix + *error);
        co_return false;
    }
    const FastTiers after = co_await m_engine.fastStatus();
    if (!self) co_return false;
    m_target.setFastTiers(after);
    // A successful install means the tier is there, whatever the second status request said.
    m_target.setFastMode(tier);
    co_return true;
}

void KitApplier::configure(const SetupKit& kit, const QString& caseTitle) {
    m_target.setPhotorealBoost(kit.photoreal);
    const QString caseLabel = label(kit, caseTitle);
    m_target.setActiveCase(caseLabel, kit.id);

    QString suffix;
    if (kit.workspace == QLatin1String("video")) {
        // The video studio generates with its own checkpoint setting, not the image model.
        m_target.setVideoModel(kit.modelCkpt);
        m_target.openKitWorkspace(KitWorkspace::video);
        suffix = QStringLiteral(" — describe a scene (or attach a photo) and Generate");
    } else if (kit.workspace == QLatin1String("audio")) {
        m_target.openKitWorkspace(KitWorkspace::audio);
        suffix = QStringLiteral(" — type a script and pick a voice");
    } else if (kit.workspace == QLatin1String("persona")) {
        m_target.openKitWorkspace(KitWorkspace::persona);
        suffix = QStringLiteral(" — create a persona, then generate packs");
    } else {
        StudioModel& model = m_target.studioModel();
        model.setSelectedModelID(kit.modelCkpt);
        // Always written, 0 included: 0 hands the choice back to the model.
        model.setSteps(kit.steps);
        model.setGuidance(kit.guidance);
        if (!kit.negative.isEmpty()) model.setNegativePrompt(kit.negative);
        if (kit.width >= 1 && kit.height >= 1) {
            model.setWidth(kit.width);
            model.setHeight(kit.height);
        }
        if (!kit.loras.isEmpty()) model.setSelectedLoras(kit.loras);
        // The starter prompt never replaces words the user has typed.
        if (!kit.templateText.isEmpty() && text::trimSpaces(model.prompt()).isEmpty())
            model.setPrompt(kit.templateText);
        suffix = QStringLiteral(" is ready — edit the starter prompt and generate");
    }
    finish(QStringLiteral("✓ ") + caseLabel + suffix);
}

void KitApplier::finish(const QString& toast) {
    m_target.showToast(toast);
    setKitBusy(std::nullopt);
}

}  // namespace kelmora
