/*
 * Keeps one cached answer about the selected cloud model's key and refreshes it through recheck()
 * on every signal that may change it. Each recheck is numbered so that only the newest reply is
 * kept. changed() fires only when the cached value flips.
 */
#include "CloudKeyCheck.h"

#include <QGuiApplication>
#include <QPointer>

#include "ModelWatch.h"
#include "app/window/WindowContext.h"

namespace kelmora {

CloudKeyCheck::CloudKeyCheck(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    ModelWatch::connect(context.app, this,
                        {&StudioModel::selectedModelIDChanged, &StudioModel::catalogChanged,
                         &StudioModel::engineModelsChanged, &StudioModel::keysChanged},
                        [this] { recheck(); });
    connect(&context.state.workspace(), &WorkspaceState::leftPanelChanged, this,
            &CloudKeyCheck::recheck);
    connect(&context.state.workspace(), &WorkspaceState::showLeftPanelChanged, this,
            &CloudKeyCheck::recheck);
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState s) {
        if (s == Qt::ApplicationActive) recheck();
    });
    recheck();
}

void CloudKeyCheck::recheck() {
    // The task is not awaited; its outcome reaches listeners only through changed().
    recheckTask();
}

QCoro::Task<> CloudKeyCheck::recheckTask() {
    // Example: two rechecks in a row take numbers 1 and 2. When the first reply comes back m_asked
    // is already 2, so that reply is dropped.
    const quint64 ask = ++m_asked;
    // The guarded pointer becomes null if this object is destroyed while the key store is still
    // answering.
    QPointer<CloudKeyCheck> self(this);
    std::shared_ptr<StudioModel> model = m_context.app.model();
    const std::optional<ModelInfo> selected = model->selectedModel();
    bool stored = true;
    if (selected && selected->kind == ModelKind::cloud)
        stored = co_await model->keyStatus(selected->providerID);
    // A newer question (another model chosen meanwhile) has the last word.
    if (!self || ask != m_asked) co_return;
    if (stored == m_keyStored) co_return;
    m_keyStored = stored;
    emit changed();
}

}  // namespace kelmora
