#include "LibraryArea.h"

#include "ModelFit.h"
#include "ModelRules.h"
#include "app/window/DialogTexts.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

void registerLibrary(ViewRegistry& registry) {
    registry.addSetup([](WindowContext& context, QObject*) {
        // "Before you download" speaks of the licence and of this computer's memory.
        context.actions.beforeDownloadMessage = [](const DTModel& model) {
            const ModelFit fit;
            return dialogtexts::beforeDownloadMessage(
                ModelRules::isNonCommercial(model.ckpt), fit.tooHeavyForMachine(model),
                ModelRules::estSizeGB(model), ModelFit::physicalMemoryBytes());
        };
    });
}

}  // namespace kelmora
