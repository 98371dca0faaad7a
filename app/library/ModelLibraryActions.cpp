#include "ModelLibraryActions.h"

#include <QPointer>
#include <QSettings>
#include <QStringList>
#include <algorithm>

#include "ModelRowRules.h"
#include "NsfwMarks.h"
#include "PrivateLock.h"
#include "app/generate/GenerationRules.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

const DTModel* findRow(const QList<DTModel>& rows, const QString& ckpt) {
    for (const DTModel& row : rows)
        if (row.ckpt == ckpt) return &row;
    return nullptr;
}

}  // namespace

ModelLibraryActions::ModelLibraryActions(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

void ModelLibraryActions::requestDownload(const DTModel& model) {
    if (ModelRowRules::needsWarning(model, m_fit)) {
        m_context.state.overlays().setConfirmNCModel(model);
        return;
    }
    startModelDownload(model.ckpt);
}

void ModelLibraryActions::startModelDownload(const QString& ckpt) {
    downloadTask(ckpt);
}

QCoro::Task<> ModelLibraryActions::reloadEngineModels(WindowContext& context) {
    co_await context.app.refreshModelLists();
}

QCoro::Task<> ModelLibraryActions::downloadTask(QString ckpt) {
    const QPointer<ModelLibraryActions> self(this);
    EngineClient& engine = m_context.engine();
    // The request reads the checkpoint list again whatever its answer, so the row turns to
    // "downloading" as soon as the engine has taken the job.
    const OptionalText error = co_await engine.downloadDTModel(ckpt);
    if (!self) co_return;
    if (error) {
        m_context.showToast(QStringLiteral("Download couldn't start: ") + *error);
        co_return;
    }
    // Ends once no checkpoint at all is downloading, or when the engine stops answering; with
    // several downloads running, each task waits for the last of them.
    co_await engine.pollWhileDownloading();
    if (!self) co_return;
    co_await reloadEngineModels(m_context);
    if (!self) co_return;
    // A finished model becomes the selected one, except a control model (Canny, depth, …):
    // it guides the tools that ask for it and would make every later image from outlines. Nor
    // does a checkpoint the engine doesn't serve as an image model (a video model, or one whose
    // model list could not be read): selected, the studio would show "Pick a model" while the
    // user's own choice is gone.
    const DTModel* row = findRow(engine.dtModels(), ckpt);
    StudioModel& model = m_context.model();
    if (row && row->downloaded && !GenerationRules::isControlModel(ckpt) &&
        model.effectiveCatalog().model(ckpt))
        model.setSelectedModelID(ckpt);
}

void ModelLibraryActions::cancelDownload(const QString& ckpt) {
    cancelTask(ckpt);
}

QCoro::Task<> ModelLibraryActions::cancelTask(QString ckpt) {
    const QPointer<ModelLibraryActions> self(this);
    const OptionalText error = co_await m_context.engine().cancelDTModelDownload(ckpt);
    if (!self) co_return;
    if (error) m_context.showToast(QStringLiteral("Cancel failed: ") + *error);
}

void ModelLibraryActions::deleteModel(const QString& ckpt) {
    deleteTask(ckpt);
}

QCoro::Task<> ModelLibraryActions::deleteTask(QString ckpt) {
    const QPointer<ModelLibraryActions> self(this);
    const OptionalText error = co_await m_context.engine().deleteDTModel(ckpt);
    if (!self) co_return;
    if (error) m_context.showToast(QStringLiteral("Delete failed: ") + *error);
    co_await reloadEngineModels(m_context);
}

void ModelLibraryActions::toggleNSFW(const QString& id) {
    nsfwmarks::toggle(m_context.state.library(), id);
}

void ModelLibraryActions::refresh() {
    refreshTask();
}

QCoro::Task<> ModelLibraryActions::refreshTask() {
    co_await m_context.engine().refreshDTModels();
}

bool ModelLibraryActions::shouldLoad(bool online, bool listEmpty, bool lastFetchFailed) {
    return online && (listEmpty || lastFetchFailed);
}

QCoro::Task<bool> ModelLibraryActions::loadIfNeeded() {
    EngineClient& engine = m_context.engine();
    if (!shouldLoad(engine.online(), engine.dtModels().isEmpty(), engine.lastError().has_value()))
        co_return false;
    co_await engine.refreshDTModels();
    co_return true;
}

}  // namespace kelmora
