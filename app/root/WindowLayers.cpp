#include "WindowLayers.h"

#include <QShortcut>
#include <QWidget>

#include "OnboardingOverlay.h"
#include "app/window/CanvasState.h"
#include "app/window/CommandPalette.h"
#include "app/window/ShortcutsSheet.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"

namespace kelmora {

void registerWindowLayers(ViewRegistry& registry) {
    // The three are made when they first show: most starts show none of them.
    registry.addOverlay(
        OverlayLevel::palette,
        [](WindowContext& context, QWidget* parent) { return new CommandPalette(context, parent); },
        {[](WindowContext& context) { return context.state.workspace().showPalette(); },
         [](WindowContext& context, QObject* receiver, std::function<void()> check) {
             QObject::connect(&context.state.workspace(), &WorkspaceState::showPaletteChanged,
                              receiver, check);
         }});
    registry.addOverlay(
        OverlayLevel::palette,
        [](WindowContext& context, QWidget* parent) { return new ShortcutsSheet(context, parent); },
        {[](WindowContext& context) { return context.state.workspace().showShortcuts(); },
         [](WindowContext& context, QObject* receiver, std::function<void()> check) {
             QObject::connect(&context.state.workspace(), &WorkspaceState::showShortcutsChanged,
                              receiver, check);
         }});
    // The tour shows until it has been seen; it never comes back after.
    registry.addOverlay(
        OverlayLevel::onboarding,
        [](WindowContext& context, QWidget* parent) {
            return new OnboardingOverlay(context, parent);
        },
        {[](WindowContext& context) { return !context.state.settings().didOnboard(); },
         [](WindowContext& context, QObject* receiver, std::function<void()> check) {
             QObject::connect(&context.state.settings(), &WindowSettings::didOnboardChanged,
                              receiver, check);
         }});
    registry.addSetup([](WindowContext& context, QObject* owner) {
        auto* window = qobject_cast<QWidget*>(owner);
        if (!window) return;
        WorkspaceState& workspace = context.state.workspace();
        CanvasState& canvas = context.state.canvas();
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setObjectName(QStringLiteral("escapeShortcut"));
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, window, [&workspace, &canvas] {
            // The topmost thing closes: a layer over the window, else the comparison. A poster
            // shown large over the home page closes on a click only.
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
        OverlayState& overlays = context.state.overlays();
        QObject::connect(prefs, &QShortcut::activated, window, [&workspace, &overlays] {
            // As the palette's Preferences row: the sketch editor (which keeps its drawing)
            // steps aside so the preferences show; beneath an editor that holds its work only
            // while open, nothing changes unseen.
            if (overlays.editorHoldsWork()) return;
            overlays.setShowSketch(false);
            // The home page stays: the panel is there once the user leaves it (the palette's
            // Preferences row leaves it at once).
            workspace.setLeftPanel(LeftPanel::prefs);
            workspace.setShowLeftPanel(true);
        });
    });
}

}  // namespace kelmora
