#include "SpeedTierActions.h"

#include <QPointer>

#include "ModelLibraryActions.h"
#include "app/generate/GenerationState.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/installer/EngineProcess.h"
#include "kit/StudioModel.h"

namespace kelmora {

SpeedTierActions::SpeedTierActions(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

void SpeedTierActions::selectFastMode(const QString& tier) {
    if (tier == QStringLiteral("off")) {
        ++m_picks;
        m_context.state.settings().setFastMode(tier);
        return;
    }
    selectFastModeTask(tier);
}

QCoro::Task<> SpeedTierActions::selectFastModeTask(QString tier) {
    const QPointer<SpeedTierActions> self(this);
    const quint64 pick = ++m_picks;
    // Any failure reads as an empty table, so with the engine down every tier asks first.
    FastTiers tiers = co_await m_context.engine().fastStatus();
    if (!self) co_return;
    const auto entry = tiers.constFind(tier);
    const bool installed = entry != tiers.cend() && entry->installed;
    m_context.engineProcess.setFastTiers(std::move(tiers));
    // The user picked again meanwhile: that pick decides, not this answer.
    if (pick != m_picks) co_return;
    if (installed)
        m_context.state.settings().setFastMode(tier);
    else
        m_context.state.generation().setConfirmFastTier(tier);
}

QString SpeedTierActions::tierTitle(const QString& tier) {
    return tier == QStringLiteral("fast") ? QStringLiteral("Fast") : QStringLiteral("Turbo");
}

QString SpeedTierActions::downloadStartText(const QString& tier, int sizeMB) {
    return QStringLiteral(
               "Downloading the %1 accelerator (~%2 MB, one time)… The ⚡ icon shows "
               "progress.")
        .arg(tierTitle(tier))
        .arg(sizeMB);
}

void SpeedTierActions::downloadFastTier(const QString& tier) {
    downloadFastTierTask(tier);
}

QCoro::Task<> SpeedTierActions::downloadFastTierTask(QString tier) {
    const QPointer<SpeedTierActions> self(this);
    const FastTiers& known = m_context.engineProcess.fastTiers();
    const auto entry = known.constFind(tier);
    const int size = entry != known.cend() ? entry->size_mb : defaultTierSizeMB;
    m_context.showToast(downloadStartText(tier, size));
    // The one download state the composer's icon, the Generate control and the run all read.
    GenerationState& generation = m_context.state.generation();
    generation.setFastDownloading(tier);

    // The engine answers when the file is on disk, which can take minutes: the call runs on
    // the long session.
    const OptionalText error = co_await m_context.engine().ensureFast(tier);
    if (!self) co_return;
    if (error) {
        m_context.showToast(*error);
        generation.setFastDownloading(std::nullopt);
        co_return;
    }
    FastTiers after = co_await m_context.engine().fastStatus();
    if (!self) co_return;
    m_context.engineProcess.setFastTiers(std::move(after));
    // The install succeeded, so the tier is there whatever the second status request said.
    m_context.state.settings().setFastMode(tier);
    m_context.showToast(QStringLiteral("✓ ") + tierTitle(tier) +
                        QStringLiteral(" mode is on — next generations use it"));
    generation.setFastDownloading(std::nullopt);
}

void SpeedTierActions::downloadEditModel(const StoredGeneration& item) {
    downloadEditModelTask(item);
}

QCoro::Task<> SpeedTierActions::downloadEditModelTask(StoredGeneration item) {
    const QPointer<SpeedTierActions> self(this);
    EngineClient& engine = m_context.engine();
    m_context.showToast(
        QStringLiteral("Downloading Qwen-Image-Edit (~15 GB, one time)… progress in Models."));
    // The request reads the checkpoint list again, so the library shows the new row at once.
    const OptionalText error = co_await engine.downloadDTModel(editCheckpoint);
    if (!self) co_return;
    if (error) {
        m_context.showToast(QStringLiteral("Edit model download failed: ") + *error);
        co_return;
    }
    co_await engine.pollWhileDownloading();
    if (!self) co_return;
    co_await ModelLibraryActions::reloadEngineModels(m_context);
    if (!self) co_return;

    bool ready = false;
    for (const DTModel& row : engine.dtModels())
        if (row.ckpt == editCheckpoint) {
            ready = row.downloaded;
            break;
        }
    if (!ready) {
        m_context.showToast(
            QStringLiteral("The edit model didn't finish downloading — see Models."));
        co_return;
    }
    StudioModel& model = m_context.model();
    model.setSelectedModelID(editCheckpoint);
    // The image keeps the project it had when the user asked; its path is worked out now.
    model.setInitImagePath(model.imageURL(item));
    m_context.showToast(QStringLiteral(
        "✓ Edit ready — write an instruction (e.g. \"make the eyes blue\") → Edit."));
}

}  // namespace kelmora
