#pragma once
// The quick actions on the featured image: which show, and what each one does to the window
// and the studio model. The bar (QuickActionsBar) draws them and calls run().

#include <qcoro/qcorotask.h>
#include <QList>
#include <QString>

#include "kit/GenerationStore.h"

namespace kelmora {

struct WindowContext;

enum class QuickAction {
    variation,
    upscale,
    edit,
    inpaint,
    initImage,
    toVideo,
    compare,
    copy,
    exportImage,
    remove
};

struct QuickActionItem {
    QuickAction action;
    QString symbol;
    QString title;
};

namespace QuickActions {

// The user-defaults key the video studio takes its start image from.
inline constexpr auto pendingVideoStartKey = "vid_pending_start";

// Every action, left to right.
const QList<QuickActionItem>& all();
// The ones shown: Upscale and Inpaint only while the engine is online, Compare only when an
// older image exists.
QList<QuickActionItem> shown(bool engineOnline, bool hasOlderImage);

// What an action that works on the image's file says when the file is no longer in the project
// folder (moved or deleted outside the studio); the action does nothing then.
inline const QString fileGoneText = QStringLiteral(
    "This image's file is gone from the project folder — it was moved or deleted outside the "
    "studio.");
// True for the actions that read or hand on the image's file.
bool readsFile(QuickAction action);
// When the image's file is no longer in the project folder, says so (`fileGoneText`) and returns
// true: the action that needs the file then does nothing. The quick actions and the image menu's
// tools check with this before they start.
bool saysFileGone(const StoredGeneration& image, WindowContext& context);

// Runs an action on the image; Variation loads the image's settings and generates with a new
// seed (while another run holds the busy gate it says so and changes nothing); Upscale returns
// at once and opens its dialog when the engine has said whether its sharp-upscale tool is
// installed.
void run(QuickAction action, const StoredGeneration& image, WindowContext& context);

// Asks the engine for its sharp-upscale tool (a failed request counts as not installed), notes
// the answer and then opens the "Upscale" dialog for the image.
QCoro::Task<> checkUpscale(WindowContext& context, StoredGeneration image);
// Opens the inpaint editor on the image, with no earlier result shown.
void openInpaint(WindowContext& context, const StoredGeneration& image);

}  // namespace QuickActions
}  // namespace kelmora
