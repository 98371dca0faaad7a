#pragma once
// The character studio's production: single shots (1 to 8 variations of the chosen scene,
// outfit and pose) and content packs (2 to 30 images, each with a random scene of the chosen
// category and a random outfit and pose) of the current persona.
//
// A run writes the shared generation settings (the persona's model, LoRA, negative prompt,
// steps, guidance, size, seed and reference image), awaits one image at a time and shows each
// as a job of the window's queue through the two callbacks the studio was given. It holds the
// window's busy gate from start to end, so no other run or settings-changing tool starts
// meanwhile, and it puts the user's settings back once at the end, after success, failure or a
// cancelled generation alike. A run that cannot start makes no project folder, and a folder a
// run made but left empty is removed again at its end. With quality "4k" each image is
// re-rendered at up to 2048 pixels from itself and then upscaled ×2 by the engine. Every image
// gets its caption kit file.
//
//     runs->generate();                 // returns at once
//     co_await runs->generateTask();    // the same, awaitable (tests)
//
// Main thread only.

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QUuid>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/LoRAFile.h"
#include "kit/Models.h"
#include "kit/Persona.h"
#include "kit/RefusalLine.h"
#include "kit/SettingsRestore.h"

namespace kelmora {

class GenerationState;
class InfluencerState;
class StudioModel;
struct WindowContext;

class InfluencerRuns : public QObject {
    Q_OBJECT

public:
    using Enqueue = std::function<QUuid(const QString&)>;
    using Finish = std::function<void(const QUuid&, const std::optional<QString>&)>;

    // The persona's project is private and the lock is closed: its images stay out of sight.
    static inline const QString privateProjectText =
        QStringLiteral("This persona's project is private — unlock Private Mode to generate.");
    // The persona's LoRA is marked NSFW and the lock is closed: it is not applied while hidden,
    // and the persona is not made without it.
    static inline const QString privateLoraText =
        QStringLiteral("This persona's LoRA is private — unlock Private Mode to generate.");
    static inline const QString notInstalledText =
        QStringLiteral("This persona's model isn't installed — download it in Models, then retry.");
    // The persona's LoRA would be applied, but the engine no longer has the file (deleted,
    // renamed, or in another models folder). The persona keeps naming it; the run does not start.
    static QString loraMissingText(const QString& file);
    // The persona's LoRA file when a run on `model` would apply it as it is and the engine's
    // list does not hold it; none otherwise (no LoRA, listed, or swapped for another because it
    // does not fit the model).
    static std::optional<QString> missingLora(const Persona& persona, const QString& model,
                                              const QList<LoRAFile>& loras);
    // What the busy gate says while a run holds it.
    static inline const QString busyReason = QStringLiteral("The character studio is generating.");
    static inline const QString detailJobLabel = QStringLiteral("4K detail pass");
    static inline const QString finishJobLabel = QStringLiteral("4K finish");
    static constexpr double referenceStrength = 0.3;
    static constexpr double detailStrength = 0.35;
    static constexpr int detailMaxSide = 2048;
    static constexpr int upscaleBelow = 3200;

    // The shared generation settings a run changes, saved before and written back after it.
    struct ModelSnapshot {
        QString modelID;
        QString prompt;
        QString negativePrompt;
        int width = 0;
        int height = 0;
        QString seedText;
        int steps = 0;
        double guidance = 0;
        std::optional<QString> initImagePath;
        double strength = 0;
        QList<LoRARef> loras;
        bool operator==(const ModelSnapshot&) const = default;
        static ModelSnapshot of(const StudioModel& model);
        void restore(StudioModel& model) const;
        // Each setting, in the order it is saved and put back.
        static const QList<BorrowedSetting<ModelSnapshot>>& settings();
    };

    InfluencerRuns(WindowContext& context, InfluencerState& state, Enqueue onEnqueue,
                   Finish onFinish, QObject* parent);

    // Whether the buttons may start a run: a persona with a face prompt and an open gate.
    bool canStart() const;

    void generate();
    void generatePack();
    QCoro::Task<> generateTask();
    QCoro::Task<> generatePackTask();

    // The "4k" detail pass's size for a base picture: ×min(2, 2048 / longer side) on the grid.
    static QSize detailSize(int width, int height);

signals:
    // A run started or ended.
    void runningChanged();

private:
    struct Shot {
        QString prompt;
        QString label;
        QString caption;
        qint64 seedIndex = 0;
    };
    struct Setup {
        Persona persona;
        std::optional<QString> reference;
        ModelSnapshot snapshot;
        // The persona's project folder; whether this run made it; the project chosen before.
        QString folder;
        bool madeFolder = false;
        QString previousProject;
    };
    // The checks and settings shared by both runs; none when the run does not start.
    std::optional<Setup> prepare();
    // Why a run of the current persona cannot start now (the gate, a private project or LoRA,
    // its model or LoRA missing); none when it can.
    std::optional<QString> refusal() const;
    // The error line of a refused run goes once that refusal no longer holds: another persona
    // chosen, the model or LoRA there, the lock opened, the other run ended.
    void settleRefusal();
    std::optional<QString> configureModel(const Persona& persona);
    QCoro::Task<> runShots(Setup setup, std::function<Shot(int)> next, int count);
    // After a failed generation of `model`: when the engine went away under it, the studio
    // starts it again and the model's error says what happened (EngineStopped).
    static QCoro::Task<> sayEngineStopped(const WindowContext& context,
                                          QPointer<GenerationState> window,
                                          std::shared_ptr<StudioModel> model);

    WindowContext& m_context;
    InfluencerState& m_state;
    Enqueue m_onEnqueue;
    Finish m_onFinish;
    RefusalLine m_refusal;
};

}  // namespace kelmora
