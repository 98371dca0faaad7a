#include "HomeArea.h"

#include <QPointer>
#include <memory>

#include "DeckCard.h"
#include "HomeStarter.h"
#include "HomeView.h"
#include "Posters.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerHome(ViewRegistry& registry) {
    // One registry per window, so each window gets its own starter service.
    auto starter = std::make_shared<QPointer<HomeStarter>>();
    registry.addSetup([starter](WindowContext& context, QObject* owner) {
        // The window opens on the home page: its posters start decoding as the window starts
        // building its views, not when the deck is made, half-way through them.
        for (const QString& name : posters::names()) DeckCard::decodeAhead(name);
        *starter = new HomeStarter(context.app, context.state.home(), owner);
        (*starter)->setObjectName(QStringLiteral("homeStarter"));
    });
    registry.setHome([starter](WindowContext& context, QWidget* parent) -> QWidget* {
        return new HomeView(context, **starter, parent);
    });
    registry.setHomeShown([](QWidget* view, std::function<void()> done) {
        if (auto* home = qobject_cast<HomeView*>(view)) home->whenFirstScreenShown(std::move(done));
    });
}

}  // namespace kelmora
