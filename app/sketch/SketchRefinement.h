#pragma once
// Turns a rasterized sketch into an image: the window's side of the sketch editor's Refine. For
// one ordinary generation it points the studio model at the Canny control model with the sketch
// as the input image (768 × 768, 10 or 18 steps, guidance from the creativity), runs it as a job
// of the window's queue, hands the new image to the editor (OverlayState::sketchResultURL) and
// puts back every setting it saved, on every way out.
//
// It does not start while a refinement runs (sketchBusy: silently, the editor's button shows
// it), while another run or settings-changing tool holds the busy gate (it says why), while the
// engine is offline (it says so and starts the engine) or while the control model is not
// downloaded (it says where to get it). It takes the sketch file over: the file is removed when
// the refinement ends or declines.
//
//     refinement->refineSketch(file, prompt, creativity, fast);   // returns at once
//     co_await refinement->refineSketchTask(...);                 // the same, awaitable (tests)
//
// Main thread only. The run keeps its own pointer to the studio model it started on, and stops
// touching the window once the window is gone.

#include <QObject>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/SettingsRestore.h"

namespace kelmora {

class StudioModel;
struct WindowContext;

class SketchRefinement : public QObject {
    Q_OBJECT

public:
    static inline const QString offlineText =
        QStringLiteral("Engine is offline — starting it now. Try Refine again in a few seconds.");
    static inline const QString missingModelText = QStringLiteral(
        "Sketch needs the FLUX.1 Canny model. Download it from Models (ControlNet).");
    static inline const QString failedPrefix = QStringLiteral("Sketch render failed: ");
    static inline const QString jobPrefix = QStringLiteral("Sketch: ");
    // What the busy gate says while a refinement holds it.
    static inline const QString busyReason = QStringLiteral("A sketch refinement is running.");

    // The studio model's settings a refinement saves before it changes them, and puts back.
    struct Saved {
        QString selectedModelID;
        std::optional<QString> initImagePath;
        double strength = 0;
        QString prompt;
        int width = 0;
        int height = 0;
        int steps = 0;
        double guidance = 0;
        bool operator==(const Saved&) const = default;

        static Saved of(const StudioModel& model);
        // In the order they were saved.
        void restore(StudioModel& model) const;
        // Each setting, in the order it is saved and put back.
        static const QList<BorrowedSetting<Saved>>& settings();
    };

    explicit SketchRefinement(WindowContext& context, QObject* parent = nullptr);

    // Renders `sketchFile` with `prompt`; `strength` is the editor's creativity. Returns at once.
    void refineSketch(const QString& sketchFile, const QString& prompt, double strength, bool fast);
    // The same; the task ends when the refinement has ended (or declined).
    QCoro::Task<> refineSketchTask(QString sketchFile, QString prompt, double strength, bool fast);

    // The last finished render: its file and the project it was stored in (the one selected
    // when Refine was pressed, whichever is selected when it ends).
    struct Render {
        QString project;
        QString path;
    };
    const std::optional<Render>& lastRender() const { return m_lastRender; }

signals:
    // A refinement has ended, after its last change to the window's state.
    void refinementEnded();

private:
    WindowContext& m_context;
    std::optional<Render> m_lastRender;
};

}  // namespace kelmora
