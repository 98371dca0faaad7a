/*
 * Wraps the registered home-page factory so every page it makes that is a HomeView gets a fresh
 * composer in its hero plus quick-start tiles and blueprint cards.
 */
#include "HomeComposerArea.h"

#include "BlueprintCards.h"
#include "HomeComposer.h"
#include "HomeHero.h"
#include "HomeView.h"
#include "QuickStartTiles.h"
#include "app/window/ViewRegistry.h"

namespace kelmora {

void registerHomeComposer(ViewRegistry& registry) {
    const ViewRegistry::ViewFactory page = registry.home();
    // With no home factory registered there is nothing to wrap.
    if (!page) return;
    registry.setHome([page](WindowContext& context, QWidget* parent) -> QWidget* {
        QWidget* view = page(context, parent);
        if (auto* home = qobject_cast<HomeView*>(view)) {
            home->hero()->setComposer(new HomeComposer(context));
            home->setSection(HomeSection::quickRow, new QuickStartTiles(context));
            home->setSection(HomeSection::blueprints, new BlueprintCards(context));
        }
        return view;
    });
}

}  // namespace kelmora
