/*
 * Registers the tools area with a window's view registry. It adds a setup step that creates the
 * history actions, the interrogation service and a history watch, and fills the window's hooks
 * from them. It also adds a factory for the tools panel that shares the services the setup filled.
 */
#include "ToolsArea.h"

#include <memory>

#include "Interrogation.h"
#include "ToolsPanel.h"
#include "ToolsServices.h"
#include "app/history/HistoryActions.h"
#include "app/history/HistoryWatch.h"
#include "app/history/ImageMenu.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerTools(ViewRegistry& registry) {
    // One set of services per window: the registry belongs to the window being built.
    auto services = std::make_shared<ToolsServices>();
    const ViewRegistry* views = &registry;
    registry.addSetup([services, views](WindowContext& context, QObject* owner) {
        // Parented to owner, so the pointers the hooks capture stay valid while owner lives.
        auto* history = new HistoryActions(context, owner);
        services->history = history;
        services->interrogation = new Interrogation(context, owner);
        new HistoryWatch(context.app, owner);

        WindowActions& hooks = context.actions;
        hooks.navigateHistory = [history](int delta) { history->navigateHistory(delta); };
        hooks.deleteGen = [history](const StoredGeneration& item) { history->deleteGen(item); };
        hooks.loadSettings = [history](const StoredGeneration& item) {
            history->loadSettings(item);
        };
        hooks.copySettings = [history] { history->copySettings(); };
        hooks.pasteSettings = [history] { history->pasteSettings(); };
        // Every hook is filled by now; the sheet is there when some area registered it.
        ImageMenu::Options options;
        // Read once, when the setup runs; the menu options do not follow later changes.
        options.replaceBackground = bool(views->replaceBackgroundSheet());
        WindowContext* ctx = &context;
        hooks.imageMenu = [ctx, history, options](QMenu& menu, const StoredGeneration& item) {
            ImageMenu::fill(menu, *ctx, *history, item, options);
        };
    });
    registry.setToolsPanel([services](WindowContext& context, QWidget* parent) -> QWidget* {
        // ToolsPanel takes the services by value, so it copies the pointers as they are when the
        // panel is built.
        return new ToolsPanel(context, *services, parent);
    });
}

}  // namespace kelmora
