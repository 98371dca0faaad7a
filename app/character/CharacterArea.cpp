/*
 * Hosts the character studio in the left panel and builds it only while it is on screen. The panel
 * listens to four workspace signals and rechecks visibility in sync, which creates the
 * InfluencerView when the influencer column shows and discards it when it hides. The persona store
 * is made once and outlives every view. Each view gets callbacks that queue and finish jobs on
 * this window's GenQueue, and one that hides the left panel.
 */
#include "CharacterArea.h"

#include <QPainter>
#include <QVBoxLayout>

#include "InfluencerView.h"
#include "PersonaStore.h"
#include "app/design/Glass.h"
#include "app/generate/GenQueue.h"
#include "app/window/LeftPanelTable.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "app/window/WorkspaceState.h"

namespace kelmora {

InfluencerPanel::InfluencerPanel(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("characterStudio"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    WorkspaceState& ws = context.state.workspace();
    // Each of these four changes can flip whether the studio column is visible.
    for (auto signal : {&WorkspaceState::leftPanelChanged, &WorkspaceState::showLeftPanelChanged,
                        &WorkspaceState::appModeChanged, &WorkspaceState::showHomeChanged})
        connect(&ws, signal, this, &InfluencerPanel::sync);
    // Runs once at construction so a panel that starts out shown builds its view at once.
    sync();
}

InfluencerView* InfluencerPanel::view() const {
    return m_view.data();
}

void InfluencerPanel::sync() {
    const WorkspaceState& ws = m_context.state.workspace();
    const bool shown = ws.leftPanel() == LeftPanel::influencer && LeftPanelTable::columnShown(ws);
    if (shown && !m_view) {
        // The callbacks capture the context rather than the panel and look up the queue each time
        // they are called.
        WindowContext* ctx = &m_context;
        auto enqueue = [ctx](const QString& label) {
            return GenQueue::forWindow(*ctx).enqueueJob(label);
        };
        auto finish = [ctx](const QUuid& id, const std::optional<QString>& error) {
            GenQueue::forWindow(*ctx).finishJob(id, error);
        };
        auto close = [ctx] { ctx->state.workspace().setShowLeftPanel(false); };
        // Made only on the first showing and parented to the panel, so each rebuilt view shares
        // it.
        if (!m_store) m_store = new PersonaStore(PersonaStore::defaultFilePath(), this);
        m_view = new InfluencerView(m_context, *m_store, enqueue, finish, close, this);
        layout()->addWidget(m_view);
        // A child added to an already visible parent stays hidden until it is shown explicitly.
        if (isVisible()) m_view->show();
    } else if (!shown && m_view) {
        // Leaving the studio discards its choices; a run under way finishes on its own.
        m_view->hide();
        // Deletion is deferred, so it stays safe when sync runs from the view's own close
        // callback.
        m_view->deleteLater();
        // Cleared now, so a sync that comes before the deferred deletion does not reuse the dying
        // view.
        m_view = nullptr;
    }
}

void InfluencerPanel::paintEvent(QPaintEvent*) {
    QPainter p(this);
    glassBGFill(p, QRectF(rect()));
}

void registerCharacter(ViewRegistry& registry) {
    registry.addLeftPanel(LeftPanel::influencer, [](WindowContext& context, QWidget* parent) {
        return new InfluencerPanel(context, parent);
    });
}

}  // namespace kelmora
