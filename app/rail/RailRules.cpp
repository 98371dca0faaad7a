/*
 * Builds the rail's entry records and the chip rules as plain functions over the window state.
 * entries walks one fixed table in top-to-bottom order, keeps what the workspace flags and the
 * optional hasPanel callback allow, then drops dividers left with no group below. The click
 * helpers write WorkspaceState and OverlayState directly, and every workspace text comes from the
 * one switch in workspaceName.
 */
#include "RailRules.h"

#include "app/window/OverlayState.h"
#include "app/window/WorkspaceState.h"
#include "kit/StudioModel.h"

namespace kelmora {

RailEntry railButton(const QString& icon, const QString& label, LeftPanel panel) {
    // The label is passed twice, as caption and as tooltip, so a plain panel chip's accessibility
    // label always matches its caption.
    return {RailEntry::Kind::panel, icon, label, label, panel};
}

RailEntry homeRailButton() {
    return {RailEntry::Kind::home, QStringLiteral("house.fill"), QStringLiteral("Home"),
            QStringLiteral("Home"), std::nullopt};
}

RailEntry sketchRailButton() {
    return {RailEntry::Kind::sketch, QStringLiteral("scribble.variable"), QStringLiteral("Draw"),
            QStringLiteral("Sketch to Image"), std::nullopt};
}

RailEntry railDivider() {
    // A default RailEntry is already a divider: no icon, no texts, no panel.
    return {};
}

namespace RailRules {

QString privateIcon(bool hidePrivate) {
    return hidePrivate ? QStringLiteral("lock.fill") : QStringLiteral("lock.open");
}

QList<RailEntry> entries(const Inputs& in) {
    // Most of the table's conditions hang on this one flag; video, audio, logo and product all
    // count as not photo.
    const bool photo = in.mode == AppMode::photo;
    // Every entry with whether this workspace offers it; registration is checked below.
    const QList<std::pair<RailEntry, bool>> table = {
        {{RailEntry::Kind::workspaceButton, {}, {}, {}, std::nullopt}, true},
        {{RailEntry::Kind::updatePill, {}, {}, {}, std::nullopt}, in.updatePending},
        {homeRailButton(), photo && in.hasHome},
        {sketchRailButton(), photo && in.hasSketch},
        {railButton(u"slider.horizontal.3"_qs, u"Settings"_qs, LeftPanel::config),
         in.mode != AppMode::audio},
        {railDivider(), true},
        {railButton(u"photo.stack"_qs, u"Projects"_qs, LeftPanel::projects), true},
        {railButton(u"square.stack.3d.down.right"_qs, u"Models"_qs, LeftPanel::models), true},
        {railButton(u"globe"_qs, u"Civitai"_qs, LeftPanel::civitai), photo},
        {railButton(u"theatermasks.fill"_qs, u"Persona"_qs, LeftPanel::influencer), photo},
        {railButton(u"graduationcap"_qs, u"Training"_qs, LeftPanel::training), photo},
        {railButton(privateIcon(in.hidePrivate), QStringLiteral("Private"), LeftPanel::privacy),
         photo},
        {railButton(u"key.fill"_qs, u"Keys"_qs, LeftPanel::keys), photo},
        {railDivider(), true},
        {railButton(u"internaldrive"_qs, u"Storage"_qs, LeftPanel::storage), true},
        {railButton(u"gearshape"_qs, u"Preferences"_qs, LeftPanel::prefs), true},
    };
    QList<RailEntry> shown;
    // Only entries with a panel go through hasPanel, and a null hasPanel keeps them all; the
    // workspace button, update pill, home, sketch and dividers pass on their offered flag alone.
    for (const auto& [entry, offered] : table) {
        if (!offered) continue;
        if (entry.panel && in.hasPanel && !in.hasPanel(*entry.panel)) continue;
        shown.append(entry);
    }
    // Drop a divider with nothing under it before the next divider or the end.
    QList<RailEntry> out;
    // For example, audio with no update: workspace button, divider, Projects, Models, divider,
    // Storage, Preferences. If hasPanel rejects Storage and Preferences, the last divider is
    // followed by nothing and is dropped.
    for (int i = 0; i < shown.size(); ++i) {
        if (shown[i].kind == RailEntry::Kind::divider) {
            const bool groupBelow =
                i + 1 < shown.size() && shown[i + 1].kind != RailEntry::Kind::divider;
            // Only the next entry is checked, so of two dividers in a row the first goes and the
            // second stays if a chip follows it.
            if (!groupBelow) continue;
        }
        out.append(shown[i]);
    }
    return out;
}

bool panelChipActive(const WorkspaceState& workspace, LeftPanel panel) {
    return workspace.leftPanel() == panel && workspace.showLeftPanel() && !workspace.showHome();
}

void clickPanelChip(WorkspaceState& workspace, LeftPanel panel) {
    // Cleared on every click, because panelChipActive marks no chip while the home page shows.
    workspace.setShowHome(false);
    // Clicking the chosen panel's chip only flips visibility; the chosen panel stays, so a second
    // click reopens the same panel.
    if (workspace.leftPanel() == panel) {
        workspace.setShowLeftPanel(!workspace.showLeftPanel());
    } else {
        workspace.setLeftPanel(panel);
        workspace.setShowLeftPanel(true);
    }
}

void clickSketch(OverlayState& overlays) {
    overlays.setSketchResultURL(std::nullopt);
    overlays.setShowSketch(true);
}

QString workspaceName(AppMode mode) {
    switch (mode) {
        case AppMode::photo:
            return QStringLiteral("Photo");
        case AppMode::video:
            return QStringLiteral("Video");
        case AppMode::audio:
            return QStringLiteral("Audio");
        case AppMode::logo:
            return QStringLiteral("Logo");
        case AppMode::product:
            return QStringLiteral("Product");
    }
    // Reached only for a value outside the listed enumerators, which gets an empty name.
    return {};
}

QString workspaceCaption(AppMode mode) {
    // Only the caption maps product to Photo; the accessible name still says Product.
    return mode == AppMode::product ? workspaceName(AppMode::photo) : workspaceName(mode);
}

QString workspaceAccessibleName(AppMode mode) {
    return QStringLiteral("Switch workspace, current: ") + workspaceName(mode);
}

QString workspaceTooltip() {
    return QStringLiteral("Switch workspace: Photo · Video · Audio");
}

}  // namespace RailRules
}  // namespace kelmora
