/*
 * Holds the widget-free rules of the workspace menu: a fixed list of rows built once on first
 * call, and the actions that switch the workspace through WorkspaceState. Both choose and enter go
 * through apply, so the left-panel rule lives in one place.
 */
#include "ModeMenuRules.h"

#include "app/window/WorkspaceState.h"

namespace kelmora::ModeMenuRules {

QString heading() {
    return QStringLiteral("Mode");
}

const QList<ModeMenuItem>& items() {
    static const QList<ModeMenuItem> rows = {
        {u"photo.on.rectangle.angled"_qs, u"Photo"_qs, u"Image studio"_qs, AppMode::photo, false},
        {u"film.stack"_qs, u"Video"_qs, u"Generate clips"_qs, AppMode::video, false},
        {u"waveform"_qs, u"Audio"_qs, u"Voices & speech"_qs, AppMode::audio, true},
        {u"shippingbox"_qs, u"Product"_qs, u"Product → ad kit"_qs, AppMode::product, true},
    };
    return rows;
}

bool isActive(const ModeMenuItem& item, AppMode current) {
    return item.mode == current;
}

void apply(WorkspaceState& workspace, const ModeMenuItem& item) {
    if (item.closesLeftPanel) workspace.setShowLeftPanel(false);
    workspace.setAppMode(item.mode);
}

void enter(WorkspaceState& workspace, AppMode mode) {
    // Linear search where the first row with the mode wins; a mode with no row falls through to a
    // plain switch that leaves the left panel as it is.
    for (const ModeMenuItem& item : items())
        if (item.mode == mode) return apply(workspace, item);
    workspace.setAppMode(mode);
}

void choose(WorkspaceState& workspace, const ModeMenuItem& item) {
    apply(workspace, item);
    workspace.setShowModeMenu(false);
}

}  // namespace kelmora::ModeMenuRules
