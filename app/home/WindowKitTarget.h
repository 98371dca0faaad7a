#pragma once
// The window's side of applying a setup kit: where a kit's settings, speed tier, active case
// and workspace land in the window's state. The window's CasesGallery makes one and hands it to
// its KitApplier.

#include <QObject>

#include "KitTarget.h"

namespace kelmora {

struct WindowContext;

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

}  // namespace kelmora
