#include "GenerationRun.h"

#include <QDir>
#include <QPointer>
#include <QSet>
#include <algorithm>
#include <functional>

#include "BusyGate.h"
#include "EditRequest.h"
#include "GenQueue.h"
#include "GenerateReadiness.h"
#include "GenerationRules.h"
#include "LoraSelectionFollow.h"
#include "RunPlace.h"
#include "app/prefs/PrivacyState.h"
#include "app/window/EngineStopped.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "kit/GenerationService.h"
#include "kit/SettingsWriter.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The run's queue records every job under the model the run started on.
GenQueue queueFor(const WindowContext& context, const std::shared_ptr<StudioModel>& model) {
    return GenQueue(context.state.generation(), context.app.sharedClock(),
                    [model] { return model->selectedModelID(); });
}

}  // namespace

GenerationRun::GenerationRun(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

QString GenerationRun::quitQuestionText(qint64 images) {
    return images == 1 ? QStringLiteral("1 image is still being made. Quit anyway?")
                       : QStringLiteral("%1 images are still being made. Quit anyway?").arg(images);
}

std::optional<QString> GenerationRun::quitQuestion() const {
    // Images being made, and those that runs of several images have not started yet: quitting
    // now makes neither.
    qint64 images = m_context.state.generation().imagesAhead();
    for (const GenJob& job : m_context.state.generation().genQueue())
        if (job.status == GenJob::Status::running) ++images;
    if (images == 0) return std::nullopt;
    return quitQuestionText(images);
}

void GenerationRun::runGenerate() {
    // The task runs on by itself; its start (every check) has happened when this returns.
    runGenerateTask();
}

QCoro::Task<> GenerationRun::runGenerateTask() {
    WindowContext& ctx = m_context;
    GenerationState& generation = ctx.state.generation();
    const std::shared_ptr<StudioModel> model = ctx.app.model();

    if (const std::optional<QString> reason = BusyGate::forWindow(ctx).reason()) {
        // A second press during a run does nothing; a tool holding the gate says why.
        if (!generation.generateArmed() && !model->isGenerating() && !generation.inpainting())
            ctx.showToast(*reason);
        co_return;
    }
    if (m_checkingLoras) co_return;
    const std::optional<ModelInfo> selected = model->selectedModel();
    if (selected && selected->kind == ModelKind::local && !ctx.engine().online()) {
        ctx.startOfflineEngine();
        co_return;
    }
    // Only the engine applies LoRAs; a model no provider claims (its list not read yet) goes
    // to the engine too.
    const bool toEngine = !selected || selected->kind == ModelKind::local;
    if (toEngine && !model->appliedLoras().isEmpty()) {
        const QPointer<GenerationRun> self(this);
        m_checkingLoras = true;
        const QStringList gone = co_await lorasGone(model);
        if (!self) co_return;
        m_checkingLoras = false;
        if (!gone.isEmpty()) {
            ctx.showToast(lorasGoneText(gone));
            co_return;
        }
        // Something else started meanwhile (the character studio, a tool): as for any press
        // while the gate is closed, nothing happens.
        if (BusyGate::forWindow(ctx).reason()) co_return;
    }

    // The region and the image it lies on are the ones on screen at the press, before the
    // canvas moves to the newest image.
    const std::optional<StoredGeneration> featuredAtPress = GenerationRules::featured(ctx);
    const std::optional<QRectF> region = generation.inpaintRegion();
    const bool regionEdit = GenerationRules::isInpaintMode(ctx);

    GenerationRules::saveRecentPrompt(ctx);
    // The canvas moves to the newest image, but the run makes the size the user chose: showing
    // another image must not re-size the request on its way out.
    const int width = model->width(), height = model->height();
    ctx.state.canvas().setFeaturedID(std::nullopt);
    model->setWidth(width);
    model->setHeight(height);

    if (regionEdit && region && featuredAtPress) {
        const std::optional<QString> engineModel = GenerationRules::inpaintModel(ctx);
        if (!engineModel) {
            ctx.showToast(noRegionModelText);
            co_return;
        }
        generation.setInpainting(true);
        const QUuid job = queueFor(ctx, model).enqueueJob(regionLabelPrefix + model->prompt());
        RegionEdit ask =
            RegionEdit::fromModel(*model, *engineModel, featuredAtPress->file, *region);
        co_await runRegionEdit(model, std::move(ask), job);
        co_return;
    }

    const int count = std::max(1, generation.batch());
    const std::optional<FastTier> tier = GenerationRules::activeFastTier(ctx);
    if (ctx.state.settings().fastMode() != QLatin1String("off") && !tier &&
        generation.fastDownloading())
        ctx.showToast(acceleratorDownloadingText);
    // The batch arms the run as its first request leaves.
    RunOverrides overrides =
        RunOverrides::apply(*model, ctx.state.settings().photorealBoost(), tier);
    if (overrides.boostApplied())
        generation.setWordsUnderBoost(
            GenerationState::UserWords{overrides.saved().prompt, overrides.saved().negativePrompt});
    co_await runBatch(model, std::move(overrides), count);
}

QCoro::Task<> GenerationRun::runBatch(std::shared_ptr<StudioModel> model, RunOverrides overrides,
                                      int count) {
    QPointer<GenerationRun> self(this);
    // Locking the private projects while a run of one of them goes takes that project out of
    // view (the window moves to another, and the composer to that one's words): the run stops
    // after its image in progress instead of going on there, and leaves the composer's words
    // as they are.
    // Guarded: the settings are put back also after the window has gone.
    const RunPlace place(m_context, model);
    const auto lockTookProject = [&place] { return place.lockTookProject(); };
    // Whatever way the run ends, the user's settings come back; what the user changed while
    // the run waited stays as the user left it.
    struct Restore {
        const RunOverrides& overrides;
        StudioModel& model;
        std::function<bool()> lockTookProject;
        QPointer<GenerationState> generation;
        SettingsWatch users{model, RunOverrides::watched()};
        bool done = false;
        void now() {
            users.stop();
            if (!done) overrides.restore(model, !lockTookProject(), &users);
            if (generation) generation->setWordsUnderBoost(std::nullopt);
            done = true;
        }
        ~Restore() { now(); }
    } restore{overrides, *model, lockTookProject, &m_context.state.generation()};
    // The run sets nothing more until it ends: from here on every change is the user's.
    const SettingsWatch::Waiting waiting = restore.users.waiting();

    const std::optional<ModelInfo> selected = model->selectedModel();
    const bool local = selected && selected->kind == ModelKind::local;
    // Every image of the run is made from the words and settings of its click: what the user
    // types or chooses while the first is made stays in the composer for the next run. (A model
    // no provider offers has no request: its generation says so.)
    const std::optional<GenerationRequest> request =
        selected ? std::optional(model->makeRequest(*selected)) : std::nullopt;
    // The label carries the boosted prompt: that is what the images are made from.
    const QString label = request ? request->prompt : model->prompt();
    const GenQueue queue(m_context.state.generation(), m_context.app.sharedClock(),
                         [model, request] {
                             return request ? request->modelID : model->selectedModelID();
                         });
    bool failed = false;
    GenerationState::ImagesAhead ahead(m_context.state.generation());
    ahead.set(count);
    for (int pass = 0; pass < count; ++pass) {
        // The request leaves first (the model's run starts it before its first wait); the run's
        // armed state and its job, which the views follow, come right after, in the same turn.
        QCoro::Task<> running = request ? model->generate(*request) : model->generate();
        if (pass == 0) m_context.state.generation().setGenerateArmed(true);
        const QUuid job = queue.enqueueJob(label);
        ahead.set(count - pass - 1);
        co_await std::move(running);
        if (!self) co_return;
        std::optional<QString> error = model->lastError();
        if (error && local) {
            const QString reported = co_await engineFailure(*error, model);
            if (!self) co_return;
            error = reported;
        }
        queue.finishJob(job, error);
        if (!error) showInCurrentModel(*model);
        if (error) {
            failed = true;
            break;
        }
        // The image went where the run started. When the window has moved on to another output
        // folder or project meanwhile, it does not show the image there: the user hears where it
        // is, and the rest of a batch is not made somewhere else. (A project the lock took away
        // is not named; the lock's own line says what happened.)
        if (const std::optional<RunPlace::Away> away = place.awayAfter(pass + 1, count)) {
            m_context.showToast(away->text);
            if (away->stop) break;
        }
    }
    ahead.set(0);

    restore.now();
    if (!failed) writeCasePreview(*model);
    m_context.state.generation().setGenerateArmed(false);
    emit runEnded();
}

void GenerationRun::showInCurrentModel(const StudioModel& model) {
    // The output folder changed while the image was made: the window now shows a model of its
    // own, which hears of the image only when it reads its projects again.
    const std::shared_ptr<StudioModel> current = m_context.app.model();
    if (current.get() == &model) return;
    [](std::shared_ptr<StudioModel> current) -> QCoro::Task<> {
        co_await current->refresh();
    }(current);
}

QCoro::Task<QString> GenerationRun::engineFailure(QString error,
                                                 std::shared_ptr<StudioModel> model) {
    // A failed local run asks the engine whether it is still there: when it went away (it was
    // stopped, or it crashed) the studio starts it again and the job says what happened, instead
    // of a cancel nobody asked for or a connection error. The window may have gone on believing
    // the engine was there until this request found it gone.
    const QPointer<GenerationRun> self(this);
    const std::optional<EngineStopped::Outcome> stopped =
        co_await EngineStopped::check(m_context, EngineStopped::imageWork);
    if (!self || !stopped) co_return error;
    m_context.showToast(stopped->text);
    // Under the canvas too; the offline text goes from there once the engine answers.
    if (stopped->runningAgain)
        model->setLastError(stopped->text);
    else
        model->setLostEngineError(stopped->text);
    co_return stopped->text;
}

QString GenerationRun::lorasGoneText(const QStringList& files) {
    QStringList quoted;
    for (const QString& file : files) quoted.append(u'“' + file + u'”');
    if (files.size() == 1)
        return QStringLiteral(
                   "LoRA %1 is no longer in the LoRA library — it was switched off. "
                   "Generate again to go without it.")
            .arg(quoted.first());
    return QStringLiteral(
               "LoRAs %1 are no longer in the LoRA library — they were switched off. "
               "Generate again to go without them.")
        .arg(quoted.join(QStringLiteral(", ")));
}

QCoro::Task<QStringList> GenerationRun::lorasGone(std::shared_ptr<StudioModel> model) {
    EngineClient& engine = m_context.engine();
    const QPointer<EngineClient> alive(&engine);
    QSet<QString> before;
    for (const LoRAFile& l : engine.loras()) before.insert(l.file);
    const QList<LoRARef> pressed = model->appliedLoras();
    co_await engine.refreshLoras();
    if (!alive) co_return QStringList();
    QSet<QString> now;
    for (const LoRAFile& l : engine.loras()) now.insert(l.file);
    // Only files the list held before count: a file it never held (an accelerator still
    // downloading) is the writer's business. A list that could not be read changes nothing.
    QStringList gone;
    for (const LoRARef& r : pressed)
        if (before.contains(r.file) && !now.contains(r.file)) gone.append(r.file);
    if (gone.isEmpty()) co_return gone;
    // LoraSelectionFollow has switched them off already as the list changed; a model the
    // window no longer shows is not followed, so it is done here too.
    QList<LoRARef> kept = model->selectedLoras();
    kept.removeIf([&](const LoRARef& r) { return gone.contains(r.file); });
    if (kept.size() != model->selectedLoras().size()) model->setSelectedLoras(kept);
    co_return gone;
}

std::optional<QString> GenerationRun::movedAwayText(const StudioModel& model,
                                                    const QString& project) {
    // The run's model reads the folder the run started in; the setting names the one chosen now.
    if (model.service().store().root() != AppPaths::projectsRoot())
        return folderChangedText(model.service().projectFolder(project));
    if (model.selectedProject() != project) return projectChangedText(project);
    return std::nullopt;
}

QString GenerationRun::folderChangedText(const QString& projectFolder) {
    return QStringLiteral(
               "The output folder changed while the image was made: it was saved in "
               "“%1”.")
        .arg(QDir::toNativeSeparators(projectFolder));
}

QString GenerationRun::projectChangedText(const QString& project) {
    return QStringLiteral("The project changed while the image was made: it was saved in “%1”.")
        .arg(project);
}

QString GenerationRun::notStartedText(int made, int count) {
    return QStringLiteral("%1 of %2 images made, the rest not started.").arg(made).arg(count);
}

std::optional<QString> GenerationRun::movedAwayStopText(const StudioModel& model,
                                                        const QString& project,
                                                        const PrivacyState* privacy, int made,
                                                        int count) {
    const std::optional<QString> moved = movedAwayText(model, project);
    if (!moved) return std::nullopt;
    const bool rest = made < count;
    const bool lockTookProject = privacy && !privacy->unlocked() &&
                                 privacy->privateProjects().contains(project) &&
                                 model.selectedProject() != project;
    if (lockTookProject) return rest ? lockedBatchText(made, count) : QString();
    return rest ? *moved + QLatin1Char(' ') + notStartedText(made, count) : *moved;
}

QString GenerationRun::lockedBatchText(int made, int count) {
    return QStringLiteral("Private project locked: %1 of %2 images made, the rest not started.")
        .arg(made)
        .arg(count);
}

void GenerationRun::writeCasePreview(const StudioModel& model) {
    const QString caseID = m_context.state.settings().activeCaseID();
    if (caseID.isEmpty() || model.history().isEmpty()) return;
    // A private project's images never surface on the home page.
    if (m_context.state.privacy().privateProjects().contains(model.selectedProject())) return;
    // Written off the window's thread: the run's end never waits for the disk.
    if (const auto path = model.imageURL(model.history().constFirst()))
        SettingsWriter::setValue(casePreviewKeyPrefix + caseID, *path);
}

QCoro::Task<> GenerationRun::runRegionEdit(std::shared_ptr<StudioModel> model, RegionEdit ask,
                                           QUuid job) {
    QPointer<GenerationRun> self(this);
    // The result lands where the edit started: an output folder chosen meanwhile waits for it.
    const AppContext::FolderHold hold = m_context.app.holdOutputFolder();
    EngineClient* engine = &m_context.engine();
    std::optional<QString> error;
    QByteArray reply;
    try {
        // The engine answers only when the edit is done: the long session, with the edit's own
        // 60 s limit without a byte.
        reply = co_await EditRequest::post(*engine, RegionEdit::path, ask.body());
    } catch (const EngineError& e) {
        error = e.detail();
    } catch (const EngineTransportError& e) {
        error = e.message();
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!self) co_return;
    if (error) {
        const QString reported = co_await engineFailure(*error, model);
        if (!self) co_return;
        error = reported;
    }

    GenerationState& generation = m_context.state.generation();
    generation.setInpainting(false);
    generation.setInpaintRegion(std::nullopt);
    queueFor(m_context, model).finishJob(job, error);
    if (!error) {
        co_await model->refresh();
        if (!self) co_return;
        showInCurrentModel(*model);
        if (const std::optional<QString> moved =
                movedAwayStopText(*model, ask.project, &m_context.state.privacy(), 1, 1)) {
            // The window shows another folder or project now: the user hears where it went.
            if (!moved->isEmpty()) m_context.showToast(*moved);
        } else {
            // The canvas shows the newest image; when the engine named its result and that is
            // not the newest (another image landed meanwhile), show the result itself.
            const std::optional<QString> written = RegionEdit::writtenFile(reply);
            const auto result = RegionEdit::result(model->history(), written);
            if (written && result && result->file == *written &&
                model->history().constFirst() != *result)
                m_context.state.canvas().setFeaturedID(result->id);
        }
    }
    emit runEnded();
}

void registerGeneration(ViewRegistry& registry) {
    registry.addSetup([](WindowContext& context, QObject* owner) {
        QPointer<GenerationRun> run = new GenerationRun(context, owner);
        new LoraSelectionFollow(context, owner);
        context.actions.runGenerate = [run] {
            if (run) run->runGenerate();
        };
        // The Generate control, once made, answers with what the key store said too.
        context.actions.generateRefusal = [&context]() -> std::optional<QString> {
            return GenerateReadiness::keyRefusal(GenerateReadiness::of(context, true));
        };
        context.state.quitChecks().add(
            [run]() -> std::optional<QString> { return run ? run->quitQuestion() : std::nullopt; });
    });
}

}  // namespace kelmora
