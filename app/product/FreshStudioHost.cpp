#include "FreshStudioHost.h"

#include <QVBoxLayout>

#include "app/window/WindowContext.h"

namespace kelmora {

FreshStudioHost::FreshStudioHost(WindowContext& context, AppMode mode, Make make, QWidget* parent,
                                 Busy busy, Ended ended)
    : QWidget(parent),
      m_context(context),
      m_mode(mode),
      m_make(std::move(make)),
      m_busy(std::move(busy)),
      m_ended(ended) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_keptCheck.setInterval(keptCheckMs);
    connect(&m_keptCheck, &QTimer::timeout, this, &FreshStudioHost::dropKeptWhenIdle);
    connect(&context.state.workspace(), &WorkspaceState::appModeChanged, this,
            &FreshStudioHost::sync);
    sync();
}

void FreshStudioHost::sync() {
    const bool here = m_context.state.workspace().appMode() == m_mode;
    if (here && !m_view) {
        if (m_kept) {
            // Back while the run goes on: its studio, with its progress (or, with
            // Ended::show, the run's results once it has ended).
            m_view = m_kept;
            m_kept = nullptr;
            m_keptCheck.stop();
            m_view->show();
            return;
        }
        m_view = m_make(this);
        layout()->addWidget(m_view);
    } else if (!here && m_view) {
        if (m_busy && m_busy(m_view)) {
            m_kept = m_view;
            m_view = nullptr;
            m_kept->hide();
            m_keptCheck.start();
            return;
        }
        // Work still in flight holds guarded pointers and lets go of the view's state.
        delete m_view.data();
    }
}

void FreshStudioHost::dropKeptWhenIdle() {
    if (!m_kept) {
        m_keptCheck.stop();
        return;
    }
    if (m_busy && m_busy(m_kept)) return;
    m_keptCheck.stop();
    // The run ended while the user was away: what it made waits for the user's return.
    if (m_ended == Ended::show) return;
    delete m_kept.data();
}

}  // namespace kelmora
