#include "ImageToolActions.h"

#include <QPointer>
#include <memory>
#include <optional>

#include "app/generate/BusyGate.h"
#include "app/generate/GenQueue.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "engine/media/EngineImageToolsRecords.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The failure a tool's job card shows: the first outcome without an image.
std::optional<QString> jobError(const QList<ToolOutcome>& outcomes) {
    for (const ToolOutcome& o : outcomes)
        if (!o.image) return o.message;
    return std::nullopt;
}

}  // namespace

QString ImageToolActions::socialJob(const SmartCrop::Preset& preset) {
    return QStringLiteral("Social %1×%2").arg(preset.w).arg(preset.h);
}

ImageToolActions::ImageToolActions(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

BrandSettings ImageToolActions::brand(const WindowSettings& settings) {
    BrandSettings brand;
    const QString logo = settings.brandLogoPath();
    if (!logo.isEmpty()) brand.logoPath = logo;
    brand.corner = settings.brandCorner();
    return brand;
}

GenQueue ImageToolActions::toolQueue() const {
    return GenQueue(m_context.state.generation(), m_context.app.sharedClock(),
                    [] { return QString(); });
}

// ---- Remove background: Fast (instant) ---------------------------------------------------------

void ImageToolActions::removeBackground(const StoredGeneration& item) {
    // The task runs on by itself; it reports through the queue and toasts.
    removeBackgroundTask(item);
}

QCoro::Task<> ImageToolActions::removeBackgroundTask(StoredGeneration item) {
    WindowContext& ctx = m_context;
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        ctx.showToast(noSubjectText);
        co_return;
    }
    ctx.showToast(ImageTools::removingText());
    QPointer<ImageToolActions> self(this);
    const QUuid job = toolQueue().enqueueJob(removeJob);

    const ToolOutcome outcome = co_await ImageTools::removeBackgroundLater(*source);
    if (outcome.image)
        co_await model->registerDerived(outcome.image->project, outcome.image->file,
                                        outcome.image->width, outcome.image->height,
                                        outcome.image->label);
    if (!self) co_return;
    toolQueue().finishJob(job, jobError({outcome}));
    ctx.showToast(outcome.message);
    emit toolEnded();
}

// ---- Remove background: AI (best edges) --------------------------------------------------------

void ImageToolActions::removeBackgroundAI(const StoredGeneration& item) {
    removeBackgroundAITask(item);
}

QCoro::Task<> ImageToolActions::removeBackgroundAITask(StoredGeneration item) {
    WindowContext& ctx = m_context;
    EngineClient& engine = ctx.engine();
    if (!engine.online()) {
        ctx.showToast(ctx.offlineText());
        ctx.startEngine();
        co_return;
    }
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        ctx.showToast(aiFailedText);
        co_return;
    }
    ctx.showToast(ImageTools::removingAIText());
    QPointer<ImageToolActions> self(this);
    const QUuid job = toolQueue().enqueueJob(removeAIJob);

    // The engine writes the cut-out; its reply names the file, accepted only as a bare name.
    EngineImageTools tools(engine);
    const CutoutResult reply = co_await tools.removeBackgroundAI(item.project, item.file);
    const ToolOutcome outcome = ImageTools::aiCutoutOutcome(*source, reply);
    if (outcome.image)
        co_await model->registerDerived(outcome.image->project, outcome.image->file,
                                        outcome.image->width, outcome.image->height,
                                        outcome.image->label);
    if (!self) co_return;
    toolQueue().finishJob(job, jobError({outcome}));
    ctx.showToast(outcome.message);
    emit toolEnded();
}

// ---- Export for social
// ---------------------------------------------------------------------------

void ImageToolActions::exportSocial(const StoredGeneration& item,
                                    const QList<SmartCrop::Preset>& presets) {
    exportSocialTask(item, presets);
}

QCoro::Task<> ImageToolActions::exportSocialTask(StoredGeneration item,
                                                 QList<SmartCrop::Preset> presets) {
    WindowContext& ctx = m_context;
    if (presets.isEmpty()) co_return;
    // An export started while a run or a tool has the settings overridden would land among
    // that work's results; it waits for the gate like every tool.
    if (const std::optional<QString> reason = BusyGate::forWindow(ctx).reason()) {
        ctx.showToast(*reason);
        co_return;
    }
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        ctx.showToast(exportFailedText);
        co_return;
    }
    // Read at the moment of the call, like every export.
    const BrandSettings brand = ImageToolActions::brand(ctx.state.settings());
    for (const SmartCrop::Preset& preset : presets)
        ctx.showToast(ImageTools::exportingText(preset));
    QPointer<ImageToolActions> self(this);
    const QUuid job =
        toolQueue().enqueueJob(presets.size() == 1 ? socialJob(presets.first()) : socialAllJob);

    // One decode and one saliency for every format.
    const QList<ToolOutcome> outcomes =
        co_await ImageTools::exportSocialLater(*source, presets, brand);
    for (const ToolOutcome& outcome : outcomes) {
        if (outcome.image)
            co_await model->registerDerived(outcome.image->project, outcome.image->file,
                                            outcome.image->width, outcome.image->height,
                                            outcome.image->label);
        if (self) ctx.showToast(outcome.message);
    }
    if (!self) co_return;
    toolQueue().finishJob(job, jobError(outcomes));
    emit toolEnded();
}

}  // namespace kelmora
