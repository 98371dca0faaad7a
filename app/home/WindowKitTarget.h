#pragma once
// The window's side of applying a setup kit: where a kit's settings, speed tier, active case
// and workspace land in the window's state. The cases area makes one per window and hands it
// to the KitApplier; the window's startKit hook starts a kit by its id.

#include <QObject>

#include "KitTarget.h"

namespace kelmora {

struct WindowContext;
class KitApplier;
class ViewRegistry;

class WindowKitTarget : public QObject, public KitTarget {
    Q_OBJECT
public:
    WindowKitTarget(WindowContext& context, QObject* parent);

    StudioModel& studioModel() override;
    void setFastTiers(const FastTiers& tiers) override;
    void setFastDownloading(const std::optional<QString>& tier) override;
    void setFastMode(const QString& tier) override;
    void setPhotorealBoost(bool on) override;
    void setActiveCase(const QString& label, const QString& kitID) override;
    void setVideoModel(const QString& ckpt) override;
    void openKitWorkspace(KitWorkspace workspace) override;
    void showToast(const QString& text) override;

private:
    WindowContext& m_context;
};

// Makes the window's kit applier and fills the startKit hook: a ready kit is applied at once;
// one that needs downloads goes to the confirmKit hook ("Set up this mode?"), or is applied
// (downloading what it needs) while nothing asks.
void registerCases(ViewRegistry& registry);

}  // namespace kelmora
