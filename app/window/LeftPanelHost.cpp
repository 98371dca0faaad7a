#include "LeftPanelHost.h"

#include <QStackedLayout>

#include "WindowContext.h"

namespace kelmora {

LeftPanelHost::LeftPanelHost(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent), m_context(context), m_registry(registry) {
    setObjectName(QStringLiteral("leftPanelHost"));
    setFixedWidth(panelWidth);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    m_empty = new QWidget(this);
    m_stack->addWidget(m_empty);
    WorkspaceState& workspace = m_context.state.workspace();
    connect(&workspace, &WorkspaceState::leftPanelChanged, this, &LeftPanelHost::sync);
    connect(&workspace, &WorkspaceState::appModeChanged, this, &LeftPanelHost::sync);
    sync();
}

QWidget* LeftPanelHost::currentPanel() const {
    QWidget* current = m_stack->currentWidget();
    return current == m_empty ? nullptr : current;
}

bool LeftPanelHost::hasPanel() const {
    const WorkspaceState& workspace = m_context.state.workspace();
    return m_registry.hasLeftPanel(workspace.leftPanel(), workspace.appMode());
}

void LeftPanelHost::sync() {
    const WorkspaceState& workspace = m_context.state.workspace();
    const ViewRegistry::ViewFactory* make =
        m_registry.leftPanel(workspace.leftPanel(), workspace.appMode());
    QWidget* next = m_empty;
    if (make) {
        QWidget*& panel = m_panels[make];
        if (!panel) {
            panel = (*make)(m_context, this);
            m_stack->addWidget(panel);
        }
        next = panel;
    }
    if (m_stack->currentWidget() == next) return;
    m_stack->setCurrentWidget(next);
    emit currentPanelChanged();
}

}  // namespace kelmora
