/*
 * Registers the window's layers and two window-wide shortcuts with the view registry. The command
 * palette and shortcuts sheet are both built at the palette level, and the onboarding overlay at
 * the onboarding level. Each is made by a factory that the registry calls with a context and a
 * parent. The setup step adds Escape and Ctrl+Comma to the window, and both act only on the
 * workspace and canvas state.
 */
#include "WindowLayers.h"

#include <QShortcut>
#include <QWidget>

#include "CanvasState.h"
#include "CommandPalette.h"
#include "OnboardingOverlay.h"
#include "ShortcutsSheet.h"
#include "ViewRegistry.h"
#include "WindowContext.h"

namespace kelmora {

void registerWindowLayers(ViewRegistry& registry) {
    registry.addOverlay(OverlayLevel::palette, [](WindowContext& context, QWidget* parent) {
        return new CommandPalette(context, parent);
    });
    registry.addOverlay(OverlayLevel::palette, [](WindowContext& context, QWidget* parent) {
        return new ShortcutsSheet(context, parent);
    });
    registry.addOverlay(OverlayLevel::onboarding, [](WindowContext& context, QWidget* parent) {
        return new OnboardingOverlay(context, parent);
    });
    registry.addSetup([](WindowContext& context, QObject* owner) {
        auto* window = qobject_cast<QWidget*>(owner);
        // Shortcuts need a widget to live on, so an owner that is not one gets no shortcuts.
        if (!window) return;
        WorkspaceState& workspace = context.state.workspace();
        CanvasState& canvas = context.state.canvas();
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setObjectName(QStringLiteral("escapeShortcut"));
        escape->setContext(Qt::WindowShortcut);
        // The states are captured by reference, and Qt drops this connection only when the window
        // goes, so they must outlive the window.
        QObject::connect(escape, &QShortcut::activated, window, [&workspace, &canvas] {
            // The topmost thing closes: a layer over the window, else the comparison.
            if (workspace.showPalette() || workspace.showShortcuts()) {
                workspace.setShowPalette(false);
                workspace.setShowShortcuts(false);
            } else if (canvas.compareMode()) {
                canvas.setCompareMode(false);
            }
        });
        auto* prefs = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), window);
        prefs->setObjectName(QStringLiteral("preferencesShortcut"));
        prefs->setContext(Qt::WindowShortcut);
        QObject::connect(prefs, &QShortcut::activated, window, [&workspace] {
            workspace.setLeftPanel(LeftPanel::prefs);
            workspace.setShowLeftPanel(true);
        });
    });
}

}  // namespace kelmora
