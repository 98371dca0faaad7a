#include "SketchRefinement.h"

#include <QFile>
#include <QPointer>
#include <algorithm>

#include "SketchRules.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenQueue.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The sketch file is ours from the moment it is handed over: it goes when the refinement does.
struct RemoveWhenDone {
    QString path;
    ~RemoveWhenDone() {
        if (!path.isEmpty()) QFile::remove(path);
    }
};

bool controlModelReady(const EngineClient& engine) {
    const QList<DTModel>& rows = engine.dtModels();
    return std::any_of(rows.begin(), rows.end(), [](const DTModel& m) {
        return m.ckpt == SketchRules::sketchControlModel && m.downloaded;
    });
}

}  // namespace

const QList<BorrowedSetting<SketchRefinement::Saved>>& SketchRefinement::Saved::settings() {
    static const QList<BorrowedSetting<SketchRefinement::Saved>> all{
        borrowed(&SketchRefinement::Saved::selectedModelID, &StudioModel::selectedModelID,
                 &StudioModel::setSelectedModelID, &StudioModel::selectedModelIDChanged),
        borrowed(&SketchRefinement::Saved::initImagePath, &StudioModel::initImagePath,
                 &StudioModel::setInitImagePath, &StudioModel::initImagePathChanged),
        borrowed(&SketchRefinement::Saved::strength, &StudioModel::strength,
                 &StudioModel::setStrength, &StudioModel::strengthChanged),
        borrowed(&SketchRefinement::Saved::prompt, &StudioModel::prompt, &StudioModel::setPrompt,
                 &StudioModel::promptChanged),
        borrowed(&SketchRefinement::Saved::width, &StudioModel::width, &StudioModel::setWidth,
                 &StudioModel::widthChanged),
        borrowed(&SketchRefinement::Saved::height, &StudioModel::height, &StudioModel::setHeight,
                 &StudioModel::heightChanged),
        borrowed(&SketchRefinement::Saved::steps, &StudioModel::steps, &StudioModel::setSteps,
                 &StudioModel::stepsChanged),
        borrowed(&SketchRefinement::Saved::guidance, &StudioModel::guidance,
                 &StudioModel::setGuidance, &StudioModel::guidanceChanged),
    };
    return all;
}

SketchRefinement::Saved SketchRefinement::Saved::of(const StudioModel& model) {
    return borrowedOf<Saved>(model);
}

void SketchRefinement::Saved::restore(StudioModel& model) const {
    putBorrowed(*this, model);
}

SketchRefinement::SketchRefinement(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

void SketchRefinement::refineSketch(const QString& sketchFile, const QString& prompt,
                                    double strength, bool fast) {
    // The task runs on by itself; every check has happened when this returns.
    refineSketchTask(sketchFile, prompt, strength, fast);
}

QCoro::Task<> SketchRefinement::refineSketchTask(QString sketchFile, QString prompt,
                                                 double strength, bool fast) {
    RemoveWhenDone sketch{sketchFile};
    WindowContext& ctx = m_context;
    OverlayState& overlays = ctx.state.overlays();

    if (overlays.sketchBusy()) co_return;
    const BusyGate gate = BusyGate::forWindow(ctx);
    if (const std::optional<QString> reason = gate.reason()) {
        ctx.showToast(*reason);
        co_return;
    }
    EngineClient& engine = ctx.engine();
    if (!engine.online()) {
        ctx.startOfflineEngine(offlineText);
        co_return;
    }
    if (!controlModelReady(engine)) {
        ctx.showToast(missingModelText);
        co_return;
    }

    // Nothing else may change the settings until they are back.
    std::optional<BusyGate::Lease> lease = gate.tryLease(busyReason);
    overlays.setSketchBusy(true);
    QPointer<SketchRefinement> self(this);
    std::shared_ptr<StudioModel> model = ctx.app.model();

    // Downloaded after the engine's models were last read: read them again, so the studio
    // model can select the control model.
    if (!model->effectiveCatalog().model(SketchRules::sketchControlModel)) {
        const QList<ModelInfo> models = co_await engine.localModels();
        if (!self) co_return;
        if (!models.isEmpty()) model->setEngineModels(models);
    }

    // Whatever way the run ends, the user's settings come back.
    SettingsRestore restore{Saved::of(*model), model};

    model->setSelectedModelID(SketchRules::sketchControlModel);
    model->setInitImagePath(sketchFile);
    model->setPrompt(prompt);
    model->setWidth(SketchRules::outputSide);
    model->setHeight(SketchRules::outputSide);
    model->setSteps(SketchRules::stepsFor(fast));
    model->setGuidance(SketchRules::guidanceFor(strength));

    // The card names the control model the job runs on.
    const GenQueue queue(ctx.state.generation(), ctx.app.sharedClock(),
                         [model] { return model->selectedModelID(); });
    const QUuid job = queue.enqueueJob(jobPrefix + prompt);
    // The render is stored in the project selected now; the user may choose another before it
    // ends, so its file is taken from the engine's reply rather than from the newest entry of
    // whichever history is shown then.
    const QString project = model->selectedProject();
    auto made = std::make_shared<std::optional<QString>>();
    const auto note = [made](const QString& path) {
        if (!*made) *made = path;
    };
    const QMetaObject::Connection named =
        connect(model.get(), &StudioModel::imageNamed, this, note);
    const QMetaObject::Connection arrived =
        connect(model.get(), &StudioModel::imageArrived, this,
                [note](const QString& path, const QByteArray&) { note(path); });
    {
        // What the user changes meanwhile stays the user's.
        const SettingsWatch::Waiting waiting = restore.waiting();
        co_await model->generate();
    }
    disconnect(named);
    disconnect(arrived);
    if (!self) co_return;

    const std::optional<QString> error = model->lastError();
    queue.finishJob(job, error);
    if (error) {
        ctx.showToast(failedPrefix + *error);
    } else if (*made) {
        m_lastRender = Render{project, **made};
        overlays.setSketchResultURL(**made);
    } else if (project == model->selectedProject() && !model->history().isEmpty()) {
        if (const auto path = model->imageURL(model->history().constFirst())) {
            m_lastRender = Render{project, *path};
            overlays.setSketchResultURL(*path);
        }
    }
    restore.now();
    overlays.setSketchBusy(false);
    if (lease) lease->release();
    emit refinementEnded();
}

}  // namespace kelmora
