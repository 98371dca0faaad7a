#pragma once
// What applying a setup kit changes outside the studio model and the engine client: the
// window's speed-tier state, its persisted settings, the workspace it shows and its toast. The
// main window implements it; KitApplier (KitApplier.h) calls it on the main thread only.

#include <QString>
#include <optional>

#include "engine/core/FastTier.h"

namespace kelmora {

class StudioModel;

// The studio a kit opens.
enum class KitWorkspace {
    // appMode = video, showHome = false.
    video,
    // appMode = audio, showHome = false.
    audio,
    // appMode = photo, leftPanel = influencer (the character studio), showLeftPanel = true,
    // showHome = false.
    persona,
};

struct KitTarget {
    // The settings keys the persisted setters below write.
    static inline const QString fastModeKey = QStringLiteral("fastMode");
    static inline const QString photorealBoostKey = QStringLiteral("photorealBoost");
    static inline const QString activeCaseLabelKey = QStringLiteral("activeCaseLabel");
    static inline const QString activeCaseIDKey = QStringLiteral("activeCaseID");
    static inline const QString videoModelKey = QStringLiteral("vid_model");

    virtual ~KitTarget() = default;

    // The window's current studio model: it receives the engine's model list after a checkpoint
    // download and, for image kits, the kit's generation settings.
    virtual StudioModel& studioModel() = 0;

    // Replaces the window's speed-tier table (`fastTiers`) whole; empty after a failed status
    // request.
    virtual void setFastTiers(const FastTiers& tiers) = 0;
    // The tier whose accelerator is being installed (`fastDownloading`), none when done; while
    // set, the speed controls show a download symbol.
    virtual void setFastDownloading(const std::optional<QString>& tier) = 0;

    // Persisted "fastMode": "off", "fast" or "turbo".
    virtual void setFastMode(const QString& tier) = 0;
    // Persisted "photorealBoost".
    virtual void setPhotorealBoost(bool on) = 0;
    // Persisted "activeCaseLabel" and "activeCaseID": the last kit applied, written only when an
    // apply got through all its downloads.
    virtual void setActiveCase(const QString& label, const QString& kitID) = 0;
    // Persisted "vid_model": the checkpoint the video studio generates with.
    virtual void setVideoModel(const QString& ckpt) = 0;

    // Leaves the home page for the kit's studio, every change inside one ease-in-out animation
    // of 0.24 s (see KitWorkspace for what each sets). Image kits do not call it: they leave
    // the workspace and the home page as they are.
    virtual void openKitWorkspace(KitWorkspace workspace) = 0;

    // The window's toast.
    virtual void showToast(const QString& text) = 0;
};

}  // namespace kelmora
