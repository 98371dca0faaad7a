#include "EngineImageEdits.h"

#include <QPointer>

#include "EngineEditCall.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerationRules.h"
#include "app/generate/GenerationRun.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The card names the engine model that does the edit.
GenQueue queueFor(const WindowContext& context, const QString& engineModel) {
    return GenQueue(context.state.generation(), context.app.sharedClock(),
                    [engineModel] { return engineModel; });
}

// Where the editor finds the result: the entry's picture, or the file the engine named when
// no entry could be read for it.
std::optional<QString> resultPath(const StudioModel& model,
                                  const std::optional<StoredGeneration>& made,
                                  const QString& project, const std::optional<QString>& file) {
    if (made) return model.imageURL(*made);
    if (!file) return std::nullopt;
    StoredGeneration named;
    named.project = project;
    named.file = *file;
    return model.imageURL(named);
}

// The canvas shows the result when it is in the history on screen, unless the user chose
// another image while the edit ran (`shownAtStart` is what the canvas featured then).
void feature(const WindowContext& context, const StudioModel& model,
             const std::optional<StoredGeneration>& made,
             const std::optional<QString>& shownAtStart) {
    CanvasState& canvas = context.state.canvas();
    if (canvas.featuredID() != shownAtStart) return;
    if (made && model.history().contains(*made)) canvas.setFeaturedID(made->id);
}

// The canvas features the result, unless the window has moved on to another output folder or
// project since the edit started: the user then hears where the result went.
void featureOrSayWhere(const WindowContext& context, const StudioModel& model,
                       const StoredGeneration& base, const std::optional<StoredGeneration>& made,
                       const std::optional<QString>& shownAtStart) {
    if (const std::optional<QString> moved =
            GenerationRun::movedAwayStopText(model, base.project, &context.state.privacy(), 1, 1)) {
        if (!moved->isEmpty()) context.showToast(*moved);
        return;
    }
    feature(context, model, made, shownAtStart);
}

// The editor still works on the image the edit started from: its result belongs there. Once
// the editor has been opened on another image, that image and its result pane stay as they are.
bool editorOn(const OverlayState& overlays, const StoredGeneration& base) {
    const std::optional<StoredGeneration>& shown = overlays.inpaintBase();
    return !shown || (shown->id == base.id && shown->project == base.project);
}

}  // namespace

QJsonObject EngineImageEdits::inpaintBody(const QString& model, const StoredGeneration& base,
                                          const QString& maskPath, const QString& prompt,
                                          double strength) {
    QJsonObject o;
    o.insert(QStringLiteral("model"), model);
    o.insert(QStringLiteral("project"), base.project);
    o.insert(QStringLiteral("prompt"), prompt);
    o.insert(QStringLiteral("base_file"), base.file);
    // The mask, not a rectangle, marks what changes.
    for (const char* key : {"x", "y", "w", "h"}) o.insert(QLatin1String(key), 0);
    o.insert(QStringLiteral("strength"), strength);
    o.insert(QStringLiteral("mask_path"), maskPath);
    o.insert(QStringLiteral("steps"), editSteps);
    o.insert(QStringLiteral("guidance"), inpaintGuidance);
    return o;
}

QJsonObject EngineImageEdits::outpaintBody(const QString& model, const StoredGeneration& base,
                                           const QString& side, const QString& prompt) {
    QJsonObject o;
    o.insert(QStringLiteral("model"), model);
    o.insert(QStringLiteral("project"), base.project);
    o.insert(QStringLiteral("prompt"), prompt);
    o.insert(QStringLiteral("base_file"), base.file);
    o.insert(QStringLiteral("side"), side);
    o.insert(QStringLiteral("amount"), expandAmount);
    o.insert(QStringLiteral("strength"), expandStrength);
    o.insert(QStringLiteral("steps"), editSteps);
    return o;
}

QString EngineImageEdits::expandJobLabel(const QString& side, const QString& prompt) {
    return QStringLiteral("Expand ") + side + QStringLiteral(": ") + prompt;
}

