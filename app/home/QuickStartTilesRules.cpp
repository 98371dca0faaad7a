#include "QuickStartTilesRules.h"

#include "app/rail/ModeMenuRules.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora::quickstart {

const QList<Tile>& allTiles() {
    static const QList<Tile> table = [] {
        const auto workspace = [](const char* icon, const char* title, const char* subtitle,
                                  AppMode mode) {
            return Tile{QString::fromUtf8(icon),
                        QString::fromUtf8(title),
                        QString::fromUtf8(subtitle),
                        TileKind::workspace,
                        mode,
                        std::nullopt};
        };
        const auto panel = [](const char* icon, const char* title, const char* subtitle,
                              LeftPanel p) {
            return Tile{
                QString::fromUtf8(icon), QString::fromUtf8(title), QString::fromUtf8(subtitle),
                TileKind::panel,         AppMode::photo,           p};
        };
        return QList<Tile>{
            workspace("photo.on.rectangle.angled", "Image", "Text to image", AppMode::photo),
            panel("theatermasks.fill", "Persona", "Consistent character", LeftPanel::influencer),
            {QStringLiteral("sparkles"), QStringLiteral("Logo"), QStringLiteral("Logos & icons"),
             TileKind::workspaceOnly, AppMode::logo, std::nullopt},
            workspace("film.fill", "Video", "Animate & edit", AppMode::video),
            workspace("waveform", "Audio", "Voice & sound", AppMode::audio),
            panel("square.stack.3d.down.right", "Models", "Download, manage", LeftPanel::models),
            panel("globe", "Civitai", "Models & LoRA", LeftPanel::civitai),
            panel("graduationcap", "Training", "Your own LoRA", LeftPanel::training),
            // The fal and ElevenLabs keys are in Preferences (Cloud Video & Voice), not among
            // the image services' keys.
            panel("key.fill", "Cloud keys", "fal · ElevenLabs", LeftPanel::prefs),
        };
    }();
    return table;
}

bool offered(const WindowContext& context, const Tile& tile) {
    const ViewRegistry* registry = context.registry;
    if (!registry) return true;
    if (tile.panel) return registry->hasLeftPanel(*tile.panel, AppMode::photo);
    return tile.mode == AppMode::photo || registry->workspace(tile.mode) != nullptr;
}

QList<Tile> tiles(const WindowContext& context) {
    QList<Tile> out;
    for (const Tile& tile : allTiles())
        if (offered(context, tile)) out.append(tile);
    return out;
}

void Tile::run(WindowContext& context) const {
    WorkspaceState& workspace = context.state.workspace();
    switch (kind) {
        case TileKind::workspace:
            // Entered as from the mode menu: a workspace without the photo studio's panels
            // closes the left column rather than showing one of them beside its own page.
            ModeMenuRules::enter(workspace, mode);
            workspace.setShowHome(false);
            break;
        case TileKind::panel:
            // The photo workspace first, so Models opens the image model library rather than
            // the audio or video one.
            workspace.setAppMode(AppMode::photo);
            workspace.setLeftPanel(*panel);
            // The cloud keys lie below the first screen of Preferences: the panel scrolls to
            // them, so the tile named for them shows them.
            if (*panel == LeftPanel::prefs) workspace.setRevealCloudKeys(true);
            workspace.setShowLeftPanel(true);
            workspace.setShowHome(false);
            break;
        case TileKind::workspaceOnly:
            workspace.setAppMode(mode);
            break;
    }
}

}  // namespace kelmora::quickstart
