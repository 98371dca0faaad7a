/*
 * Turns the workspace and left-panel enumerations into their stable lowercase names, and a
 * workspace name back into its mode. appModeFromName inverts appModeName by trying each entry of
 * allAppModes, so a new mode needs both a switch case here and an entry in that array.
 */
#include "WindowEnums.h"

namespace kelmora {

QString appModeName(AppMode mode) {
    switch (mode) {
        case AppMode::photo:
            return QStringLiteral("photo");
        case AppMode::video:
            return QStringLiteral("video");
        case AppMode::audio:
            return QStringLiteral("audio");
        case AppMode::logo:
            return QStringLiteral("logo");
        case AppMode::product:
            return QStringLiteral("product");
    }
    // Reached only by a value outside the enumeration, such as one cast from an out-of-range
    // integer; such a value gets photo's name.
    return QStringLiteral("photo");
}

QString leftPanelName(LeftPanel panel) {
    switch (panel) {
        case LeftPanel::config:
            return QStringLiteral("config");
        case LeftPanel::projects:
            return QStringLiteral("projects");
        case LeftPanel::models:
            return QStringLiteral("models");
        case LeftPanel::civitai:
            return QStringLiteral("civitai");
        case LeftPanel::influencer:
            return QStringLiteral("influencer");
        case LeftPanel::training:
            return QStringLiteral("training");
        case LeftPanel::privacy:
            return QStringLiteral("privacy");
        case LeftPanel::keys:
            return QStringLiteral("keys");
        case LeftPanel::prefs:
            return QStringLiteral("prefs");
        case LeftPanel::storage:
            return QStringLiteral("storage");
    }
    return QStringLiteral("config");
}

// Matching is exact and case-sensitive, so "Photo" or an empty name gives nullopt.
std::optional<AppMode> appModeFromName(const QString& name) {
    for (AppMode mode : allAppModes)
        if (appModeName(mode) == name) return mode;
    return std::nullopt;
}

}  // namespace kelmora
