/*
 * Runs the character studio's single shots and content packs for the selected persona by driving
 * the window's shared StudioModel. generate and generatePack start generateTask or
 * generatePackTask, and each builds a per-index Shot factory and calls prepare. prepare checks
 * refusal, records a ModelSnapshot and the previous project, makes the persona folder and calls
 * configureModel. runShots then leases the busy gate and awaits one generation per shot, plus a
 * detail pass and an upscale for "4k", and writes each caption. At the end it restores the
 * snapshot, removes an empty folder it made and releases the gate. A refusal becomes the state's
 * run error, and settleRefusal clears it once any watched signal shows it no longer holds.
 */
#include "InfluencerRuns.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>
#include <QRandomGenerator>
#include <chrono>

#include "CaptionTables.h"
#include "InfluencerPresets.h"
#include "InfluencerRules.h"
#include "InfluencerState.h"
#include "PersonaFolder.h"
#include "StylePresets.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenerationState.h"
#include "app/generate/NamedImageWatch.h"
#include "app/generate/RunPlace.h"
#include "app/library/LibraryState.h"
#include "app/prefs/PrivacyState.h"
#include "app/tools/EngineEditCall.h"
#include "app/window/EngineStopped.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "kit/AppPaths.h"
#include "kit/InfluencerLogic.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// Strips all leading and trailing whitespace, newlines included, so a face prompt of only blanks
// counts as empty in the start checks.
QString trimmedWhite(const QString& s) {
    return s.trimmed();
}

// InfluencerLogic builds the caption from the scene label, a caption category that InfluencerRules
// derives from the scene id and the screen category, and a random number in 0..999 used with the
// caption tables. Each call draws anew, so the shots of one run can get different captions.
QString captionOf(const QString& sceneID, const QString& label, const QString& screenCategory) {
    return InfluencerLogic::caption(label,
                                    InfluencerRules::captionCategory(sceneID, screenCategory),
                                    QRandomGenerator::global()->bounded(1000), CAPTION_TEMPLATES(),
                                    CAPTION_GENERIC_TAGS(), CAPTION_TAGS_BY_CATEGORY());
}

}  // namespace

const QList<BorrowedSetting<InfluencerRuns::ModelSnapshot>>&
InfluencerRuns::ModelSnapshot::settings() {
    // Built once, on the first call. Each entry ties a snapshot field to the StudioModel getter,
    // setter and change signal of that setting, and the list order is the order settings are saved
    // and put back. A setting the run writes that has no entry here is not part of the snapshot.
    static const QList<BorrowedSetting<InfluencerRuns::ModelSnapshot>> all{
        borrowed(&InfluencerRuns::ModelSnapshot::modelID, &StudioModel::selectedModelID,
                 &StudioModel::setSelectedModelID, &StudioModel::selectedModelIDChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::prompt, &StudioModel::prompt,
                 &StudioModel::setPrompt, &StudioModel::promptChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::negativePrompt, &StudioModel::negativePrompt,
                 &StudioModel::setNegativePrompt, &StudioModel::negativePromptChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::width, &StudioModel::width, &StudioModel::setWidth,
                 &StudioModel::widthChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::height, &StudioModel::height,
                 &StudioModel::setHeight, &StudioModel::heightChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::seedText, &StudioModel::seedText,
                 &StudioModel::setSeedText, &StudioModel::seedTextChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::steps, &StudioModel::steps, &StudioModel::setSteps,
                 &StudioModel::stepsChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::guidance, &StudioModel::guidance,
                 &StudioModel::setGuidance, &StudioModel::guidanceChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::initImagePath, &StudioModel::initImagePath,
                 &StudioModel::setInitImagePath, &StudioModel::initImagePathChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::strength, &StudioModel::strength,
                 &StudioModel::setStrength, &StudioModel::strengthChanged),
        borrowed(&InfluencerRuns::ModelSnapshot::loras, &StudioModel::selectedLoras,
                 &StudioModel::setSelectedLoras, &StudioModel::selectedLorasChanged),
    };
    return all;
}

InfluencerRuns::ModelSnapshot InfluencerRuns::ModelSnapshot::of(const StudioModel& m) {
    return borrowedOf<ModelSnapshot>(m);
}

void InfluencerRuns::ModelSnapshot::restore(StudioModel& m) const {
    putBorrowed(*this, m);
}

