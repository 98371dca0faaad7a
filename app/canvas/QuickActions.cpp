/*
 * Lists the canvas's quick actions and runs them on a stored image. all() holds the fixed list in
 * display order, and shown() filters it by engine state and by whether an older image exists.
 * run() first refuses any action that needs the image file when that file is gone. It then either
 * changes window state directly or calls a window hook through WindowActions::call. Upscale first
 * asks the engine, asynchronously, whether its tool is installed, and only then opens the
 * confirmation.
 */
#include "QuickActions.h"

#include <QFileInfo>
#include <QPointer>
#include <QSettings>

#include "app/generate/BusyGate.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "kit/StudioModel.h"

namespace kelmora::QuickActions {

const QList<QuickActionItem>& all() {
    // The order of this list is kept by shown().
    static const QList<QuickActionItem> items = {
        {QuickAction::variation, QStringLiteral("dice"), QStringLiteral("Variation")},
        {QuickAction::upscale, QStringLiteral("arrow.up.left.and.arrow.down.right"),
         QStringLiteral("Upscale")},
        {QuickAction::edit, QStringLiteral("wand.and.stars"), QStringLiteral("Edit")},
        {QuickAction::inpaint, QStringLiteral("paintbrush.pointed"), QStringLiteral("Inpaint")},
        {QuickAction::initImage, QStringLiteral("photo.badge.plus"), QStringLiteral("Init Image")},
        {QuickAction::toVideo, QStringLiteral("film.stack"), QStringLiteral("To Video")},
        {QuickAction::compare, QStringLiteral("rectangle.righthalf.inset.filled"),
         QStringLiteral("Compare")},
        {QuickAction::copy, QStringLiteral("doc.on.doc"), QStringLiteral("Copy")},
        {QuickAction::exportImage, QStringLiteral("square.and.arrow.down"),
         QStringLiteral("Export")},
        {QuickAction::remove, QStringLiteral("trash"), QStringLiteral("Delete")},
    };
    return items;
}

QList<QuickActionItem> shown(bool engineOnline, bool hasOlderImage) {
    QList<QuickActionItem> out;
    for (const QuickActionItem& item : all()) {
        // Upscale and inpaint need the running engine, so they are hidden while it is offline.
        if (!engineOnline &&
            (item.action == QuickAction::upscale || item.action == QuickAction::inpaint))
            continue;
        // Compare needs an older image to set against this one.
        if (!hasOlderImage && item.action == QuickAction::compare) continue;
        out.append(item);
    }
    return out;
}

QCoro::Task<> checkUpscale(WindowContext& context, StoredGeneration image) {
    // The window may close while the engine answers.
    QPointer<WindowState> state(&context.state);
    EngineImageTools tools(context.engine());
    const bool ready = co_await tools.upscaleToolInstalled();
    if (!state) co_return;
    // The confirmation opens whatever the answer is; the ready flag lets it say whether the tool
    // is installed.
    state->canvas().setUpscaleToolReady(ready);
    state->overlays().setConfirmUpscale(image);
}

void openInpaint(WindowContext& context, const StoredGeneration& image) {
    OverlayState& overlays = context.state.overlays();
    overlays.setInpaintBase(image);
    // Any result from an earlier inpaint is cleared before the editor shows, so a stale result
    // never appears with the new base.
    overlays.setInpaintResultURL(std::nullopt);
    overlays.setShowInpaint(true);
}

void variation(const StoredGeneration& image, WindowContext& context) {
    // A run that holds the gate (a persona's pack, a product batch, a tool) has lent the
    // composer's settings to its own images: loading this image's model, size and steps now
    // would make the rest of that run with them.
    if (const std::optional<QString> reason = BusyGate::forWindow(context).reason()) {
        context.showToast(*reason);
        return;
    }
    WindowActions::call(context.actions.loadSettings, image);
    // The same settings with a new random seed.
    context.model().setSeedText(QString());
    WindowActions::call(context.actions.runGenerate);
}

bool readsFile(QuickAction action) {
    switch (action) {
        case QuickAction::upscale:
        case QuickAction::edit:
        case QuickAction::inpaint:
        case QuickAction::initImage:
        case QuickAction::toVideo:
        case QuickAction::copy:
        case QuickAction::exportImage:
            return true;
        case QuickAction::variation:
        case QuickAction::compare:
        case QuickAction::remove:
            return false;
    }
    // Reached only for a value outside the enum; such a value counts as reading no file.
    return false;
}

bool saysFileGone(const StoredGeneration& image, WindowContext& context) {
    const std::optional<QString> path = context.model().imageURL(image);
    // The path must exist and be a regular file; a missing path, or one naming a folder, counts as
    // gone.
    if (path && QFileInfo(*path).isFile()) return false;
    context.showToast(fileGoneText);
    return true;
}

void run(QuickAction action, const StoredGeneration& image, WindowContext& context) {
    WindowActions& hooks = context.actions;
    // The canvas may still show a picture whose file went away behind the studio's back: the
    // tools would each fail in words of their own ("Could not upscale the image."), so the one
    // reason is said here. Deleting the entry still works.
    if (readsFile(action) && saysFileGone(image, context)) return;
    switch (action) {
        case QuickAction::variation:
            variation(image, context);
            return;
        case QuickAction::upscale:
            // Not awaited: run() returns while the engine is asked.
            checkUpscale(context, image);
            return;
        case QuickAction::edit:
            WindowActions::call(hooks.editImage, image);
            return;
        case QuickAction::inpaint:
            WindowActions::call(hooks.openInpaint, image);
            return;
        case QuickAction::initImage:
            // Without a path for the image, nothing happens.
            if (const auto path = context.model().imageURL(image))
                context.model().setInitImagePath(*path);
            return;
        case QuickAction::toVideo:
            if (const auto path = context.model().imageURL(image)) {
                // The path is left in the settings under pendingVideoStartKey before the mode
                // switches to video, with the home screen hidden.
                QSettings().setValue(QString::fromLatin1(pendingVideoStartKey), *path);
                context.state.workspace().setAppMode(AppMode::video);
                context.state.workspace().setShowHome(false);
            }
            return;
        case QuickAction::compare:
            // A toggle: the same action turns compare mode on and off.
            context.state.canvas().setCompareMode(!context.state.canvas().compareMode());
            return;
        case QuickAction::copy:
            WindowActions::call(hooks.copyToClipboard, image);
            return;
        case QuickAction::exportImage:
            WindowActions::call(hooks.exportImage, image);
            return;
        case QuickAction::remove:
            // Deleting only asks for confirmation here; the file need not exist.
            context.state.overlays().setConfirmDelete(image);
            return;
    }
}

}  // namespace kelmora::QuickActions
