// The areas of the studio, each registering its views and services with the window. A new
// area adds its one line here.
#include "ViewRegistry.h"
#include "app/library/LibraryArea.h"
#include "app/library/ModelToolsArea.h"
#include "app/rail/RailColumn.h"

namespace kelmora {

void registerStudioAreas(ViewRegistry& registry) {
    registerLibrary(registry);
    registerRail(registry);
    registerModelTools(registry);
}

}  // namespace kelmora
