/*
 * Keeps the objects the whole studio shares and two pieces of shared state. A guard folds
 * overlapping model-list refreshes into one extra round, announced by modelListsRefreshed. A count
 * of live FolderHold objects emits outputFolderReleased when it drops back to zero.
 */
#include "AppContext.h"

#include <QPointer>
#include <QSettings>
#include <utility>

#include <qcoro/qcorosignal.h>

#include "kit/AppPaths.h"

namespace kelmora {

AppContext::AppContext(std::unique_ptr<EngineClient> engine, std::shared_ptr<StudioModel> model,
                       std::shared_ptr<Clock> clock, QObject* parent)
    : QObject(parent),
      m_engine(engine.release()),
      m_updater(new UpdaterState(this)),
      m_clock(clock ? std::move(clock) : Clock::system()),
      m_model(std::move(model)) {
    // The client is released from its unique_ptr, so parenting it here is what deletes it with the
    // context.
    m_engine->setParent(this);
    Q_ASSERT(m_model);
}

AppContext::~AppContext() = default;

void AppContext::setModel(std::shared_ptr<StudioModel> model) {
    if (!model || model == m_model) return;
    m_model = std::move(model);
    emit modelChanged();
}

QCoro::Task<> AppContext::refreshModelLists() {
    // Set before the busy check so that a caller arriving mid-round makes the running loop go
    // round once more. For example, call A is inside refreshLoras when call B sets the flag and
    // waits. A's loop reads the lists again, then emits, and both return.
    m_listsDirty = true;
    if (m_refreshingLists) {
        // The round on its way reads once more for this call before it ends.
        co_await qCoro(this, &AppContext::modelListsRefreshed);
        co_return;
    }
    m_refreshingLists = true;
    QPointer<AppContext> self(this);
    while (m_listsDirty) {
        m_listsDirty = false;
        EngineClient& engine = *m_engine;
        co_await engine.refreshDTModels();
        // After each await the context may have been destroyed; the QPointer stops the loop before
        // any member is touched.
        if (!self) co_return;
        co_await engine.refreshLoras();
        if (!self) co_return;
        const QList<ModelInfo> models = co_await engine.localModels();
        if (!self) co_return;
        // A failed fetch answers an empty list; it never clears the engine's models.
        if (!models.isEmpty()) m_model->setEngineModels(models);
    }
    m_refreshingLists = false;
    emit modelListsRefreshed();
}

QString AppContext::outputRoot() {
    return QSettings().value(AppPaths::outputRootKey).toString();
}

void AppContext::setOutputRoot(const QString& path) {
    // An unchanged choice writes nothing and emits nothing, so the model is not rebuilt.
    if (path == outputRoot()) return;
    QSettings().setValue(AppPaths::outputRootKey, path);
    emit outputRootChanged();
}

AppContext::FolderHold::FolderHold(AppContext* context) : m_context(context) {
    ++m_context->m_folderHolds;
}

AppContext::FolderHold::FolderHold(FolderHold&& other) noexcept
    : m_context(std::exchange(other.m_context, nullptr)) {}

AppContext::FolderHold::~FolderHold() {
    // A moved-from hold has a null pointer, and a destroyed context nulls the QPointer, so only a
    // live hold on a live context counts down.
    if (m_context && --m_context->m_folderHolds == 0) emit m_context->outputFolderReleased();
}

}  // namespace kelmora
