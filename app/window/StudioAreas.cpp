// The areas of the studio, each registering its views and services with the window. A new
// area adds its one line here.
#include "ViewRegistry.h"
#include "app/home/HomeArea.h"
#include "app/library/LibraryArea.h"

namespace kelmora {

void registerStudioAreas(ViewRegistry& registry) {
    registerHome(registry);
    registerLibrary(registry);
}

}  // namespace kelmora
