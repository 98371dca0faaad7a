/*
 * Carries out both upscales of a stored picture as coroutines started from plain calls. The sharp
 * path has the engine's image tools enlarge the file, first installing the tool when the canvas
 * state says it is not ready, then features the entry made from the result. The creative path
 * checks the busy gate, the engine and the size, then swaps the studio model's settings for the
 * entry's at creativeSize and creativeStrength. It queues and awaits a generation, then puts the
 * settings back through SettingsRestore over the Saved list. After each await, the coroutine goes
 * on only while the upscaler still exists.
 */
#include "Upscaler.h"

#include <QFileInfo>
#include <QPointer>
#include <algorithm>
#include <cmath>

#include "EngineEditCall.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenQueue.h"
#include "app/window/DialogTexts.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The nearest whole multiple of the size step, halves up, never below one step.
int onStep(double side) {
    // Halves round up through the +0.5: 2000 is 31.25 steps, which floors to 31 and gives 1984; a
    // side of 10 floors to 0 steps, which max lifts to one step of 64.
    const double steps = std::floor(side / Upscaler::sizeStep + 0.5);
    return std::max(1, int(steps)) * Upscaler::sizeStep;
}

}  // namespace

QString Upscaler::upscalingText(int scale) {
    return QStringLiteral("Upscaling %1x…").arg(scale);
}

QString Upscaler::sharpReadyText(int scale, int width, int height) {
    return QStringLiteral("✓ Sharp %1x ready — %2×%3").arg(scale).arg(width).arg(height);
}

QString Upscaler::creativeRefusedText(const QSize& source) {
    return QStringLiteral(
               "This image is already %1×%2 — a creative re-render can't make it larger than "
               "%3 px on its longer side. A sharp upscale can enlarge it.")
        .arg(source.width())
        .arg(source.height())
        .arg(creativeMaxSide);
}

std::optional<QSize> Upscaler::creativeSize(const QSize& source) {
    const int longer = std::max(source.width(), source.height());
    // A zero or negative side yields no size.
    if (source.width() <= 0 || source.height() <= 0) return std::nullopt;
    // 1024×768 gives f = 2, so 2048×1536. 1500×1000 gives f ≈ 1.365, so 2048 and 1365.3, which
    // rounds to 1344.
    const double f = std::min(2.0, double(creativeMaxSide) / double(longer));
    // A longer side of 2048 gives f = 1 and a larger one gives less, so neither grows.
    if (f <= 1.0) return std::nullopt;
    return QSize(onStep(source.width() * f), onStep(source.height() * f));
}

bool Upscaler::keepsCurrentModel(const QString& modelID) {
    return modelID == QLatin1String("tool") || modelID == QLatin1String("local") ||
           modelID.startsWith(QLatin1String("upscale"));
}

// A function-local static, so the list is built once. Saved::of and restore walk it in this order.
const QList<BorrowedSetting<Upscaler::Saved>>& Upscaler::Saved::settings() {
    static const QList<BorrowedSetting<Upscaler::Saved>> all{
        borrowed(&Upscaler::Saved::prompt, &StudioModel::prompt, &StudioModel::setPrompt,
                 &StudioModel::promptChanged),
        borrowed(&Upscaler::Saved::negativePrompt, &StudioModel::negativePrompt,
                 &StudioModel::setNegativePrompt, &StudioModel::negativePromptChanged),
        borrowed(&Upscaler::Saved::width, &StudioModel::width, &StudioModel::setWidth,
                 &StudioModel::widthChanged),
        borrowed(&Upscaler::Saved::height, &StudioModel::height, &StudioModel::setHeight,
                 &StudioModel::heightChanged),
        borrowed(&Upscaler::Saved::steps, &StudioModel::steps, &StudioModel::setSteps,
                 &StudioModel::stepsChanged),
        borrowed(&Upscaler::Saved::guidance, &StudioModel::guidance, &StudioModel::setGuidance,
                 &StudioModel::guidanceChanged),
        borrowed(&Upscaler::Saved::seedText, &StudioModel::seedText, &StudioModel::setSeedText,
                 &StudioModel::seedTextChanged),
        borrowed(&Upscaler::Saved::selectedModelID, &StudioModel::selectedModelID,
                 &StudioModel::setSelectedModelID, &StudioModel::selectedModelIDChanged),
        borrowed(&Upscaler::Saved::initImagePath, &StudioModel::initImagePath,
                 &StudioModel::setInitImagePath, &StudioModel::initImagePathChanged),
        borrowed(&Upscaler::Saved::strength, &StudioModel::strength, &StudioModel::setStrength,
                 &StudioModel::strengthChanged),
    };
    return all;
}

Upscaler::Saved Upscaler::Saved::of(const StudioModel& model) {
    return borrowedOf<Saved>(model);
}

void Upscaler::Saved::restore(StudioModel& model) const {
    putBorrowed(*this, model);
}

Upscaler::Upscaler(WindowContext& context, QObject* parent) : QObject(parent), m_context(context) {}

bool Upscaler::engineReady() {
    // Returns false after asking the context to start the engine: the current upscale is dropped
    // rather than waiting for the engine to come online.
    if (m_context.engine().online()) return true;
    m_context.startOfflineEngine();
    return false;
}

QSize Upscaler::sourceSize(const StudioModel& model, const StoredGeneration& entry) const {
    // What the file holds is what gets enlarged, as the "Upscale" dialog reckons it.
    if (const auto path = model.imageURL(entry)) {
        const QSize pixels = featured::pixelSize(*path);
        // A width or height of 1 or less from the file is not used; the entry's recorded width and
        // height are returned instead.
        if (pixels.width() > 1 && pixels.height() > 1) return pixels;
    }
    return QSize(entry.width, entry.height);
}

