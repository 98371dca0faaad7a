/*
 * Registers the model library with a window's ViewRegistry. A setup step creates the window's
 * ModelLibraryActions and SpeedTierActions and points the WindowActions callbacks at them. Two
 * left-panel factories build the models panel: a ModelsPanel by default and a VideoModelsPanel for
 * AppMode::video, both on the same library actions. A shared LibraryServices object carries the
 * actions from the setup step to the factories, so the setup step must run first.
 */
#include "LibraryArea.h"

#include <QPointer>
#include <memory>

#include "LibraryDialogTexts.h"
#include "ModelFit.h"
#include "ModelLibraryActions.h"
#include "ModelRules.h"
#include "ModelsPanel.h"
#include "SpeedTierActions.h"
#include "VideoModelsPanel.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// The window's library services, made by the set-up step before any panel is built.
struct LibraryServices {
    // A QPointer turns null when the owner deletes the action object it points to.
    QPointer<ModelLibraryActions> library;
    QPointer<SpeedTierActions> speed;
};

}  // namespace

void registerLibrary(ViewRegistry& registry) {
    // One registry belongs to one window, so these services are that window's.
    auto services = std::make_shared<LibraryServices>();

    // Each lambda captures the shared_ptr by value, which keeps the services alive after
    // registerLibrary returns.
    registry.addSetup([services](WindowContext& context, QObject* owner) {
        services->library = new ModelLibraryActions(context, owner);
        services->speed = new SpeedTierActions(context, owner);
        ModelLibraryActions* library = services->library;
        SpeedTierActions* speed = services->speed;
        WindowActions& actions = context.actions;

        // "Before you download" speaks of the licence and of this computer's memory.
        actions.beforeDownloadMessage = [](const DTModel& model) {
            // The message is built at each call from the model: whether its licence is
            // non-commercial, whether it is too heavy for this machine, its estimated size in GB
            // and the machine's physical memory in bytes.
            const ModelFit fit;
            return dialogtexts::beforeDownloadMessage(
                ModelRules::isNonCommercial(model.ckpt), fit.tooHeavyForMachine(model),
                ModelRules::estSizeGB(model), ModelFit::physicalMemoryBytes());
        };
        // These callbacks forward to the library and speed action objects created just above.
        actions.startModelDownload = [library](const QString& ckpt) {
            if (library) library->startModelDownload(ckpt);
        };
        actions.toggleNSFW = [library](const QString& id) {
            if (library) library->toggleNSFW(id);
        };
        actions.selectFastMode = [speed](const QString& tier) {
            if (speed) speed->selectFastMode(tier);
        };
        actions.downloadFastTier = [speed](const QString& tier) {
            if (speed) speed->downloadFastTier(tier);
        };
        actions.downloadEditModel = [speed](const StoredGeneration& item) {
            if (speed) speed->downloadEditModel(item);
        };
    });

    registry.addLeftPanel(LeftPanel::models, [services](WindowContext& context, QWidget* parent) {
        // Needs the setup step to have filled services->library, because the pointer is
        // dereferenced here.
        return new ModelsPanel(context, *services->library, parent);
    });
    // Registers the same panel slot again, with a factory for AppMode::video.
    registry.addLeftPanel(
        LeftPanel::models,
        [services](WindowContext& context, QWidget* parent) {
            return new VideoModelsPanel(context, *services->library, parent);
        },
        AppMode::video);
}

}  // namespace kelmora