InfluencerRuns::InfluencerRuns(WindowContext& context, InfluencerState& state, Enqueue onEnqueue,
                               Finish onFinish, QObject* parent)
    : QObject(parent),
      m_context(context),
      m_state(state),
      m_onEnqueue(std::move(onEnqueue)),
      m_onFinish(std::move(onFinish)) {
    // Each signal connected below can change what refusal() returns: persona choice, installed
    // models and LoRAs, the privacy lock, private projects, NSFW marks and the busy gate. So each
    // one re-checks whether a shown refusal can be cleared.
    connect(&state, &InfluencerState::changed, this, &InfluencerRuns::settleRefusal);
    EngineClient& engine = context.engine();
    connect(&engine, &EngineClient::dtModelsChanged, this, &InfluencerRuns::settleRefusal);
    connect(&engine, &EngineClient::lorasChanged, this, &InfluencerRuns::settleRefusal);
    PrivacyState& privacy = context.state.privacy();
    connect(&privacy, &PrivacyState::unlockedChanged, this, &InfluencerRuns::settleRefusal);
    connect(&privacy, &PrivacyState::privateProjectsChanged, this, &InfluencerRuns::settleRefusal);
    connect(&context.state.library(), &LibraryState::nsfwModelsChanged, this,
            &InfluencerRuns::settleRefusal);
    BusyGate::watch(context, this, [this] { settleRefusal(); });
}

// Checks only the persona and the gate. The private, install and LoRA checks of refusal() run when
// a start is attempted, so the button can be enabled for a run that prepare then refuses with a
// message.
bool InfluencerRuns::canStart() const {
    const std::optional<Persona> p = m_state.selectedPersona();
    if (!p || p->facePrompt.trimmed().isEmpty()) return false;
    return !BusyGate::forWindow(m_context).busy();
}

QSize InfluencerRuns::detailSize(int width, int height) {
    const int longer = std::max(width, height);
    // The longer side is scaled to twice its size but no more than detailMaxSide, then both sides
    // are snapped with gridSide. For example, 1024×1280 gives f = min(2560, 2048) / 1280 = 1.6, so
    // 1638.4×2048 before snapping; 768×768 gives f = 2. The max with 1 keeps a zero size from
    // dividing by zero (f is then 0).
    const double f = double(std::min(2 * longer, detailMaxSide)) / std::max(longer, 1);
    return {InfluencerRules::gridSide(f * width), InfluencerRules::gridSide(f * height)};
}

QString InfluencerRuns::loraMissingText(const QString& file) {
    return QStringLiteral(
               "This persona's LoRA %1 is no longer in the LoRA library — choose "
               "another in Edit Character, then retry.")
        .arg(file);
}

std::optional<QString> InfluencerRuns::missingLora(const Persona& p, const QString& model,
                                                   const QList<LoRAFile>& loras) {
    // A persona with no LoRA, or with one that does not fit the run's model, is never reported,
    // because configureModel replaces an unfitting LoRA instead of applying it. Otherwise the file
    // must match an engine entry exactly.
    if (p.loraFile.isEmpty() || !InfluencerLogic::loraMatchesModel(p.loraFile, model))
        return std::nullopt;
    for (const LoRAFile& l : loras)
        if (l.file == p.loraFile) return std::nullopt;
    return p.loraFile;
}

