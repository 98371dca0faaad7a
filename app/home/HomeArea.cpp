#include "HomeArea.h"

#include <QPointer>
#include <memory>

#include "HomeStarter.h"
#include "HomeView.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerHome(ViewRegistry& registry) {
    // One registry per window, so each window gets its own starter service.
    auto starter = std::make_shared<QPointer<HomeStarter>>();
    registry.addSetup([starter](WindowContext& context, QObject* owner) {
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
