#pragma once
// The window's enumerations: the workspace, the panel beside the rail, the settings panel's
// tab and what the file importer is importing.

#include <QString>
#include <optional>

namespace kelmora {

// The workspace shown right of the left module.
enum class AppMode { photo, video, audio, logo, product };

// The panel of the left module.
enum class LeftPanel {
    config,
    projects,
    models,
    civitai,
    influencer,
    training,
    privacy,
    keys,
    prefs,
    storage
};

// The generation settings panel's tab; its integer values are stored and compared.
enum class SettingsTab { basic = 0, advanced = 1, all = 2 };

// What the window's file importer is importing.
enum class ImportKind { initImage, lora, model };

// The tab for a stored integer; any other integer gives none.
inline std::optional<SettingsTab> settingsTabFromInt(int value) {
    if (value < 0 || value > 2) return std::nullopt;
    return static_cast<SettingsTab>(value);
}

// Every case in declaration order, for tables and tests.
inline constexpr AppMode allAppModes[] = {AppMode::photo, AppMode::video, AppMode::audio,
                                          AppMode::logo, AppMode::product};
inline constexpr LeftPanel allLeftPanels[] = {
    LeftPanel::config,     LeftPanel::projects, LeftPanel::models,  LeftPanel::civitai,
    LeftPanel::influencer, LeftPanel::training, LeftPanel::privacy, LeftPanel::keys,
    LeftPanel::prefs,      LeftPanel::storage};

// Stable lowercase names ("photo", "config", ...), used for object names and settings.
QString appModeName(AppMode mode);
QString leftPanelName(LeftPanel panel);
std::optional<AppMode> appModeFromName(const QString& name);

}  // namespace kelmora
