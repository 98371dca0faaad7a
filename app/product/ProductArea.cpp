#include "ProductArea.h"

#include "FreshStudioHost.h"
#include "ProductStudioView.h"
#include "app/window/ViewRegistry.h"

namespace kelmora {

void registerProductStudio(ViewRegistry& registry) {
    registry.addWorkspace(AppMode::product, [](WindowContext& context, QWidget* parent) {
        return new FreshStudioHost(
            context, AppMode::product,
            [&context](QWidget* host) { return new ProductStudioView(context, host); }, parent);
    });
}

}  // namespace kelmora
