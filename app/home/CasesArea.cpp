#include "CasesArea.h"

#include <QPointer>
#include <memory>

#include "CasesDialogs.h"
#include "CasesGallery.h"
#include "HomeArea.h"
#include "HomeKits.h"
#include "HomeView.h"
#include "KitApplier.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerCases(ViewRegistry& registry) {
    // One registry per window, so each window gets its own gallery.
    auto gallery = std::make_shared<QPointer<CasesGallery>>();
    registry.addSetup([gallery](WindowContext& context, QObject* owner) {
        auto* cases = new CasesGallery(context, HomeServices::of(owner)->state(), owner);
        *gallery = cases;
        if (auto* window = qobject_cast<QWidget*>(owner)) new CasesDialogs(context, *cases, window);
        // A built-in kit by its id (the first-run chips, the composer's cases menu): applied at
        // once when nothing needs downloading, else "Set up this mode?" asks first.
        context.actions.startKit = [&context, cases](const QString& kitID) {
            const std::optional<SetupKit> kit = CasesGallery::builtInKit(kitID);
            if (!kit) return;
            if (cases->isReady(*kit))
                cases->applier().applyKit(*kit, CasesGallery::caseTitleFor(kitID));
            else
                WindowActions::call(context.actions.confirmKit, kitID);
        };
        context.actions.confirmKit = [cases](const QString& kitID) {
            cases->confirmKitByID(kitID);
        };
    });
    // The gallery takes its section of the home page that registerHome builds.
    const ViewRegistry::ViewFactory home = registry.home();
    if (!home) return;
    registry.setHome([home, gallery](WindowContext& context, QWidget* parent) -> QWidget* {
        QWidget* view = home(context, parent);
        auto* page = qobject_cast<HomeView*>(view);
        if (page && *gallery)
            page->setSection(HomeSection::kits, new HomeKits(context, **gallery, page));
        return view;
    });
}

}  // namespace kelmora
