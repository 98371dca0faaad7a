#include "LeftModule.h"

#include <QHBoxLayout>

#include "LeftPanelHost.h"
#include "ViewRegistry.h"
#include "WindowContext.h"

namespace kelmora {

LeftModule::LeftModule(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("leftModule"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_rail = registry.rail() ? registry.rail()(context, this) : new QWidget(this);
    m_rail->setObjectName(QStringLiteral("rail"));
    m_rail->setFixedWidth(railWidth);
    row->addWidget(m_rail);
    m_host = new LeftPanelHost(context, registry, this);
    row->addWidget(m_host);
    connect(&context.state.workspace(), &WorkspaceState::showLeftPanelChanged, this,
            &LeftModule::sync);
    connect(m_host, &LeftPanelHost::currentPanelChanged, this, &LeftModule::sync);
    sync();
}

void LeftModule::sync() {
    m_host->setVisible(m_context.state.workspace().showLeftPanel() && m_host->hasPanel());
}

}  // namespace kelmora