EngineImageEdits::EngineImageEdits(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

std::optional<QString> EngineImageEdits::admit(const QString& noModelText) {
    WindowContext& ctx = m_context;
    if (ctx.state.overlays().inpaintBusy()) return std::nullopt;
    if (const std::optional<QString> reason = BusyGate::forWindow(ctx).reason()) {
        ctx.showToast(*reason);
        return std::nullopt;
    }
    if (!ctx.engine().online()) {
        // Said, not started: the editor stays open and the user starts it from Home.
        ctx.refuseOffline();
        return std::nullopt;
    }
    const std::optional<QString> model = GenerationRules::inpaintModel(ctx);
    if (!model) ctx.showToast(noModelText);
    return model;
}

void EngineImageEdits::applyInpaint(const StoredGeneration& base, const QString& maskPath,
                                    const QString& prompt, double strength) {
    // The task runs on by itself; every check has happened when this returns.
    applyInpaintTask(base, maskPath, prompt, strength);
}

QCoro::Task<> EngineImageEdits::applyInpaintTask(StoredGeneration base, QString maskPath,
                                                 QString prompt, double strength) {
    // Taken over at once, so a refused press leaves no mask behind either.
    std::optional<EngineEditCall::HandedFile> mask = EngineEditCall::HandedFile::adopt(
        maskPath, QStringLiteral("kelmora-mask-XXXXXX.png"), maxMaskBytes);
    const std::optional<QString> engineModel = admit(noInpaintModelText);
    if (!engineModel) co_return;
    WindowContext& ctx = m_context;
    if (!mask) {
        ctx.showToast(inpaintFailedPrefix + maskUnusableText);
        co_return;
    }

    OverlayState& overlays = ctx.state.overlays();
    overlays.setInpaintBusy(true);
    // The result lands where the edit started: an output folder chosen meanwhile waits for it.
    const AppContext::FolderHold hold = ctx.app.holdOutputFolder();
    QPointer<EngineImageEdits> self(this);
    const std::shared_ptr<StudioModel> model = ctx.app.model();
    const QUuid job = queueFor(ctx, *engineModel).enqueueJob(inpaintJobPrefix + prompt);
    const std::optional<QString> shownAtStart = ctx.state.canvas().featuredID();

    QJsonObject body = inpaintBody(*engineModel, base, mask->path(), prompt, strength);
    const EngineEditCall::Outcome out =
        co_await EngineEditCall::post(ctx.engine(), inpaintPath, std::move(body));
    mask.reset();  // the engine has read it
    if (!self) co_return;
    queueFor(ctx, *engineModel).finishJob(job, out.error);

    if (out.error) {
        ctx.showToast(inpaintFailedPrefix + *out.error);
    } else {
        const auto made = co_await EngineEditCall::resultEntry(model, base.project, out.file);
        if (!self) co_return;
        if (editorOn(overlays, base))
            if (const auto path = resultPath(*model, made, base.project, out.file))
                overlays.setInpaintResultURL(*path);
        featureOrSayWhere(ctx, *model, base, made, shownAtStart);
    }
    overlays.setInpaintBusy(false);
    emit editEnded();
}

void EngineImageEdits::applyOutpaint(const StoredGeneration& base, const QString& side,
                                     const QString& prompt) {
    applyOutpaintTask(base, side, prompt);
}

QCoro::Task<> EngineImageEdits::applyOutpaintTask(StoredGeneration base, QString side,
                                                  QString prompt) {
    const std::optional<QString> engineModel = admit(noExpandModelText);
    if (!engineModel) co_return;
    WindowContext& ctx = m_context;
    OverlayState& overlays = ctx.state.overlays();
    overlays.setInpaintBusy(true);
    // Not trimmed here: the editor trims what the user typed.
    if (prompt.isEmpty()) prompt = defaultExpandPrompt;
    const AppContext::FolderHold hold = ctx.app.holdOutputFolder();
    QPointer<EngineImageEdits> self(this);
    const std::shared_ptr<StudioModel> model = ctx.app.model();
    const QUuid job = queueFor(ctx, *engineModel).enqueueJob(expandJobLabel(side, prompt));
    const std::optional<QString> shownAtStart = ctx.state.canvas().featuredID();

    QJsonObject body = outpaintBody(*engineModel, base, side, prompt);
    const EngineEditCall::Outcome out =
        co_await EngineEditCall::post(ctx.engine(), outpaintPath, std::move(body));
    if (!self) co_return;
    queueFor(ctx, *engineModel).finishJob(job, out.error);

    if (out.error) {
        ctx.showToast(expandFailedPrefix + *out.error);
    } else {
        const auto made = co_await EngineEditCall::resultEntry(model, base.project, out.file);
        if (!self) co_return;
        // The next expansion or inpaint works on the expanded picture.
        if (editorOn(overlays, base)) {
            if (const auto path = resultPath(*model, made, base.project, out.file))
                overlays.setInpaintResultURL(*path);
            if (made) overlays.setInpaintBase(*made);
        }
        featureOrSayWhere(ctx, *model, base, made, shownAtStart);
    }
    overlays.setInpaintBusy(false);
    emit editEnded();
}

}  // namespace kelmora
