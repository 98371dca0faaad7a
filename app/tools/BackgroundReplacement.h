#pragma once
// "Replace background…": keeps the subject of a history image and puts it on a scene the user
// describes. The window's side of the replace-background sheet: it generates the scene with the
// selected model at the image's size (one ordinary generation, a job of the window's queue),
// puts back the studio model's settings it changed, composites the cut-out subject over the
// scene off the window's thread and records the result beside its source. The scene stays in
// the history as an image of its own, just older than the composite.
//
// It does not start while a replacement runs (replaceBgBusy: silently, the sheet's buttons
// show it), while another run or settings-changing tool holds the busy gate (it says why),
// while the engine is offline (it says so and starts the engine) or for a blank description.
// While it runs it holds a busy-gate lease and replaceBgBusy; on success or after a failed
// composite it closes the sheet (replaceBgItem), after a failed scene it leaves it open.
//
//     replacement->replaceBackground(item, prompt);            // returns at once
//     co_await replacement->replaceBackgroundTask(item, prompt); // the same, awaitable (tests)
//
// Main thread only. The run keeps its own pointer to the studio model it started on, and stops
// touching the window once the window is gone.

#include <QObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"
#include "kit/SettingsRestore.h"

namespace kelmora {

class StudioModel;
struct WindowContext;

class BackgroundReplacement : public QObject {
    Q_OBJECT

public:
    static inline const QString blankText = QStringLiteral("Describe the new background first.");
    static inline const QString sceneFailedText = QStringLiteral("Scene generation failed");
    static inline const QString jobPrefix = QStringLiteral("Background: ");
    // What the busy gate says while a replacement holds it.
    static inline const QString busyReason = QStringLiteral("A background replacement is running.");

    // The studio model's settings a replacement saves before the scene, and puts back.
    struct Saved {
        QString prompt;
        int width = 0;
        int height = 0;
        std::optional<QString> initImagePath;
        double strength = 0;
        bool operator==(const Saved&) const = default;

        static Saved of(const StudioModel& model);
        // In the order they were saved.
        void restore(StudioModel& model) const;
        // Each setting, in the order it is saved and put back.
        static const QList<BorrowedSetting<Saved>>& settings();
    };

    explicit BackgroundReplacement(WindowContext& context, QObject* parent = nullptr);

    // Replaces the background of `item` with the scene `prompt` describes (used as typed).
    void replaceBackground(const StoredGeneration& item, const QString& prompt);
    QCoro::Task<> replaceBackgroundTask(StoredGeneration item, QString prompt);

    // The sheet's Generate is enabled for a description with more than spaces and tabs.
    static bool describes(const QString& prompt);

signals:
    // A replacement has ended, after its last change to the window's state.
    void replacementEnded();

private:
    WindowContext& m_context;
};

}  // namespace kelmora
