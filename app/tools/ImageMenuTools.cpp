#include "ImageMenuTools.h"

#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QSaveFile>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <iterator>

#include <qcoro/qcorofuture.h>

#include "app/generate/BusyGate.h"
#include "app/generate/GenQueue.h"
#include "app/generate/GenerationRules.h"
#include "app/generate/GenerationRun.h"
#include "app/generate/GenerationState.h"
#include "app/prefs/PrivacyState.h"
#include "app/video/VideoRules.h"
#include "app/window/WindowContext.h"
#include "app/window/WindowState.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

const QStringList kMotions = {QStringLiteral("zoom_in"), QStringLiteral("zoom_out"),
                              QStringLiteral("pan_right"), QStringLiteral("pan_left")};

bool isEditCapable(const DTModel& m) {
    return m.downloaded &&
           (m.ckpt.contains(QLatin1String("kontext")) || m.ckpt.contains(QLatin1String("edit")) ||
            m.ckpt.contains(QLatin1String("pix2pix")));
}

// An edit model downloaded after the engine's models were last read is not in the studio
// model's catalogue yet: read them again so the pickers know it.
QCoro::Task<> learnModel(EngineClient& engine, std::shared_ptr<StudioModel> model, QString id) {
    if (model->effectiveCatalog().model(id)) co_return;
    const QList<ModelInfo> models = co_await engine.localModels();
    if (!models.isEmpty()) model->setEngineModels(models);
}

}  // namespace

// ---- rules ----------------------------------------------------------------------------------

const QList<BorrowedSetting<ImageMenuTools::VariationSettings>>&
ImageMenuTools::VariationSettings::settings() {
    static const QList<BorrowedSetting<ImageMenuTools::VariationSettings>> all{
        borrowed(&ImageMenuTools::VariationSettings::prompt, &StudioModel::prompt,
                 &StudioModel::setPrompt, &StudioModel::promptChanged),
        borrowed(&ImageMenuTools::VariationSettings::selectedModelID, &StudioModel::selectedModelID,
                 &StudioModel::setSelectedModelID, &StudioModel::selectedModelIDChanged),
        borrowed(&ImageMenuTools::VariationSettings::width, &StudioModel::width,
                 &StudioModel::setWidth, &StudioModel::widthChanged),
        borrowed(&ImageMenuTools::VariationSettings::height, &StudioModel::height,
                 &StudioModel::setHeight, &StudioModel::heightChanged),
        borrowed(&ImageMenuTools::VariationSettings::initImagePath, &StudioModel::initImagePath,
                 &StudioModel::setInitImagePath, &StudioModel::initImagePathChanged),
        borrowed(&ImageMenuTools::VariationSettings::seedText, &StudioModel::seedText,
                 &StudioModel::setSeedText, &StudioModel::seedTextChanged),
        borrowed(&ImageMenuTools::VariationSettings::negativePrompt, &StudioModel::negativePrompt,
                 &StudioModel::setNegativePrompt, &StudioModel::negativePromptChanged),
    };
    return all;
}

ImageMenuTools::VariationSettings ImageMenuTools::VariationSettings::of(const StudioModel& m) {
    return borrowedOf<VariationSettings>(m);
}

void ImageMenuTools::VariationSettings::restore(StudioModel& m) const {
    putBorrowed(*this, m);
}

bool ImageMenuTools::keepsCurrentModel(const QString& modelID) {
    return modelID == QLatin1String("tool") || modelID == QLatin1String("local") ||
           modelID.startsWith(QLatin1String("upscale"));
}

QString ImageMenuTools::motionAspect(int width, int height) {
    return width < height ? QStringLiteral("9:16") : QStringLiteral("16:9");
}

std::optional<DTModel> ImageMenuTools::pickEditModel(const QList<DTModel>& models) {
    QList<DTModel> capable;
    std::copy_if(models.begin(), models.end(), std::back_inserter(capable), isEditCapable);
    if (capable.isEmpty()) return std::nullopt;
    // Kontext models are the slowest: another edit model goes first when there is one.
    for (const DTModel& m : capable)
        if (!m.ckpt.contains(QLatin1String("kontext"))) return m;
    return capable.first();
}

QString ImageMenuTools::editModelText(const QString& label) {
    return QStringLiteral("Edit model: ") + label +
           QStringLiteral(". Write an instruction → Edit.");
}

