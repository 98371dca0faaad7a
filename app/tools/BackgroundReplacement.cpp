#include "BackgroundReplacement.h"

#include <QPointer>
#include <memory>

#include "ImageTools.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenQueue.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"
#include "kit/TextTrim.h"

namespace kelmora {

namespace {

const QString noCompositeText = QStringLiteral("Couldn't composite (no subject found?)");

}  // namespace

const QList<BorrowedSetting<BackgroundReplacement::Saved>>&
BackgroundReplacement::Saved::settings() {
    static const QList<BorrowedSetting<BackgroundReplacement::Saved>> all{
        borrowed(&BackgroundReplacement::Saved::prompt, &StudioModel::prompt,
                 &StudioModel::setPrompt, &StudioModel::promptChanged),
        borrowed(&BackgroundReplacement::Saved::width, &StudioModel::width, &StudioModel::setWidth,
                 &StudioModel::widthChanged),
        borrowed(&BackgroundReplacement::Saved::height, &StudioModel::height,
                 &StudioModel::setHeight, &StudioModel::heightChanged),
        borrowed(&BackgroundReplacement::Saved::initImagePath, &StudioModel::initImagePath,
                 &StudioModel::setInitImagePath, &StudioModel::initImagePathChanged),
        borrowed(&BackgroundReplacement::Saved::strength, &StudioModel::strength,
                 &StudioModel::setStrength, &StudioModel::strengthChanged),
    };
    return all;
}

BackgroundReplacement::Saved BackgroundReplacement::Saved::of(const StudioModel& model) {
    return borrowedOf<Saved>(model);
}

void BackgroundReplacement::Saved::restore(StudioModel& model) const {
    putBorrowed(*this, model);
}

BackgroundReplacement::BackgroundReplacement(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

bool BackgroundReplacement::describes(const QString& prompt) {
    return !text::trimSpaces(prompt).isEmpty();
}

void BackgroundReplacement::replaceBackground(const StoredGeneration& item, const QString& prompt) {
    // The task runs on by itself; every check has happened when this returns.
    replaceBackgroundTask(item, prompt);
}

QCoro::Task<> BackgroundReplacement::replaceBackgroundTask(StoredGeneration item, QString prompt) {
    WindowContext& ctx = m_context;
    ToolsState& tools = ctx.state.tools();

    if (tools.replaceBgBusy()) co_return;
    // Another run or tool has the settings overridden: saving them now would save its
    // overrides, and putting them back later would undo its restore.
    const BusyGate gate = BusyGate::forWindow(ctx);
    if (const std::optional<QString> reason = gate.reason()) {
        ctx.showToast(*reason);
        co_return;
    }
    if (!ctx.engine().online()) {
        ctx.startOfflineEngine();
        co_return;
    }
    if (!describes(prompt)) {
        ctx.showToast(blankText);
        co_return;
    }
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        // A history entry whose file would lie outside its project: nothing to cut out.
        ctx.showToast(noCompositeText);
        co_return;
    }

    std::optional<BusyGate::Lease> lease = gate.tryLease(busyReason);
    tools.setReplaceBgBusy(true);
    QPointer<BackgroundReplacement> self(this);

    // Whatever way the scene generation ends, the user's settings come back before anything
    // else happens (and when the window goes away mid-way).
    SettingsRestore restore{Saved::of(*model), model};

    model->setPrompt(prompt);
    model->setWidth(item.width);
    model->setHeight(item.height);
    model->setInitImagePath(std::nullopt);

    const GenQueue queue = GenQueue::forWindow(ctx);
    const QUuid job = queue.enqueueJob(jobPrefix + prompt);
    {
        // What the user changes meanwhile stays the user's.
        const SettingsWatch::Waiting waiting = restore.waiting();
        co_await model->generate();
    }
    if (!self) co_return;
    const std::optional<QString> error = model->lastError();
    queue.finishJob(job, error);
    std::optional<StoredGeneration> scene;
    if (!error && !model->history().isEmpty()) scene = model->history().constFirst();
    restore.now();

    const std::optional<QString> scenePath = scene ? model->imageURL(*scene) : std::nullopt;
    if (!scenePath) {
        tools.setReplaceBgBusy(false);
        if (lease) lease->release();
        // The sheet stays open with the description, to try again.
        ctx.showToast(sceneFailedText);
        emit replacementEnded();
        co_return;
    }

    const ToolOutcome outcome =
        co_await ImageTools::compositeBackgroundLater(*source, *scenePath, prompt);
    const QString message = co_await ImageTools::record(model, outcome);
    if (!self) co_return;
    ctx.showToast(message);
    tools.setReplaceBgBusy(false);
    if (lease) lease->release();
    ctx.state.overlays().setReplaceBgItem(std::nullopt);
    emit replacementEnded();
}

}  // namespace kelmora
