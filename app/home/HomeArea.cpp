/*
 * Registers the home page with a window's view registry and makes the per-window services that
 * outlive the page.
 */
#include "HomeArea.h"

#include <QPointer>
#include <memory>

#include "HomeStarter.h"
#include "HomeView.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

HomeServices::HomeServices(WindowContext& context, QObject* parent)
    : QObject(parent), m_starter(new HomeStarter(context.app, m_state, this)) {
    setObjectName(QStringLiteral("homeServices"));
    m_starter->setObjectName(QStringLiteral("homeStarter"));
}

// Looks only among the owner's direct children for the object named "homeServices"; a null owner
// gives null.
HomeServices* HomeServices::of(QObject* owner) {
    return owner ? owner->findChild<HomeServices*>(QStringLiteral("homeServices"),
                                                   Qt::FindDirectChildrenOnly)
                 : nullptr;
}

void registerHome(ViewRegistry& registry) {
    // One registry per window, so each window gets its own services.
    auto services = std::make_shared<QPointer<HomeServices>>();
    registry.addSetup([services](WindowContext& context, QObject* owner) {
        *services = new HomeServices(context, owner);
    });
    registry.setHome([services](WindowContext& context, QWidget* parent) -> QWidget* {
        return new HomeView(context, (*services)->state(), (*services)->starter(), parent);
    });
    registry.setHomeShown([](QWidget* view, std::function<void()> done) {
        if (auto* home = qobject_cast<HomeView*>(view)) home->whenFirstScreenShown(std::move(done));
    });
}

}  // namespace kelmora
