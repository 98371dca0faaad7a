#pragma once
// The two one-time downloads that change how the studio generates: the speed tiers' accelerators
// ("fast", "turbo") and the instruction-editing model. Each operation returns at once and runs
// its engine work as a task on the main thread, reporting through the window's toast. One per
// window; the speed menus, the tier confirmation and the edit-model dialog call it through the
// window's hooks.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

namespace kelmora {

struct WindowContext;

class SpeedTierActions : public QObject {
    Q_OBJECT
public:
    // The checkpoint instruction editing downloads and selects.
    static inline const QString editCheckpoint = QStringLiteral("qwen_image_edit_2511_q6p.ckpt");
    // The accelerator size named when the engine's table has no entry for the tier.
    static constexpr int defaultTierSizeMB = 700;

    explicit SpeedTierActions(WindowContext& context, QObject* parent = nullptr);

    // "off" switches off at once without asking the engine. Another tier switches on when the
    // engine reports it installed, else asks to download it (confirmFastTier); the engine's
    // table is stored either way (empty when it cannot be read). A pick made while the engine
    // still answers about an earlier one stands: the earlier answer changes no mode.
    void selectFastMode(const QString& tier);
    QCoro::Task<> selectFastModeTask(QString tier);

    // "Fast" for "fast", else "Turbo".
    static QString tierTitle(const QString& tier);
    // The start toast names the tier's download size (700 MB when the table does not know it).
    static QString downloadStartText(const QString& tier, int sizeMB);

    // Installs the tier's accelerator on the engine's long session, then switches the tier on.
    // A failure is toasted and leaves the mode and the table as they were. fastDownloading is
    // set for exactly as long as the call runs.
    void downloadFastTier(const QString& tier);
    QCoro::Task<> downloadFastTierTask(QString tier);

    // Downloads the edit model, waits for it, then selects it with the image as the init image.
    void downloadEditModel(const StoredGeneration& item);
    QCoro::Task<> downloadEditModelTask(StoredGeneration item);

private:
    WindowContext& m_context;
    // Counts the speed menu's picks, so an answer knows whether its pick is still the latest.
    quint64 m_picks = 0;
};

}  // namespace kelmora
