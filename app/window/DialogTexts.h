#pragma once
// The words of the window's confirmation dialogs, composed from what they are shown for.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace kelmora::dialogtexts {

// "Upscale": the sharp factor is 4 for images narrower than 1025 pixels, else 2.
int sharpFactor(int width);
QString upscaleSharpButton(int width, int height, bool toolReady);
inline constexpr auto upscaleCreativeButton = "Creative 2x (re-render, slow)";
inline constexpr auto upscaleMessage =
    "Sharp: AI super-resolution in seconds. Creative: re-renders with the model — adds new "
    "detail but takes minutes.";

inline constexpr auto deleteMessage =
    "This image will be permanently deleted; this can't be undone.";
inline constexpr auto newProjectMessage = "Generated images are saved to this project folder.";

// "Set up instruction editing?"
inline constexpr auto editSetupTitle = "Set up instruction editing?";
inline constexpr auto editSetupMessage =
    "Editing needs an edit model. Qwen-Image-Edit (Apache-2.0, commercial-safe) lets you type an "
    "instruction like \"make the eyes blue\" or \"remove the background\". Downloads once, then "
    "runs on your computer.";
inline constexpr auto editSetupDownloadButton = "Download for me (~15 GB, one time)";

// The speed-tier accelerator dialog.
QString fastTierDownloadButton(std::optional<qint64> sizeMB);
QString fastTierMessage(const QString& tier);

}  // namespace kelmora::dialogtexts
