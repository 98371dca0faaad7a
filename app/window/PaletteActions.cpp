#include "PaletteActions.h"

#include "ViewRegistry.h"
#include "WindowContext.h"
#include "kit/TextSearch.h"
#include "kit/TextTrim.h"

namespace kelmora::palette {

namespace {

PaletteAction make(const char* title, const char* icon, std::function<void()> run) {
    return {QUuid::createUuid(), QString::fromUtf8(title), QString::fromUtf8(icon), std::move(run)};
}

}  // namespace

QList<PaletteAction> allActions(WindowContext& context) {
    WorkspaceState& workspace = context.state.workspace();
    const ViewRegistry* registry = context.registry;
    // Without a registry (a context built by hand) everything counts as there.
    const auto hasPanel = [&](LeftPanel panel) {
        return !registry || registry->hasLeftPanel(panel, AppMode::photo);
    };
    const auto hasStudio = [&](AppMode mode) {
        return !registry || mode == AppMode::photo || registry->workspace(mode);
    };
    const auto hasSketch = [&] {
        if (!registry) return true;
        for (const auto& entry : registry->overlays())
            if (entry.level == OverlayLevel::sketch) return true;
        return false;
    };
    // The rows that take the user somewhere change what lies beneath a full-window editor. The
    // sketch editor keeps its drawing for the window's life, so such a row closes it and the
    // place comes on screen; the inpaint editor and the timeline hold their work only while
    // open, so over them those rows are not offered rather than change something unseen.
    const bool editorHoldsWork = context.state.overlays().editorHoldsWork();
    const auto leadingAway = [&context](std::function<void()> run) {
        return [&context, run = std::move(run)] {
            context.state.overlays().setShowSketch(false);
            run();
        };
    };
    const auto openPanel = [&context, &leadingAway](LeftPanel panel) {
        return leadingAway([&context, panel] {
            WorkspaceState& w = context.state.workspace();
            w.setLeftPanel(panel);
            w.setShowLeftPanel(true);
            w.setShowHome(false);
        });
    };
    const auto switchTo = [&workspace, &leadingAway](AppMode mode) {
        return leadingAway([&workspace, mode] { workspace.setAppMode(mode); });
    };

    QList<PaletteAction> out;
    if (!editorHoldsWork) {
        // The home page is the photo workspace's: from another studio, Go Home goes there too,
        // so the page comes on screen instead of waiting behind the studio shown.
        out << make("Go Home", "house", leadingAway([&workspace] {
                        workspace.setShowHome(true);
                        workspace.setAppMode(AppMode::photo);
                    }));
        if (hasSketch())
            out << make("Draw a sketch", "pencil.and.outline",
                        [&context] { context.state.overlays().setShowSketch(true); });
        const struct {
            const char* title;
            const char* icon;
            LeftPanel panel;
        } panels[] = {
            {"Open Settings panel", "slider.horizontal.3", LeftPanel::config},
            {"Open Models", "square.stack.3d.down.right", LeftPanel::models},
            {"Browse Civitai", "globe", LeftPanel::civitai},
            {"Open Projects", "photo.stack", LeftPanel::projects},
            {"Dudored Ovuzed", "theatermasks.fill", LeftPanel::influencer},
            {"Training", "graduationcap", LeftPanel::training},
            {"API Keys", "key.fill", LeftPanel::keys},
            {"Storage", "internaldrive", LeftPanel::storage},
            {"Preferences", "gearshape", LeftPanel::prefs},
        };
        for (const auto& p : panels)
            if (hasPanel(p.panel)) out << make(p.title, p.icon, openPanel(p.panel));
        if (hasStudio(AppMode::product))
            out << make("Product Studio", "shippingbox", leadingAway([&workspace] {
                            workspace.setShowHome(false);
                            workspace.setAppMode(AppMode::product);
                        }));
        const struct {
            const char* title;
            const char* icon;
            AppMode mode;
        } modes[] = {
            {"Switch to Photo", "photo", AppMode::photo},
            {"Switch to Video", "video", AppMode::video},
            {"Switch to Audio", "waveform", AppMode::audio},
            {"Switch to Logo", "seal", AppMode::logo},
        };
        for (const auto& m : modes)
            if (hasStudio(m.mode)) out << make(m.title, m.icon, switchTo(m.mode));
    }
    out << make("Keyboard shortcuts", "keyboard",
                [&workspace] { workspace.setShowShortcuts(true); });
    if (!context.engine().online())
        out << make("Start the engine", "bolt.fill", [&context] { context.startEngine(); });
    return out;
}

QList<PaletteAction> paletteActions(WindowContext& context) {
    const QString q = text::searchFold(text::trimSpaces(context.state.workspace().paletteQuery()));
    QList<PaletteAction> all = allActions(context);
    if (q.isEmpty()) return all;
    QList<PaletteAction> out;
    for (PaletteAction& action : all)
        if (text::searchFold(action.title).contains(q)) out.append(std::move(action));
    return out;
}

bool runFirst(WindowContext& context) {
    const QList<PaletteAction> actions = paletteActions(context);
    if (actions.isEmpty()) return false;
    runAction(context, actions.first());
    return true;
}

void runAction(WindowContext& context, const PaletteAction& action) {
    if (action.run) action.run();
    context.state.workspace().setShowPalette(false);
}

}  // namespace kelmora::palette