std::optional<QString> InfluencerRuns::configureModel(const Persona& p) {
    StudioModel& model = m_context.model();
    EngineClient& engine = m_context.engine();
    // An empty or uninstalled checkpoint leaves the currently selected model in place, and m then
    // names that model for the LoRA fit check below.
    const QString c = m_state.effectiveModelCkpt();
    QString m = model.selectedModelID();
    if (!c.isEmpty() && InfluencerRules::isInstalled(c, engine.dtModels())) {
        model.setSelectedModelID(c);
        m = c;
    }
    // With no persona LoRA, the selection is cleared. A LoRA that fits the model is applied with
    // its own weight. Otherwise the best realism LoRA among the engine files the lock does not
    // withhold is applied with the persona's weight, or none is selected.
    if (p.loraFile.isEmpty()) {
        model.setSelectedLoras({});
    } else if (InfluencerLogic::loraMatchesModel(p.loraFile, m)) {
        model.setSelectedLoras({LoRARef{p.loraFile, p.loraWeight}});
    } else {
        // Never one the lock hides: it would not be applied.
        const NameSet withheld = model.withheldLoras();
        QStringList names;
        for (const LoRAFile& l : engine.loras())
            if (!withheld.contains(l.file)) names.append(l.file);
        const std::optional<QString> best = InfluencerLogic::bestRealismLora(m, names);
        model.setSelectedLoras(best ? QList<LoRARef>{LoRARef{*best, p.loraWeight}}
                                    : QList<LoRARef>{});
    }
    // Models that ignore the negative prompt get an empty one. Otherwise the persona's negative
    // prompt, trimmed of spaces and tabs only, is followed by the realism negative. For example, "
    // blurry" plus a tab becomes "blurry, " plus that text, and a blank one becomes the realism
    // text alone.
    if (InfluencerRules::ignoresNegative(c)) {
        model.setNegativePrompt(QString());
    } else {
        QString neg = p.negativePrompt;
        while (neg.startsWith(QLatin1Char(' ')) || neg.startsWith(QLatin1Char('\t')))
            neg.remove(0, 1);
        while (neg.endsWith(QLatin1Char(' ')) || neg.endsWith(QLatin1Char('\t'))) neg.chop(1);
        const QString realism = QString(InfluencerLogic::realismNegative);
        model.setNegativePrompt(neg.isEmpty() ? realism : neg + QStringLiteral(", ") + realism);
    }
    // A steps override below 1 writes 0. Guidance is 0 for a model that ignores CFG or for an
    // override below 0.25, so the sliders' 0 positions leave both at 0.
    model.setSteps(m_state.stepsOverride() >= 1 ? int(m_state.stepsOverride()) : 0);
    model.setGuidance(
        InfluencerRules::ignoresCFG(c) || m_state.cfgOverride() < 0.25 ? 0 : m_state.cfgOverride());
    // The size comes from aspect and quality, not from the persona. runShots recomputes the same
    // base and puts it back after each 4k detail pass.
    const QSize size = InfluencerRules::baseDims(m_state.aspect(), m_state.quality());
    model.setWidth(size.width());
    model.setHeight(size.height());
    // The reference path is handed back only when the file still exists, so a moved reference
    // image gives a run without an init image instead of a failure.
    if (p.referenceImagePath && QFileInfo::exists(*p.referenceImagePath))
        return p.referenceImagePath;
    return std::nullopt;
}

std::optional<QString> InfluencerRuns::refusal() const {
    const std::optional<Persona> persona = m_state.selectedPersona();
    if (!persona) return std::nullopt;
    // The checks run in a fixed order, and only the first that holds is shown: busy gate, private
    // project under the lock, uninstalled model, private LoRA under the lock, missing LoRA.
    if (const std::optional<QString> reason = BusyGate::forWindow(m_context).reason())
        return reason;
    if (m_context.state.privateLocked() &&
        m_context.state.privacy().privateProjects().contains(m_state.projectOf(*persona)))
        return privateProjectText;
    if (!InfluencerRules::isInstalled(m_state.effectiveModelCkpt(), m_context.engine().dtModels()))
        return notInstalledText;
    // The model the run will use, as configureModel picks it: the persona's own when set.
    const QString ckpt = m_state.effectiveModelCkpt();
    const QString runModel = ckpt.isEmpty() ? m_context.model().selectedModelID() : ckpt;
    // A private LoRA refuses only when it would actually be applied. A LoRA that does not fit
    // runModel is swapped by configureModel, so it does not block the run.
    if (m_context.state.privateLocked() &&
        m_context.state.library().nsfwModels().contains(persona->loraFile) &&
        InfluencerLogic::loraMatchesModel(persona->loraFile, runModel))
        return privateLoraText;
    if (const std::optional<QString> missing =
            missingLora(*persona, runModel, m_context.engine().loras()))
        return loraMissingText(*missing);
    return std::nullopt;
}

void InfluencerRuns::settleRefusal() {
    // m_refusal was set by prepare with the refused text and a check that refusal() still returns
    // it. The shown error is cleared only when that RefusalLine reports it gone.
    if (m_refusal.gone(m_state.runError())) m_state.setRunError(std::nullopt);
}