std::optional<QString> ImageMenuTools::copyImage(const QString& source,
                                                 const QString& destination) {
    const QFileInfo from(source);
    const QFileInfo to(destination);
    if (!from.isFile()) return QStringLiteral("the image file is missing.");
    // Saving over the image itself: it is already there, and replacing a file by itself could
    // only lose it.
    if (from.absoluteFilePath() == to.absoluteFilePath()) return std::nullopt;
    if (to.exists() && to.canonicalFilePath() == from.canonicalFilePath()) return std::nullopt;
    if (to.isDir()) return QStringLiteral("%1 is a folder.").arg(to.fileName());

    QFile in(source);
    if (!in.open(QIODevice::ReadOnly))
        return QStringLiteral("couldn't read the image (%1).").arg(in.errorString());
    // Written beside the destination and renamed over it only when complete.
    QSaveFile out(destination);
    if (!out.open(QIODevice::WriteOnly))
        return QStringLiteral("couldn't write %1 (%2).").arg(to.fileName(), out.errorString());
    constexpr qint64 chunk = 1 << 20;
    while (!in.atEnd()) {
        const QByteArray bytes = in.read(chunk);
        if (bytes.isEmpty() && in.error() != QFileDevice::NoError) {
            out.cancelWriting();
            return QStringLiteral("couldn't read the image (%1).").arg(in.errorString());
        }
        if (out.write(bytes) != bytes.size()) {
            const QString why = out.errorString();
            out.cancelWriting();
            return QStringLiteral("couldn't write %1 (%2).").arg(to.fileName(), why);
        }
    }
    if (!out.commit())
        return QStringLiteral("couldn't write %1 (%2).").arg(to.fileName(), out.errorString());
    return std::nullopt;
}

// ---- operations -----------------------------------------------------------------------------

ImageMenuTools::ImageMenuTools(WindowContext& context, SaveAsker askSavePath, QObject* parent)
    : QObject(parent), m_context(context), m_askSavePath(std::move(askSavePath)) {}

void ImageMenuTools::generateVariations(const StoredGeneration& item, int count) {
    // Runs on by itself; the checks have happened when this returns.
    generateVariationsTask(item, count);
}

QCoro::Task<> ImageMenuTools::generateVariationsTask(StoredGeneration item, int count) {
    WindowContext& ctx = m_context;
    if (count < 1) co_return;
    if (!ctx.engine().online()) {
        ctx.startOfflineEngine();
        co_return;
    }
    // Nothing else may change the settings until they are back, nor a second run of these.
    const BusyGate gate = BusyGate::forWindow(ctx);
    std::optional<BusyGate::Lease> lease = gate.tryLease(variationsBusyReason);
    if (!lease) {
        ctx.showToast(gate.reason().value_or(variationsBusyReason));
        co_return;
    }
    QPointer<ImageMenuTools> self(this);
    std::shared_ptr<StudioModel> model = ctx.app.model();

    // Whatever way the run ends, the user's settings come back.
    SettingsRestore restore{VariationSettings::of(*model), model};

    model->setPrompt(item.prompt);
    // A model no longer offered (removed since) would only fail: the model shown makes them.
    if (!keepsCurrentModel(item.modelID) && model->effectiveCatalog().model(item.modelID))
        model->setSelectedModelID(item.modelID);
    model->setWidth(item.width);
    model->setHeight(item.height);
    model->setInitImagePath(std::nullopt);
    model->setNegativePrompt(item.negativePrompt.value_or(QString()));
    // A new random seed for each image.
    model->setSeedText(QString());
    ctx.showToast(QStringLiteral("Generating %1 variations…").arg(count));

    // Every image is made from the settings set here, in the project and folder shown now: what
    // the user types or chooses meanwhile is left in the composer for later, untouched.
    const std::optional<ModelInfo> selected = model->selectedModel();
    const std::optional<GenerationRequest> request =
        selected ? std::optional(model->makeRequest(*selected)) : std::nullopt;
    const QString project = model->selectedProject();
    const GenQueue queue(ctx.state.generation(), ctx.app.sharedClock(), [model, request] {
        return request ? request->modelID : model->selectedModelID();
    });
    std::optional<QString> error;
    std::optional<QString> movedAway;
    // The variations not started yet, which quitting now would not make.
    GenerationState::ImagesAhead ahead(ctx.state.generation());
    for (int i = 1; i <= count; ++i) {
        const QUuid job = queue.enqueueJob(QStringLiteral("Variation %1/%2").arg(i).arg(count));
        ahead.set(count - i);
        {
            // What the user changes meanwhile stays the user's.
            const SettingsWatch::Waiting waiting = restore.waiting();
            if (request) {
                GenerationRequest image = *request;
                co_await model->generate(std::move(image));
            } else {
                co_await model->generate();
            }
        }
        if (!self) co_return;
        error = model->lastError();
        queue.finishJob(job, error);
        if (error) {
            ctx.showToast(variationFailedPrefix + *error);
            break;
        }
        // The image went where the run started; the window has moved on to another folder or
        // project meanwhile: the user hears where it is, and the rest are not made elsewhere.
        movedAway =
            GenerationRun::movedAwayStopText(*model, project, &ctx.state.privacy(), i, count);
        if (movedAway) {
            if (!movedAway->isEmpty()) ctx.showToast(*movedAway);
            break;
        }
    }
    ahead.set(0);
    restore.now();
    lease->release();
    if (!error && !movedAway) ctx.showToast(variationsReadyText);
    emit variationsEnded();
}

