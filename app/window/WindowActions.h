#pragma once
// The window's operations that several areas call: a table of hooks. Each hook is filled by
// the area that owns the operation when it is registered (the generation run fills
// runGenerate, the history fills navigateHistory, ...); a hook nobody filled does nothing, so
// a view can be built and tested before the area that answers it exists.

#include <QJsonArray>
#include <QJsonObject>
#include <QString>
#include <functional>
#include <optional>

#include "WindowEnums.h"
#include "engine/core/DTModel.h"
#include "kit/GenerationStore.h"

class QMenu;

namespace kelmora {

struct WindowActions {
    // Runs the generation for the current settings (the Generate button, Ctrl+Return).
    std::function<void()> runGenerate;
    // Why the Generate button is off now, so Ctrl+Return makes nothing either: its reason, or
    // an empty text when it is off without one (a run in progress); none while it is on.
    // Filled by the photo studio's Generate control.
    std::function<std::optional<QString>()> generateRefusal;
    // Steps through the history by delta (+1 older, -1 newer).
    std::function<void(int delta)> navigateHistory;
    // Deletes one image after the user confirmed it.
    std::function<void(const StoredGeneration&)> deleteGen;
    // Saves a copy of the image where the user chooses.
    std::function<void(const StoredGeneration&)> exportImage;
    // Opens the inpaint editor on the image.
    std::function<void(const StoredGeneration&)> openInpaint;
    // The inpaint editor's region edits through the engine: the masked edit of the image (the
    // mask file is removed once the edit is over) and its expansion on one side ("top",
    // "bottom", "left", "right"). Both report through OverlayState's inpaintBusy and
    // inpaintResultURL.
    std::function<void(const StoredGeneration&, const QString& maskPath, const QString& prompt,
                       double strength)>
        applyInpaint;
    std::function<void(const StoredGeneration&, const QString& side, const QString& prompt)>
        applyOutpaint;
    // Generates `count` variations of the image with fresh seeds (the image menu).
    std::function<void(const StoredGeneration&, int count)> generateVariations;
    // Asks the engine for a motion clip of the image ("zoom_in", "zoom_out", "pan_right",
    // "pan_left").
    std::function<void(const StoredGeneration&, const QString& motion)> kenBurns;
    // The image tools that the dialogs start.
    std::function<void(const StoredGeneration&, int scale)> fastUpscale;
    std::function<void(const StoredGeneration&)> creativeUpscale;
    // The timeline editor's export: renders the described sequence into the selected project.
    std::function<void(const QJsonArray& clips, const QString& aspect, bool crossfade,
                       const std::optional<QString>& music, const QJsonArray& titles,
                       const std::optional<QJsonObject>& brand)>
        renderSequence;
    // Starts the model library's download of a checkpoint, by its ckpt name (after "Before you
    // download").
    std::function<void(const QString& ckpt)> startModelDownload;
    // Downloads a speed tier's accelerator (after its confirmation).
    std::function<void(const QString& tier)> downloadFastTier;
    // Switches the speed tier ("off", "fast", "turbo"), asking to download it when needed.
    std::function<void(const QString& tier)> selectFastMode;
    // Sets up the edit model for the image (after "Set up instruction editing?").
    std::function<void(const StoredGeneration&)> downloadEditModel;
    // Marks or unmarks a checkpoint or LoRA name as NSFW.
    std::function<void(const QString& id)> toggleNSFW;
    // The "Before you download" message for a checkpoint (licence and memory paragraphs); the
    // model library fills it with its catalogue rules.
    std::function<QString(const DTModel&)> beforeDownloadMessage;
    // Sets up the workspace for a built-in setup kit by its id: applies it when everything it
    // needs is there, else asks "Set up this mode?" (the onboarding's starter chips).
    std::function<void(const QString& kitID)> startKit;
    // Asks "Set up this mode?" for a built-in kit that needs downloads first (the cases
    // gallery answers it).
    std::function<void(const QString& kitID)> confirmKit;
    // Creates and selects the project named in the "New project" alert; the answer says why
    // nothing was made (a name the file system cannot hold, a folder that cannot be created).
    std::function<std::optional<QString>(const QString& name)> addProject;
    // Copies an image's stored settings into the studio model and features it.
    std::function<void(const StoredGeneration&)> loadSettings;
    // Sets up an instruction edit of the image (picks an edit model or offers its download).
    std::function<void(const StoredGeneration&)> editImage;
    // Puts the image on the clipboard and says so.
    std::function<void(const StoredGeneration&)> copyToClipboard;
    // Fills a menu with the image's actions (the canvas's "Image actions" menu).
    std::function<void(QMenu& menu, const StoredGeneration&)> imageMenu;
    // The generation settings to and from the clipboard as JSON.
    std::function<void()> copySettings;
    std::function<void()> pasteSettings;
    // The image tools the image menu starts; an item whose tool is not filled is disabled.
    std::function<void(const StoredGeneration&)> removeBackground;
    std::function<void(const StoredGeneration&)> removeBackgroundAI;
    // Exports the image in one social format (an index into SmartCrop::presets()).
    std::function<void(const StoredGeneration&, int preset)> exportSocial;
    // Exports the image in every social format at once, finding its subject once ("All sizes").
    std::function<void(const StoredGeneration&)> exportSocialAll;
    // Generates a scene from the description and puts the image's subject on it.
    std::function<void(const StoredGeneration&, const QString& prompt)> replaceBackground;

    // Calls a hook when it is filled.
    template <class Hook, class... Args>
    static void call(const Hook& hook, Args&&... args) {
        if (hook) hook(std::forward<Args>(args)...);
    }
};

}  // namespace kelmora
