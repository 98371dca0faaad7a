#include "WindowLayers.h"

#include <QShortcut>
#include <QWidget>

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
        if (!window) return;
        WorkspaceState& workspace = context.state.workspace();
        auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), window);
        escape->setObjectName(QStringLiteral("escapeShortcut"));
        escape->setContext(Qt::WindowShortcut);
        QObject::connect(escape, &QShortcut::activated, window, [&workspace] {
            if (workspace.showPalette()) workspace.setShowPalette(false);
            if (workspace.showShortcuts()) workspace.setShowShortcuts(false);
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