void ImageMenuTools::kenBurns(const StoredGeneration& item, const QString& motion) {
    kenBurnsTask(item, motion);
}

QCoro::Task<> ImageMenuTools::kenBurnsTask(StoredGeneration item, QString motion) {
    WindowContext& ctx = m_context;
    if (!kMotions.contains(motion)) co_return;
    if (!ctx.engine().online()) {
        ctx.startOfflineEngine();
        co_return;
    }
    const QString aspect = motionAspect(item.width, item.height);
    ctx.showToast(motionStartText);
    QPointer<ImageMenuTools> self(this);
    EngineImageTools tools(ctx.engine());
    const FileResult result =
        co_await tools.imageKenBurns(item.project, item.file, motion, aspect, motionSeconds);
    if (!self) co_return;
    // The engine wrote the clip into the image's project, where the video page lists it.
    if (result.file) {
        const PrivacyState& privacy = ctx.state.privacy();
        const bool hidden = !privacy.unlocked() && privacy.privateProjects().contains(item.project);
        ctx.showToast(motionReadyToast(item.project, ctx.model().selectedProject(), hidden));
    } else
        ctx.showToast(motionFailedPrefix + result.error.value_or(QString()));
}

QString ImageMenuTools::motionReadyToast(const QString& clipProject, const QString& selectedProject,
                                         bool hiddenByLock) {
    // In the project shown, the Video page alone is pointed at.
    if (clipProject == selectedProject) return motionReadyText;
    return VideoRules::readyWhere(QStringLiteral("✓ Motion clip ready"), clipProject,
                                  selectedProject, hiddenByLock);
}

void ImageMenuTools::editImage(const StoredGeneration& item) {
    WindowContext& ctx = m_context;
    // A run or tool holding the gate puts its saved settings back when it ends, which would
    // undo the edit's set-up.
    if (const std::optional<QString> reason = BusyGate::forWindow(ctx).reason()) {
        ctx.showToast(*reason);
        return;
    }
    StudioModel& model = ctx.model();
    const std::optional<QString> path = model.imageURL(item);
    if (!path) return;
    model.setInitImagePath(*path);
    if (GenerationRules::isEditModel(ctx)) {
        ctx.showToast(editReadyText);
        return;
    }
    const std::optional<DTModel> chosen = pickEditModel(ctx.engine().dtModels());
    if (!chosen) {
        ctx.state.overlays().setConfirmEditDownload(item);
        return;
    }
    model.setSelectedModelID(chosen->ckpt);
    ctx.showToast(editModelText(chosen->label));
    learnModel(ctx.engine(), ctx.app.model(), chosen->ckpt);
}

void ImageMenuTools::exportImage(const StoredGeneration& item) {
    WindowContext& ctx = m_context;
    if (!ctx.model().imageURL(item)) {
        ctx.showToast(exportFailedPrefix +
                      QStringLiteral("the image's file is not in its project."));
        return;
    }
    if (!m_askSavePath) return;
    QPointer<ImageMenuTools> self(this);
    m_askSavePath(item.file, [self, item](const QString& path) {
        if (self && !path.isEmpty()) self->exportToTask(item, path);
    });
}

QCoro::Task<> ImageMenuTools::exportToTask(StoredGeneration item, QString destination) {
    WindowContext& ctx = m_context;
    const std::optional<QString> source = ctx.model().imageURL(item);
    if (!source) co_return;
    QPointer<ImageMenuTools> self(this);
    const QString from = *source;
    QFuture<std::optional<QString>> copy =
        QtConcurrent::run([from, destination] { return copyImage(from, destination); });
    const std::optional<QString> error = co_await copy;
    if (!self) co_return;
    if (error) ctx.showToast(exportFailedPrefix + *error);
}

}  // namespace kelmora
