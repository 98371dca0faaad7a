// The areas of the studio, each registering its views and services with the window. A new
// area adds its one line here.
#include "ViewRegistry.h"
#include "app/canvas/CanvasRegistration.h"

namespace kelmora {

void registerStudioAreas(ViewRegistry& registry) {
    registerCanvas(registry);
}

}  // namespace kelmora
