#pragma once
// Applying a prompt blueprint from the home page: the text in the composer becomes the subject
// of the blueprint's scaffold, the blueprint's negative prompt, steps, guidance and size replace
// the current ones, and the canvas takes the home page's place with the new prompt in its
// prompt bar. Nothing is generated; the model, speed, photoreal boost, seed, LoRAs, workspace
// and left panel stay as they are.
//
//     applyBlueprint(context, Blueprint::all().at(2));

namespace kelmora {

struct Blueprint;
class StudioModel;
class WorkspaceState;
struct WindowContext;

void applyBlueprint(StudioModel& model, WorkspaceState& workspace, const Blueprint& blueprint);
void applyBlueprint(WindowContext& context, const Blueprint& blueprint);

}  // namespace kelmora