// ---- sharp -------------------------------------------------------------------------------------

void Upscaler::fastUpscale(const StoredGeneration& entry, int scale) {
    // Starts the coroutine and drops its task, so this call returns while the work goes on after
    // each await.
    fastUpscaleTask(entry, scale);
}

QCoro::Task<> Upscaler::fastUpscaleTask(StoredGeneration entry, int scale) {
    if (!engineReady()) co_return;
    WindowContext& ctx = m_context;
    // Lets every resumption after an await find out whether the upscaler was destroyed meanwhile.
    QPointer<Upscaler> self(this);
    // Shared ownership keeps the studio model alive across the awaits.
    const std::shared_ptr<StudioModel> model = ctx.app.model();
    EngineImageTools tools(ctx.engine());
    CanvasState& canvas = ctx.state.canvas();

    if (!canvas.upscaleToolReady()) {
        // Asked first: an engine that has the tool already needs no download (and no word
        // about one).
        const bool installed = co_await tools.upscaleToolInstalled();
        if (!self) co_return;
        if (!installed) {
            ctx.showToast(installingText);
            const std::optional<QString> error = co_await tools.installUpscaleTool();
            if (!self) co_return;
            if (error) {
                ctx.showToast(*error);
                co_return;
            }
        }
        // Set only after the engine reported the tool installed, or after an install that returned
        // no error, so later upscales skip both requests.
        canvas.setUpscaleToolReady(true);
    }

    ctx.showToast(upscalingText(scale));
    // Measured before the upscale, so the final toast reports the source size times scale, e.g.
    // 1024×1024 at 4 reads 4096×4096.
    const QSize source = sourceSize(*model, entry);
    const UpscaleOutcome out = co_await tools.upscaleImageFile(entry.project, entry.file, scale);
    if (!self) co_return;
    if (out.error) {
        ctx.showToast(*out.error);
        co_return;
    }
    const auto made = co_await EngineEditCall::resultEntry(model, entry.project, out.file);
    if (!self) co_return;
    // The result is featured only when the model's history holds the entry made from the written
    // file.
    if (made && model->history().contains(*made)) canvas.setFeaturedID(made->id);
    ctx.showToast(sharpReadyText(scale, source.width() * scale, source.height() * scale));
    emit upscaleEnded();
}

// ---- creative ----------------------------------------------------------------------------------

void Upscaler::upscale(const StoredGeneration& entry) {
    upscaleTask(entry);
}

QCoro::Task<> Upscaler::upscaleTask(StoredGeneration entry) {
    WindowContext& ctx = m_context;
    // The gate is checked before the engine, so a busy window gives its reason without starting
    // the engine.
    const BusyGate gate = BusyGate::forWindow(ctx);
    if (const std::optional<QString> reason = gate.reason()) {
        ctx.showToast(*reason);
        co_return;
    }
    if (!engineReady()) co_return;
    const std::shared_ptr<StudioModel> model = ctx.app.model();
    const QSize source = sourceSize(*model, entry);
    const std::optional<QSize> size = creativeSize(source);
    if (!size) {
        // A job that enlarges nothing is not worth minutes: the sharp tool can.
        emit sharpOffered(entry, source, dialogtexts::sharpFactor(source.width()),
                          creativeRefusedText(source));
        co_return;
    }
    const std::optional<QString> path = model->imageURL(entry);
    // The file's path becomes the render's init image, so it must exist as a file.
    if (!path || !QFileInfo(*path).isFile()) {
        ctx.showToast(creativeFailedPrefix + QStringLiteral("the image file is missing."));
        co_return;
    }

    // Nothing else may change the settings until they are back.
    std::optional<BusyGate::Lease> lease = gate.tryLease(busyReason);
    QPointer<Upscaler> self(this);
    // Snapshots all ten Saved settings before any of them is changed.
    SettingsRestore restore{Saved::of(*model), model};

    // The canvas follows the newest picture; cleared before the settings are set, because
    // featuring another picture resizes the generation area to it.
    ctx.state.canvas().setFeaturedID(std::nullopt);
    model->setPrompt(entry.prompt);
    model->setNegativePrompt(entry.negativePrompt.value_or(QString()));
    // Missing steps or guidance are set as 0.
    model->setSteps(entry.steps.value_or(0));
    model->setGuidance(entry.guidance.value_or(0));
    // Tool-made entries keep the currently selected model.
    if (!keepsCurrentModel(entry.modelID)) model->setSelectedModelID(entry.modelID);
    model->setInitImagePath(*path);
    model->setWidth(size->width());
    model->setHeight(size->height());
    model->setStrength(creativeStrength);
    // The seed text is emptied, not taken from the entry.
    model->setSeedText(QString());

    // The lambda reads the model ID when the queue asks for it, so it sees the one set above.
    const GenQueue queue(ctx.state.generation(), ctx.app.sharedClock(),
                         [model] { return model->selectedModelID(); });
    const QUuid job = queue.enqueueJob(creativeJobLabel);
    {
        // What the user changes meanwhile stays the user's.
        const SettingsWatch::Waiting waiting = restore.waiting();
        co_await model->generate();
    }
    if (!self) co_return;

    const std::optional<QString> error = model->lastError();
    // The job ends with the model's last error, or none. The settings are then put back before the
    // lease is released, so the gate opens only once the settings are restored.
    queue.finishJob(job, error);
    restore.now();
    if (lease) lease->release();
    if (error) {
        ctx.showToast(creativeFailedPrefix + *error);
    } else {
        // On success, the model is refreshed before upscaleEnded is emitted.
        co_await model->refresh();
        if (!self) co_return;
    }
    emit upscaleEnded();
}

}  // namespace kelmora
