// The areas of the studio, each registering its views and services with the window. A new
// area adds its one line here.
#include "ViewRegistry.h"
#include "WindowLayers.h"
#include "app/canvas/CanvasRegistration.h"
#include "app/generate/GenerationRun.h"
#include "app/home/CasesArea.h"
#include "app/home/HomeArea.h"
#include "app/library/LibraryArea.h"
#include "app/library/ModelToolsArea.h"
#include "app/rail/RailColumn.h"
#include "app/sketch/SketchLayer.h"

namespace kelmora {

void registerStudioAreas(ViewRegistry& registry) {
    registerWindowLayers(registry);
    registerHome(registry);
    registerLibrary(registry);
    registerRail(registry);
    registerGeneration(registry);
    registerCases(registry);
    registerSketch(registry);
    registerCanvas(registry);
    registerModelTools(registry);
}

}  // namespace kelmora
