#include "LogoArea.h"

#include "LogoView.h"
#include "app/product/FreshStudioHost.h"
#include "app/window/ViewRegistry.h"

namespace kelmora {

void registerLogoStudio(ViewRegistry& registry) {
    registry.addWorkspace(AppMode::logo, [](WindowContext& context, QWidget* parent) {
        return new FreshStudioHost(
            context, AppMode::logo,
            [&context](QWidget* host) { return new LogoView(context, host); }, parent);
    });
}

}  // namespace kelmora