std::optional<InfluencerRuns::Setup> InfluencerRuns::prepare() {
    const std::optional<Persona> persona = m_state.selectedPersona();
    // prepare can be called on its own, so it repeats the face-prompt check of the tasks.
    if (!persona || trimmedWhite(persona->facePrompt).isEmpty()) return std::nullopt;
    // A run that cannot start makes no folder and leaves the chosen project alone.
    if (const std::optional<QString> why = refusal()) {
        // The predicate captures this refusal text, so the error line clears once refusal()
        // returns anything else, including none.
        m_refusal.set(*why, [this, why] { return refusal() == why; });
        m_state.setRunError(*why);
        return std::nullopt;
    }
    StudioModel& model = m_context.model();
    const QString folder = m_state.folderPath(*persona);
    // This is true only when the folder did not exist and mkpath created it. An existing folder is
    // never marked, so the end of the run never removes a folder it found.
    const bool made = !QFileInfo(folder).isDir() && QDir().mkpath(folder);
    // The snapshot and the previous project are read before the project switch and configureModel,
    // so the restore at the run's end returns the user's own values.
    Setup setup{*persona, std::nullopt, ModelSnapshot::of(model),
                folder,   made,         model.selectedProject()};
    model.setSelectedProject(m_state.projectOf(*persona));
    setup.reference = configureModel(*persona);
    // A successful start clears any earlier error, whether from a refusal or a failed run.
    m_state.setRunError(std::nullopt);
    return setup;
}

// Starts generateTask without awaiting it; the coroutine runs up to its first suspension before
// this returns.
void InfluencerRuns::generate() {
    generateTask();
}

void InfluencerRuns::generatePack() {
    generatePackTask();
}

QCoro::Task<> InfluencerRuns::generateTask() {
    const std::optional<Persona> persona = m_state.selectedPersona();
    if (!persona || trimmedWhite(persona->facePrompt).isEmpty()) co_return;
    const QString category = m_state.category();
    const QString scene = m_state.scene();
    // The custom category uses the trimmed custom scene text instead of a preset description.
    const bool custom = category == InfluencerRules::customCategory;
    const QString label = InfluencerRules::sceneLabel(category, scene);
    const QString sceneText =
        custom ? m_state.customScene().trimmed() : InfluencerRules::sceneDescription(scene);
    // The prompt is assembled once, so every variation shares it and differs only in seed and
    // caption.
    const QString prompt = InfluencerLogic::assemblePrompt(
        trimmedWhite(persona->facePrompt), sceneText, m_state.outfit(), m_state.pose());
    const int variations = m_state.variations();
    std::optional<Setup> setup = prepare();
    if (!setup) co_return;
    // Captured by value, so later edits in the studio do not change the shots of this run. Shot i
    // uses seed index i.
    auto next = [=](int i) {
        return Shot{prompt, InfluencerRules::shotJobLabel(i, variations),
                    captionOf(scene, label, category), i};
    };
    // A variations count below 1 still makes one shot.
    co_await runShots(std::move(*setup), next, std::max(1, variations));
}

QCoro::Task<> InfluencerRuns::generatePackTask() {
    const std::optional<Persona> persona = m_state.selectedPersona();
    if (!persona || trimmedWhite(persona->facePrompt).isEmpty()) co_return;
    const QString category = m_state.category();
    // The custom category draws from all scenes, since it has no presets of its own.
    const QList<InfluencerScenePreset> pool = InfluencerRules::scenesIn(
        category == InfluencerRules::customCategory ? InfluencerRules::allCategory : category,
        m_state.favorites());
    // An empty pool ends here, before prepare, so no folder is made and no error is shown.
    if (pool.isEmpty()) co_return;
    const int count = m_state.packCount();
    std::optional<Setup> setup = prepare();
    if (!setup) co_return;
    const QString face = trimmedWhite(persona->facePrompt);
    const bool locked = persona->lockedSeed.has_value();
    // Each shot draws its scene, outfit and pose independently and uniformly, so repeats within a
    // pack are possible. With a locked seed, every shot passes seed index 0; otherwise each passes
    // its own index.
    auto next = [=](int i) {
        auto* random = QRandomGenerator::global();
        const InfluencerScenePreset& row = pool.at(random->bounded(int(pool.size())));
        const StyleOption& outfit =
            OUTFIT_PRESETS().at(random->bounded(int(OUTFIT_PRESETS().size())));
        const StyleOption& pose = POSE_PRESETS().at(random->bounded(int(POSE_PRESETS().size())));
        return Shot{InfluencerLogic::assemblePrompt(face, row.prompt, outfit.prompt, pose.prompt),
                    InfluencerRules::packJobLabel(i, count, row.label),
                    captionOf(row.id, row.label, category), locked ? 0 : i};
    };
    co_await runShots(std::move(*setup), next, std::max(1, count));
}

