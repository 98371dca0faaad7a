// The areas of the studio, each registering its views and services with the window. A new
// area adds its one line here.
#include "StudioAreas.h"
#include "WindowLayers.h"
#include "app/audio/AudioArea.h"
#include "app/canvas/CanvasRegistration.h"
#include "app/character/CharacterArea.h"
#include "app/generate/GenerationControls.h"
#include "app/generate/GenerationRun.h"
#include "app/home/CasesArea.h"
#include "app/home/HomeArea.h"
#include "app/home/HomeComposerArea.h"
#include "app/inpaint/InpaintLayer.h"
#include "app/library/LibraryArea.h"
#include "app/library/ModelToolsArea.h"
#include "app/logo/LogoArea.h"
#include "app/prefs/PrefsArea.h"
#include "app/product/ProductArea.h"
#include "app/rail/RailColumn.h"
#include "app/sketch/SketchLayer.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/export/TimelineExportArea.h"
#include "app/tools/EngineToolsArea.h"
#include "app/tools/ImageMenuToolsArea.h"
#include "app/tools/ImageToolsUI.h"
#include "app/tools/ToolsArea.h"
#include "app/video/VideoArea.h"
#include "app/window/ViewRegistry.h"

namespace kelmora {

// Calls each area's registration once, in the fixed order below, and each one adds its entries to
// the same registry. Since the window lists the layers made for a level in registration order,
// moving a line can change the order of layers at the same level.
void registerStudioAreas(ViewRegistry& registry) {
    // Runs first, so the palette, the shortcuts sheet and the onboarding tour are registered
    // before any layer that a later area adds at the same level, along with the Escape and
    // Ctrl+Comma shortcut setup.
    registerWindowLayers(registry);
    registerHome(registry);
    registerHomeComposer(registry);
    registerLibrary(registry);
    registerRail(registry);
    registerGeneration(registry);
    registerCases(registry);
    registerSketch(registry);
    registerInpaint(registry);
    registerImageMenuTools(registry);
    registerCanvas(registry);
    registerModelTools(registry);
    registerGenerationControls(registry);
    registerTools(registry);
    registerEngineTools(registry);
    registerImageToolsUI(registry);
    registerPrefs(registry);
    registerCharacter(registry);
    registerProductStudio(registry);
    registerLogoStudio(registry);
    registerAudio(registry);
    registerVideo(registry);
    registerTimeline(registry);
    // The last area registered; a new area adds one call to this list, placed where its order
    // relative to the others is wanted.
    registerTimelineExport(registry);
}

}  // namespace kelmora
