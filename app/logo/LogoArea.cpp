#include "LogoArea.h"

#include "LogoView.h"
#include "app/product/FreshStudioHost.h"
#include "app/window/ViewRegistry.h"

namespace kelmora {

void registerLogoStudio(ViewRegistry& registry) {
    registry.addWorkspace(AppMode::logo, [](WindowContext& context, QWidget* parent) {
        return new FreshStudioHost(
            context, AppMode::logo,
            [&context](QWidget* host) { return new LogoView(context, host); }, parent,
            // A run makes and shows the logos it was started for, also when the user leaves
            // the studio meanwhile and comes back, during the run or after it.
            [](QWidget* view) { return static_cast<LogoView*>(view)->studio().state().busy; },
            FreshStudioHost::Ended::show);
    });
}

}  // namespace kelmora
