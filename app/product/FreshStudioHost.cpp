#include "FreshStudioHost.h"

#include <QVBoxLayout>

#include "app/window/WindowContext.h"

namespace kelmora {

FreshStudioHost::FreshStudioHost(WindowContext& context, AppMode mode, Make make, QWidget* parent)
    : QWidget(parent), m_context(context), m_mode(mode), m_make(std::move(make)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    connect(&context.state.workspace(), &WorkspaceState::appModeChanged, this,
            &FreshStudioHost::sync);
    sync();
}

void FreshStudioHost::sync() {
    const bool here = m_context.state.workspace().appMode() == m_mode;
    if (here && !m_view) {
        m_view = m_make(this);
        layout()->addWidget(m_view);
    } else if (!here && m_view) {
        // Work still in flight holds guarded pointers and lets go of the view's state.
        delete m_view.data();
    }
}

}  // namespace kelmora
