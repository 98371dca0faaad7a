/*
 * Picks which banner the home page shows and builds its wording.
 */
#include "HomeBanners.h"

#include <algorithm>

#include "app/library/ModelFit.h"

namespace kelmora::homebanners {

Banner bannerFor(bool online, bool starterNeeded) {
    // Offline always wins, even when a starter model is also needed.
    if (!online) return Banner::engine;
    return starterNeeded ? Banner::starter : Banner::none;
}

EngineBannerContent engineBannerContent(bool startScriptPresent) {
    if (startScriptPresent)
        return {QStringLiteral("bolt.slash.fill"), QStringLiteral("The local engine is offline"),
                QStringLiteral("Local image, video and audio generation need the engine running."),
                QStringLiteral("Start engine")};
    return {QStringLiteral("shippingbox.fill"), QStringLiteral("Set up the local engine"),
            QStringLiteral("First run installs the engine — a one-time ~530 MB download, right "
                           "here in the app. Cloud features work without it."),
            QStringLiteral("Set up engine")};
}

bool starterNeeded(const QList<DownloadableModel>& catalog) {
    // An empty catalogue gives false; a catalogue with any downloaded model gives false as well.
    return !catalog.isEmpty() &&
           std::none_of(catalog.begin(), catalog.end(), [](const auto& m) { return m.downloaded; });
}

QString starterOffer(quint64 physicalMemoryBytes) {
    // The gigabyte figure comes from ModelFit's machineGBText for the given byte count.
    return QStringLiteral("Your computer has ") + ModelFit(physicalMemoryBytes).machineGBText() +
           QStringLiteral(
               " GB — Z-Image Turbo (~6 GB) is a great fit: fast, high quality, fully "
               "on-device. Then type a prompt and press Ctrl+↩.");
}

QString starterProgress(int megabytes) {
    return QStringLiteral("Downloading Z-Image Turbo… ") +
           (megabytes >= 1 ? QString::number(megabytes) + QStringLiteral(" MB")
                           : QStringLiteral("starting"));
}

}  // namespace kelmora::homebanners
