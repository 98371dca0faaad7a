/*
 * Builds the wording of the upscale and speed-tier dialogs from the image size, the tool's state
 * and the tier passed in.
 */
#include "DialogTexts.h"

namespace kelmora::dialogtexts {

// The boundary is exclusive: a width of 1024 gives 4 and a width of 1025 gives 2.
int sharpFactor(int width) {
    return width < 1025 ? 4 : 2;
}

QString upscaleSharpButton(int width, int height, bool toolReady) {
    const int n = sharpFactor(width);
    // The sizes are multiplied in qint64 so a large side times the factor cannot overflow int; for
    // example, 1024 × 768 reads "Sharp 4x (seconds) → 4096×3072".
    if (toolReady)
        return QStringLiteral("Sharp %1x (seconds) → %2×%3")
            .arg(n)
            .arg(qint64(width) * n)
            .arg(qint64(height) * n);
    return QStringLiteral("Sharp %1x — downloads a free 50 MB tool once").arg(n);
}

QString fastTierDownloadButton(std::optional<qint64> sizeMB) {
    return QStringLiteral("Download for me (~%1 MB, one time)").arg(sizeMB.value_or(700));
}

QString fastTierMessage(const QString& tier) {
    if (tier == QStringLiteral("fast"))
        return QStringLiteral(
            "Fast mode uses the Hyper-SDXL accelerator (distilled, "
            "commercial-safe): any SDXL model becomes ~3× quicker at "
            "near-full quality.");
    return QStringLiteral(
        "Turbo uses the SDXL-Lightning accelerator (commercial-safe) — ~6× "
        "quicker drafts; regenerate favorites at full quality.");
}

}  // namespace kelmora::dialogtexts
