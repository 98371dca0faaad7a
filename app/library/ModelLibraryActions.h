#pragma once
// What the model library does with the engine's checkpoints: download (after the licence and
// memory warning where it applies), follow the download to its end and select the model, cancel,
// delete, mark as NSFW, reload the list, and the panel's loading rule. One per window, made when
// the window is built; the model rows, the video models panel and the "Before you download"
// dialog call it.
//
// Every engine action reports a failure as a toast (a fixed prefix and the engine's text) and a
// success only through the redrawn list. The tasks are not tied to a view: a download started
// from a panel runs to its end after the panel is gone. Main thread only.

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ModelFit.h"
#include "engine/core/DTModel.h"

namespace kelmora {

struct WindowContext;

class ModelLibraryActions : public QObject {
    Q_OBJECT
public:
    ModelLibraryActions(WindowContext& context, QObject* parent = nullptr);

    // How this computer's memory judges a model (tests pick another machine).
    const ModelFit& fit() const { return m_fit; }
    void setFit(const ModelFit& fit) { m_fit = fit; }

    // A row's Download button: asks "Before you download" first for a restricted licence or a
    // model too heavy for this computer, else starts the download.
    void requestDownload(const DTModel& model);

    // Starts the download task and returns at once.
    void startModelDownload(const QString& ckpt);
    // Asks the engine to download, follows every running download to its end (the watch polls
    // every 2.5 s), hands the engine's models to the studio model and selects the checkpoint
    // when it arrived and is among the studio's image models. A refused start is a toast and
    // nothing else.
    QCoro::Task<> downloadTask(QString ckpt);

    void cancelDownload(const QString& ckpt);
    QCoro::Task<> cancelTask(QString ckpt);
    // Deletes without asking; the studio model then picks another model if this was selected.
    void deleteModel(const QString& ckpt);
    QCoro::Task<> deleteTask(QString ckpt);

    // Flips the NSFW mark of a checkpoint or LoRA name. Starts from the stored list, not the
    // window's copy, so marks made elsewhere are kept; writes both.
    void toggleNSFW(const QString& id);

    // The Refresh buttons.
    void refresh();
    QCoro::Task<> refreshTask();

    // The models panel's loading rule: fetch the list only while the engine is online and the
    // list is empty or its last fetch failed.
    static bool shouldLoad(bool online, bool listEmpty, bool lastFetchFailed);
    // Fetches when the rule says so; true when it did.
    QCoro::Task<bool> loadIfNeeded();

    // The engine's image models after a change to its library. An empty answer is what a
    // failed fetch gives, so it never replaces the models the studio has.
    static QCoro::Task<> reloadEngineModels(WindowContext& context);

private:
    WindowContext& m_context;
    ModelFit m_fit;
};

}  // namespace kelmora
