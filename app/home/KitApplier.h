#pragma once
// Applying a setup kit: the one place a kit takes effect. It makes sure the kit's checkpoint is
// on the engine (downloading it there and following the download when it is missing), makes
// sure the kit's speed tier is installed (installing it through the engine's long session),
// then sets the speed mode, the photoreal boost, the applied-case label and id, and either the
// generation settings (image kits) or the studio to open, and reports the outcome in one toast.
//
//     KitApplier applier(engine, window);     // window implements KitTarget
//     applier.applyKit(kit, caseTitle);       // returns at once
//
// One kit at a time: while `kitBusy` names a kit, a second apply is refused with a toast. A
// failed apply keeps the previous speed mode, photoreal boost, applied case, workspace and
// generation settings; what it refreshed on the way (checkpoint list, engine models, tiers)
// stays refreshed. Main thread only; download polling waits on the engine client's clock.

#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "KitTarget.h"
#include "StudioCases.h"

namespace kelmora {

class EngineClient;

class KitApplier : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> kitBusy READ kitBusy NOTIFY kitBusyChanged)

public:
    enum class Outcome { applied, failed, refused };

    static inline const QString downloadingModelText =
        QStringLiteral("Kit: downloading the model — progress in Models…");
    static inline const QString downloadUnfinishedText =
        QStringLiteral("Kit: the model download didn't finish — see Models for details.");
    static inline const QString downloadingAcceleratorText =
        QStringLiteral("Kit: downloading the accelerator…");
    static inline const QString failedPrefix = QStringLiteral("Kit failed: ");

    // Both must outlive the applier.
    KitApplier(EngineClient& engine, KitTarget& target, QObject* parent = nullptr);

    // The id of the kit being applied; none while idle.
    const std::optional<QString>& kitBusy() const { return m_kitBusy; }

    // Starts applying the kit and returns at once; false (after the busy toast) when another
    // kit is still being applied.
    bool applyKit(const SetupKit& kit, const QString& caseTitle);
    // The same apply, for a caller that waits for its outcome.
    QCoro::Task<Outcome> applyKitTask(SetupKit kit, QString caseTitle);

    // "<case title> · <kit title>", or the kit title alone for an empty case title.
    static QString label(const SetupKit& kit, const QString& caseTitle);
    // The toast that refuses a second apply while `busyTitle` is being applied.
    static QString busyText(const QString& busyTitle);

signals:
    void kitBusyChanged();

private:
    void setKitBusy(std::optional<QString> id);
    // The checkpoint phase; true when the checkpoint is on the engine.
    QCoro::Task<bool> ensureCheckpoint(const SetupKit& kit);
    // The speed-tier phase; true when the tier is set.
    QCoro::Task<bool> ensureSpeedTier(const SetupKit& kit);
    void configure(const SetupKit& kit, const QString& caseTitle);
    void finish(const QString& toast);

    EngineClient& m_engine;
    KitTarget& m_target;
    std::optional<QString> m_kitBusy;
    QString m_busyTitle;
};

}  // namespace kelmora
