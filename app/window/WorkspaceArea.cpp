#include "WorkspaceArea.h"

#include <QHBoxLayout>
#include <QStackedLayout>

#include "RightModule.h"
#include "WindowContext.h"

namespace kelmora {

WorkspaceArea::WorkspaceArea(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent), m_context(context), m_registry(registry) {
    setObjectName(QStringLiteral("workspaceArea"));
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    m_stack = new QStackedLayout(this);
    m_stack->setContentsMargins(0, 0, 0, 0);
    // A workspace whose studio has not been registered is an empty region of the right size.
    m_empty = new QWidget(this);
    m_empty->setObjectName(QStringLiteral("emptyWorkspace"));
    m_stack->addWidget(m_empty);
    WorkspaceState& workspace = m_context.state.workspace();
    connect(&workspace, &WorkspaceState::appModeChanged, this, &WorkspaceArea::sync);
    connect(&workspace, &WorkspaceState::showHomeChanged, this, &WorkspaceArea::sync);
    connect(&workspace, &WorkspaceState::showRightPanelChanged, this, &WorkspaceArea::sync);
    sync();
}

QWidget* WorkspaceArea::currentView() const {
    return m_stack->currentWidget();
}

QWidget* WorkspaceArea::photoStudio() {
    if (m_photoStudio) return m_photoStudio;
    m_photoStudio = new QWidget(this);
    m_photoStudio->setObjectName(QStringLiteral("photoStudio"));
    auto* row = new QHBoxLayout(m_photoStudio);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_canvasArea = m_registry.canvasArea() ? m_registry.canvasArea()(m_context, m_photoStudio)
                                           : new QWidget(m_photoStudio);
    m_canvasArea->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    row->addWidget(m_canvasArea, 1);
    QWidget* tools =
        m_registry.toolsPanel() ? m_registry.toolsPanel()(m_context, m_photoStudio) : nullptr;
    m_rightModule = new RightModule(tools, m_photoStudio);
    row->addWidget(m_rightModule);
    m_stack->addWidget(m_photoStudio);
    return m_photoStudio;
}

QWidget* WorkspaceArea::viewFor(AppMode mode) {
    if (mode == AppMode::photo) {
        if (m_context.state.workspace().showHome() && m_registry.home()) {
            if (!m_home) {
                m_home = m_registry.home()(m_context, this);
                m_stack->addWidget(m_home);
            }
            return m_home;
        }
        if (m_context.state.workspace().showHome()) return m_empty;
        return photoStudio();
    }
    const ViewRegistry::ViewFactory* make = m_registry.workspace(mode);
    if (!make) return m_empty;
    QWidget*& view = m_studios[int(mode)];
    if (!view) {
        view = (*make)(m_context, this);
        m_stack->addWidget(view);
    }
    return view;
}

void WorkspaceArea::sync() {
    QWidget* next = viewFor(m_context.state.workspace().appMode());
    if (m_rightModule) m_rightModule->setVisible(m_context.state.workspace().showRightPanel());
    if (m_stack->currentWidget() == next) return;
    m_stack->setCurrentWidget(next);
    emit currentViewChanged();
}

}  // namespace kelmora
