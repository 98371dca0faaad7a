#pragma once
// The window's Generate action. It turns the current settings into images on one of two roads:
//
//   - a region edit, when a region of the featured image is selected and a local model is
//     selected: one request to the engine's inpaint call, with one job card, its result in the
//     output folder and project the edit started in (the window says where, when it shows
//     another one by then);
//   - a batch: `batch` images one after another through the studio model, each with its own
//     job card, with the speed tier and the photoreal boost applied for the run and taken back
//     afterwards (RunOverrides), stopping after the first image that fails.
//
// Before a local model's run sends LoRAs, the engine's LoRA list is read again: a switched-on
// file the engine has stopped listing since (deleted or moved outside the studio) is switched
// off and the run does not start; the window says which file is gone.
//
// It owns no data: it works on the studio model, the engine client and the window's state
// (GenerationState, the featured image, the settings), and views only call it and observe that
// state. One per window, made by the generation area's set-up step, which hands runGenerate to
// the window's actions.
//
//     run->runGenerate();                       // returns at once
//     co_await run->runGenerateTask();          // the same, ending when the run ends (tests)
//
// Main thread only. The run keeps its own pointer to the studio model it started on, and stops
// touching the window once the window is gone.

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

#include "RegionEdit.h"
#include "RunOverrides.h"

namespace kelmora {

class PrivacyState;
class StudioModel;
struct WindowContext;

class GenerationRun : public QObject {
    Q_OBJECT

public:
    static inline const QString noRegionModelText =
        QStringLiteral("Download a base image model (Models tab) to edit regions.");
    static inline const QString acceleratorDownloadingText =
        QStringLiteral("Accelerator is still downloading — this run uses standard settings.");
    static inline const QString regionLabelPrefix = QStringLiteral("Region: ");
    // The home screen shows a case's newest image under this key followed by the case id.
    static inline const QString casePreviewKeyPrefix = QStringLiteral("casePreview.");

    explicit GenerationRun(WindowContext& context, QObject* parent = nullptr);

    // "3 images are still being made. Quit anyway?" (one image: "1 image is …").
    static QString quitQuestionText(qint64 images);

    // Generate: does nothing while the busy gate is closed (a batch, a generation, a region
    // edit or a settings-changing tool is under way); with a local model and the engine offline
    // it says so and starts the engine; otherwise records the prompt, shows the newest image
    // and takes one of the two roads. Returns at once.
    void runGenerate();
    // The same; the task ends when the run has ended.
    QCoro::Task<> runGenerateTask();

    // What quitting now would lose: the images of the window's queue still being made and the
    // images that runs of several images (a batch, variations, a persona's shots or pack) have
    // not started yet; none when nothing would be lost.
    std::optional<QString> quitQuestion() const;
    // What a batch says that stopped because the lock took its private project away.
    static QString lockedBatchText(int made, int count);
    // What a run says of an image saved in the output folder or project it started in, when
    // the window has moved to another one meanwhile; none when the window shows that place.
    static std::optional<QString> movedAwayText(const StudioModel& model, const QString& project);
    static QString folderChangedText(const QString& projectFolder);
    static QString projectChangedText(const QString& project);
    // Added when a batch stops there.
    static QString notStartedText(int made, int count);
    // What a run of `count` images says after its `made`-th, saved where the run started
    // (`project`, in the folder `model` reads), when the window has moved on to another output
    // folder or project meanwhile; the rest are then not made. None while the window shows that
    // place. A private project the lock took away is not named (the lock's own line says what
    // happened): the line tells only how many were made, and is empty after the last image.
    static std::optional<QString> movedAwayStopText(const StudioModel& model,
                                                    const QString& project,
                                                    const PrivacyState* privacy, int made,
                                                    int count);
    // What Generate says when switched-on LoRAs are no longer in the engine's library.
    static QString lorasGoneText(const QStringList& files);

signals:
    // A batch or a region edit has ended (after its last change to the window's state).
    void runEnded();

private:
    // Reads the engine's LoRA list again and gives the switched-on files of `model` that were
    // listed before and are not any more, switching them off.
    QCoro::Task<QStringList> lorasGone(std::shared_ptr<StudioModel> model);
    QCoro::Task<> runBatch(std::shared_ptr<StudioModel> model, RunOverrides overrides, int count);
    QCoro::Task<> runRegionEdit(std::shared_ptr<StudioModel> model, RegionEdit ask, QUuid job);
    // The text a failed engine job of `model` shows: the error itself, or, when the local
    // engine no longer answers, what EngineStopped::check says once the studio has started it
    // again (also shown as a toast).
    QCoro::Task<QString> engineFailure(QString error, std::shared_ptr<StudioModel> model);
    void writeCasePreview(const StudioModel& model);
    // Reads the projects again when the window's model is no longer the run's `model`.
    void showInCurrentModel(const StudioModel& model);

    WindowContext& m_context;
    // Generate is reading the LoRA list before it starts; another press waits for it.
    bool m_checkingLoras = false;
};

// The generation area: the run, hooked to the window's runGenerate.
class ViewRegistry;
void registerGeneration(ViewRegistry& registry);

}  // namespace kelmora