QCoro::Task<> InfluencerRuns::sayEngineStopped(const WindowContext& context,
                                               QPointer<GenerationState> window,
                                               std::shared_ptr<StudioModel> model) {
    // An engine that went away under the shot is started again; the job, the studio's line and
    // the line under the canvas then say what happened instead of a connection error.
    const std::optional<EngineStopped::Outcome> stopped =
        co_await EngineStopped::check(context, EngineStopped::shotWork);
    // Nothing is written when the engine did not stop or the window is gone. A restarted engine is
    // reported as the model's last error, and one that is not running again as a lost-engine
    // error.
    if (!stopped || !window) co_return;
    if (stopped->runningAgain)
        model->setLastError(stopped->text);
    else
        model->setLostEngineError(stopped->text);
}

QCoro::Task<> InfluencerRuns::runShots(Setup setup, std::function<Shot(int)> next, int count) {
    WindowContext& ctx = m_context;
    // Shared ownership keeps the model and clock alive across awaits even if this object is
    // destroyed. The engine is held as a QPointer and is checked before the upscale.
    const std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::shared_ptr<Clock> clock = ctx.app.sharedClock();
    const QPointer<EngineClient> engine(&ctx.engine());
    // Nothing else may change the settings until they are back.
    std::optional<BusyGate::Lease> lease = BusyGate::forWindow(ctx).tryLease(busyReason);
    // restore keeps the snapshot and writes it back in restore.now() after the loop, however the
    // loop was left.
    SettingsRestore restore{setup.snapshot, model};

    const QPointer<InfluencerRuns> self(this);
    const QPointer<InfluencerState> state(&m_state);
    // The window's context lives as long as its state does: the run may outlive the studio's
    // view, not the window.
    const QPointer<GenerationState> window(&ctx.state.generation());
    // The callbacks are copied, so each finish call still matches its enqueue if this object is
    // destroyed mid-run.
    const Enqueue enqueue = m_onEnqueue;
    const Finish finish = m_onFinish;
    // Quality, base size and watermark are read once; changes made in the studio during the run
    // apply only to later runs.
    const QString quality = m_state.quality();
    const QSize base = InfluencerRules::baseDims(m_state.aspect(), quality);
    const QString watermark = m_state.watermark();
    const QString root = AppPaths::projectsRoot();
    // The reference image the user picked reaches the engine as a private copy, kept until the
    // run ends.
    const std::optional<EngineEditCall::HandedPick> reference =
        EngineEditCall::handOverIfSet(setup.reference);
    // Every shot goes to the persona's project in this output folder.
    const RunPlace place(ctx, model);
    // The shots not started yet, which quitting now would not make.
    GenerationState::ImagesAhead ahead(ctx.state.generation());
    // Counts the shots not yet queued: a run of 5 shots sets 5 here and 4 once the first is
    // enqueued.
    ahead.set(count);
    emit runningChanged();

    {
        // Whatever the user changes while the run waits stays the user's.
        const SettingsWatch::Waiting waiting = restore.waiting();
        co_await model->refresh();
    }
    for (int i = 0; i < count; ++i) {
        const Shot shot = next(i);
        // Seed, init image, prompt and, for non-edit models, strength are written for every shot,
        // because a previous 4k pass leaves its own init image and strength behind.
        model->setSeedText(InfluencerRules::seedTextFor(setup.persona.lockedSeed, shot.seedIndex));
        if (reference) {
            model->setInitImagePath(reference->path);
            // Edit models keep the strength they have, while other models take the reference at
            // referenceStrength 0.3.
            if (!InfluencerRules::isEditModel(model->selectedModelID()))
                model->setStrength(referenceStrength);
        } else {
            // Cleared explicitly, so a detail pass's init image from the previous shot does not
            // carry over.
            model->setInitImagePath(std::nullopt);
        }
        model->setPrompt(shot.prompt);
        const QUuid job = enqueue(shot.label);
        ahead.set(count - i - 1);
        // The history length before generating tells the 4k step whether this shot added an image.
        const qsizetype before = model->history().size();
        // The image this shot makes is the one the engine names: the user may choose another
        // project while it is made, and then the history shown is that project's.
        const QString shotProject = model->selectedProject();
        std::optional<QString> named;
        {
            // The watch exists only around generate, so named holds the file the engine reported
            // for this shot, if any.
            const NamedImageWatch watch(*model);
            const SettingsWatch::Waiting waiting = restore.waiting();
            co_await model->generate();
            named = watch.file();
        }
        // With the window gone, no engine check is made and the error goes straight to finish.
        if (model->lastError() && window) {
            const SettingsWatch::Waiting waiting = restore.waiting();
            co_await sayEngineStopped(ctx, window, model);
        }
        finish(job, model->lastError());
        // A failed shot ends the run, after its job has been finished with the error.
        if (model->lastError()) break;
        const bool sameProject = model->selectedProject() == shotProject;

        const QList<StoredGeneration> history = model->history();
        // The detail pass runs only for 4k, only while the same project is still shown, and only
        // when the history grew. history.first() is taken as the image just made.
        if (quality == QLatin1String("4k") && sameProject && history.size() > before &&
            !history.isEmpty()) {
            const StoredGeneration b = history.first();
            {
                const SettingsWatch::Waiting waiting = restore.waiting();
                // Pauses 400 ms on the app's shared clock before queuing the detail pass.
                co_await clock->sleep(std::chrono::milliseconds(400));
            }
            const QUuid detail = enqueue(detailJobLabel);
            // The detail pass re-renders the base image from itself at detailSize with strength
            // 0.35; a 1024×1280 base goes to about 1638×2048.
            const QSize size = detailSize(b.width, b.height);
            model->setInitImagePath(model->imageURL(b));
            model->setWidth(size.width());
            model->setHeight(size.height());
            model->setStrength(detailStrength);
            {
                const SettingsWatch::Waiting waiting = restore.waiting();
                co_await model->generate();
            }
            if (model->lastError() && window) {
                const SettingsWatch::Waiting waiting = restore.waiting();
                co_await sayEngineStopped(ctx, window, model);
            }
            finish(detail, model->lastError());
            // Upscales only when the detail pass succeeded and the same project is still shown;
            // the newest history entry is then the detail image.
            if (!model->lastError() && !model->history().isEmpty() &&
                model->selectedProject() == shotProject) {
                const StoredGeneration h = model->history().first();
                // An image whose longer side is below 3200 is upscaled ×2 by the engine, e.g. 2048
                // to 4096. A larger image, or an engine that is gone, skips this step. The
                // upscale's failure text goes to this job's finish, not to lastError.
                if (std::max(h.width, h.height) < upscaleBelow && engine) {
                    const QUuid up = enqueue(finishJobLabel);
                    EngineImageTools tools(*engine);
                    const SettingsWatch::Waiting waiting = restore.waiting();
                    const std::optional<QString> failed =
                        co_await tools.upscaleImage(model->selectedProject(), h.file, 2);
                    co_await model->refresh();
                    finish(up, failed);
                }
            }
            // The base size is written back so the next shot is not made at the detail size.
            model->setWidth(base.width());
            model->setHeight(base.height());
        }
        // The caption goes beside this shot's image, never beside another project's newest.
        if (model->selectedProject() == shotProject) {
            // With the project still shown, the caption is written against its current history.
            // Otherwise it goes beside the file the engine named, in the shot's project. With no
            // named file, no caption is written.
            PersonaFolder::writeCaption(shot.caption, watermark, model->history(), root);
        } else if (named) {
            StoredGeneration made;
            made.file = *named;
            made.project = shotProject;
            PersonaFolder::writeCaption(shot.caption, watermark, {made}, root);
        }
        // An error from the detail pass stops the run only here, after the base image already has
        // its caption.
        if (model->lastError()) break;
        // The window has moved to another project or output folder while the shot was made: the
        // user hears where it went, and the rest is not made in the place the window shows now.
        if (const std::optional<RunPlace::Away> away = place.awayAfter(i + 1, count)) {
            // The toast needs this object alive; RunPlace decides whether the remaining shots are
            // skipped.
            if (self) self->m_context.showToast(away->text);
            if (away->stop) break;
        }
    }

    ahead.set(0);
    // The error is read before the restore and refresh, so the state shows the run's own outcome.
    const std::optional<QString> error = model->lastError();
    restore.now();
    // A folder this run made and left empty goes again, and the project chosen before is back.
    if (setup.madeFolder && QDir(setup.folder).isEmpty() && QDir().rmdir(setup.folder) &&
        model->selectedProject() == QFileInfo(setup.folder).fileName())
        model->setSelectedProject(setup.previousProject);
    co_await model->refresh();
    // The lease is released only after the settings are restored and the model refreshed, so the
    // gate covers the whole run.
    if (lease) lease->release();
    if (state) {
        // The state receives the run's error even when this object is gone, and then generates a
        // fresh caption.
        state->setRunError(error);
        state->generateCaption();
    }
    // The start signal is always emitted, but the end signal only while this object still exists.
    if (self) emit runningChanged();
}

}  // namespace kelmora
