#include "ProductArea.h"

#include "FreshStudioHost.h"
#include "ProductStudioView.h"
#include "app/window/ViewRegistry.h"

namespace kelmora {

void registerProductStudio(ViewRegistry& registry) {
    registry.addWorkspace(AppMode::product, [](WindowContext& context, QWidget* parent) {
        return new FreshStudioHost(
            context, AppMode::product,
            [&context](QWidget* host) { return new ProductStudioView(context, host); }, parent,
            // A run or folder batch makes every shot and kit it was started for, also when the
            // user leaves the studio meanwhile.
            [](QWidget* view) {
                return static_cast<ProductStudioView*>(view)->studio().state().busy;
            });
    });
}

}  // namespace kelmora
