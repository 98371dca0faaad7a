#pragma once
// The home page's quick-start tiles without widgets: the nine tiles in their order, each with
// its icon, title, subtitle and what it does, and which of them this window offers (a tile
// whose studio or panel the window has not registered is left out).
//
//     for (const Tile& tile : quickstart::tiles(context)) ... tile.run(context);

#include <QList>
#include <QString>
#include <optional>

#include "app/window/WindowEnums.h"

namespace kelmora {

struct WindowContext;

namespace quickstart {

enum class TileKind {
    // Switches the workspace and leaves the home page (Image, Video, Audio).
    workspace,
    // Opens a left panel of the photo workspace and leaves the home page.
    panel,
    // Switches the workspace only; the home page stays the photo workspace's first screen
    // (Logo).
    workspaceOnly,
};

struct Tile {
    QString icon;
    QString title;
    QString subtitle;
    TileKind kind = TileKind::workspace;
    AppMode mode = AppMode::photo;
    std::optional<LeftPanel> panel;

    bool operator==(const Tile&) const = default;
    // What a click on the tile does.
    void run(WindowContext& context) const;
};

// Tiles per row; the second row leaves its last cell empty so both rows line up.
inline constexpr int columns = 5;

// All nine tiles in their order (five for the first row, four for the second).
const QList<Tile>& allTiles();
// Whether the window has what the tile opens (every tile, for a context without a registry).
bool offered(const WindowContext& context, const Tile& tile);
// The tiles this window offers, in order.
QList<Tile> tiles(const WindowContext& context);

}  // namespace quickstart
}  // namespace kelmora
