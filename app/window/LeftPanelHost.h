#pragma once
// The panel column beside the rail: shows the registered panel for the window's left-panel
// choice in the current workspace. Each panel is made the first time it is chosen and kept, so
// its scroll position and drafts survive switching away and back.

#include <QHash>
#include <QWidget>

#include "ViewRegistry.h"

class QStackedLayout;

namespace kelmora {

struct WindowContext;

class LeftPanelHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = 312;

    LeftPanelHost(WindowContext& context, const ViewRegistry& registry, QWidget* parent);

    // The panel shown now, or none when the choice has no registered panel.
    QWidget* currentPanel() const;
    // Whether the column has something to show for the current state.
    bool hasPanel() const;

signals:
    void currentPanelChanged();

private:
    void sync();

    WindowContext& m_context;
    const ViewRegistry& m_registry;
    QStackedLayout* m_stack;
    // One panel per registered factory (a panel registered for every workspace is one view).
    QHash<const void*, QWidget*> m_panels;
    QWidget* m_empty;
};

}  // namespace kelmora
