#include "BlueprintCardsRules.h"

#include "app/window/WindowContext.h"
#include "kit/Blueprint.h"
#include "kit/StudioModel.h"

namespace kelmora {

void applyBlueprint(StudioModel& model, WorkspaceState& workspace, const Blueprint& blueprint) {
    // The whole prompt is the subject, so a second blueprint nests the first one's result.
    model.setPrompt(blueprint.applied(model.prompt()));
    model.setNegativePrompt(blueprint.negativePrompt);
    model.setSteps(blueprint.steps);
    model.setGuidance(blueprint.guidance);
    model.setWidth(blueprint.width);
    model.setHeight(blueprint.height);
    workspace.setShowHome(false);
}

void applyBlueprint(WindowContext& context, const Blueprint& blueprint) {
    applyBlueprint(context.model(), context.state.workspace(), blueprint);
}

}  // namespace kelmora
