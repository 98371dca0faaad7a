#include "ProductStudio.h"

#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "ProductImages.h"
#include "ProductPipeline.h"
#include "TextOverlay.h"
#include "app/generate/BusyGate.h"
#include "app/tools/BackgroundRemoval.h"
#include "app/tools/ImageMenuTools.h"
#include "app/tools/ImageTools.h"
#include "app/tools/SmartCrop.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"
#include "kit/TextTrim.h"

namespace kelmora {

namespace {

const QString runReason = QStringLiteral("Product scenes are being made.");

// The product over the scene, written beside the scene; the file's name, or none.
std::optional<QString> composite(const QString& product, const QString& scene) {
    const QImage subject = ProductImages::read(product);
    const QImage background = ProductImages::read(scene);
    if (subject.isNull() || background.isNull()) return std::nullopt;
    const std::optional<QImage> composed = BackgroundRemoval::compose(subject, background);
    if (!composed) return std::nullopt;
    const std::optional<QByteArray> png = BackgroundRemoval::png(*composed);
    if (!png) return std::nullopt;
    return ImageTools::writeNew(QFileInfo(scene).absolutePath(), &ProductPipeline::sceneFileName,
                                *png)
        .file;
}

struct KitSize {
    std::optional<QString> file;
    bool branded = false;
};

// One social size of the kit: the crop with the logo, the band when there is a headline,
// written beside the source.
KitSize kitSize(const QString& source, int w, int h, const std::optional<QString>& logoPath,
                const QString& corner, const QString& headline, const QString& subline,
                bool atTop) {
    std::optional<QByteArray> png = SmartCrop::exportPNG(source, w, h, logoPath, corner);
    if (!png) return {};
    if (!headline.isEmpty()) {
        const std::optional<QString> sub =
            subline.isEmpty() ? std::nullopt : std::optional<QString>(subline);
        // A band that cannot be drawn leaves the crop without it.
        if (std::optional<QByteArray> banded = TextOverlay::render(*png, headline, sub, atTop))
            png = std::move(banded);
    }
    const ImageTools::Written written = ImageTools::writeNew(
        QFileInfo(source).absolutePath(), [w, h] { return ProductPipeline::kitFileName(w, h); },
        *png);
    return {written.file, written.file && !SmartCrop::loadLogo(logoPath).isNull()};
}

}  // namespace

const QList<ProductStudio::ModelRow>& ProductStudio::models() {
    static const QList<ModelRow> rows = {
        {std::nullopt, QStringLiteral("Auto (selected model)")},
        {QStringLiteral("z-image-turbo"), QStringLiteral("Z-Image Turbo · fast")},
        {QStringLiteral("dev"), QStringLiteral("FLUX dev · photoreal")},
    };
    return rows;
}

const QList<std::pair<QString, QString>>& ProductStudio::corners() {
    static const QList<std::pair<QString, QString>> rows = {
        {QStringLiteral("br"), QStringLiteral("Bottom right")},
        {QStringLiteral("bl"), QStringLiteral("Bottom left")},
        {QStringLiteral("tr"), QStringLiteral("Top right")},
        {QStringLiteral("tl"), QStringLiteral("Top left")},
    };
    return rows;
}

ProductStudio::ProductStudio(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

void ProductStudio::update(const std::function<void(State&)>& change) {
    change(m_state);
    m_state.variations = std::clamp(m_state.variations, minVariations, maxVariations);
    emit changed();
}

void ProductStudio::applyGoal(const ProductGoal& goal) {
    update([&goal](State& s) {
        s.selectedGoal = goal.id;
        s.category = goal.category;
        s.selectedScene.reset();
        for (const ProductScenePreset& scene : ProductScenes::all())
            if (scene.id == goal.sceneID) {
                s.selectedScene = scene;
                break;
            }
        s.variations = goal.variations;
    });
}

void ProductStudio::addResult(const StoredGeneration& item) {
    m_state.results.prepend(item);
    emit changed();
}

std::optional<QString> ProductStudio::imagePath(const StoredGeneration& item) const {
    return m_context.model().imageURL(item);
}

// ---- the photo -------------------------------------------------------------------------------

void ProductStudio::chooseProduct(const QString& path) {
    update([&path](State& s) {
        s.productURL = path;
        s.error.reset();
        s.cutoutPreview.reset();
    });
    QPointer<ProductStudio> self(this);
    auto* watcher = new QFutureWatcher<std::optional<QImage>>(this);
    connect(watcher, &QFutureWatcher<std::optional<QImage>>::finished, this,
            [self, watcher, path] {
                const std::optional<QImage> cut = watcher->result();
                watcher->deleteLater();
                if (!self) return;
                // A preview of a photo the user has since replaced is dropped.
                if (self->m_state.productURL != path) return;
                self->update([&cut](State& s) { s.cutoutPreview = cut; });
                emit self->previewEnded();
            });
    watcher->setFuture(QtConcurrent::run([path]() -> std::optional<QImage> {
        const QImage photo = ProductImages::read(path);
        if (photo.isNull()) return std::nullopt;
        return BackgroundRemoval::cutout(photo);
    }));
}

// ---- one scene -------------------------------------------------------------------------------

QCoro::Task<std::optional<StoredGeneration>> ProductStudio::makeScene(QString product,
                                                                      QString prompt,
                                                                      QString label) {
    std::shared_ptr<StudioModel> model = m_context.app.model();
    const QSize photo = ProductImages::size(product);
    const QSize photoSize = photo.isEmpty() ? QSize(1024, 1024) : photo;
    const QSize scene = ProductPipeline::sceneSize(photoSize.width(), photoSize.height());
    model->setPrompt(prompt);
    model->setWidth(scene.width());
    model->setHeight(scene.height());
    model->setInitImagePath(std::nullopt);
    model->setSeedText(QString());

    co_await model->generate();
    if (model->lastError() || model->history().isEmpty()) co_return std::nullopt;
    const StoredGeneration sceneItem = model->history().first();
    const std::optional<QString> scenePath = model->imageURL(sceneItem);
    if (!scenePath) co_return std::nullopt;

    const QString backgroundPath = *scenePath;
    QFuture<std::optional<QString>> work = QtConcurrent::run(
        [product, backgroundPath] { return composite(product, backgroundPath); });
    const std::optional<QString> file = co_await work;
    if (!file) co_return std::nullopt;
    co_return co_await model->registerDerived(sceneItem.project, *file, photoSize.width(),
                                              photoSize.height(),
                                              ProductPipeline::sceneFileLabel(label));
}

// ---- a run -----------------------------------------------------------------------------------

void ProductStudio::generate() {
    generateTask();
}

QCoro::Task<> ProductStudio::generateTask() {
    WindowContext& ctx = m_context;
    const State s = m_state;
    if (s.busy) co_return;
    if (!s.productURL) {
        update([](State& st) { st.error = ProductPipeline::noPhotoText; });
        co_return;
    }
    if (!ctx.engine().online()) {
        update([](State& st) { st.error = ProductPipeline::offlineText; });
        co_return;
    }
    if (!s.selectedScene && !ProductPipeline::hasExtra(s.extraPrompt)) {
        update([](State& st) { st.error = ProductPipeline::noSceneText; });
        co_return;
    }
    // Another run has the settings overridden: saving them now would save its overrides.
    const BusyGate gate = BusyGate::forWindow(ctx);
    std::optional<BusyGate::Lease> lease = gate.tryLease(runReason);
    if (!lease) {
        const QString reason = gate.reason().value_or(runReason);
        update([&reason](State& st) { st.error = reason; });
        co_return;
    }

    const QString product = *s.productURL;
    const QString prompt = ProductPipeline::composePrompt(s.selectedScene, s.extraPrompt);
    const QString label = ProductPipeline::sceneLabel(s.selectedScene);
    const int n = s.variations;
    update([](State& st) {
        st.error.reset();
        st.busy = true;
    });

    QPointer<ProductStudio> self(this);
    std::shared_ptr<StudioModel> model = ctx.app.model();
    int succeeded = 0;
    {
        // The user's scene settings come back however the run ends, also when the studio goes
        // away.
        SettingsRestore restore{ProductPipeline::SceneSettings::of(*model), model};
        if (s.modelChoice) model->setSelectedModelID(*s.modelChoice);
        for (int i = 1; i <= n; ++i) {
            update([i, n](State& st) { st.status = ProductPipeline::runProgress(i, n); });
            const std::optional<StoredGeneration> shot = co_await makeScene(product, prompt, label);
            if (!self) co_return;
            if (shot) {
                ++succeeded;
                addResult(*shot);
            }
        }
    }
    const std::optional<QString> lastError = model->lastError();
    lease.reset();
    update([succeeded, &lastError](State& st) {
        st.busy = false;
        if (succeeded > 0) {
            st.status = ProductPipeline::runSuccess(succeeded);
        } else {
            st.status.reset();
            st.error = ProductPipeline::runFailure(lastError);
        }
    });
    emit operationEnded();
}

// ---- the folder batch ------------------------------------------------------------------------

bool ProductStudio::batchRefusal() {
    const State& s = m_state;
    std::optional<QString> why;
    if (s.busy)
        return true;
    else if (!m_context.engine().online())
        why = ProductPipeline::offlineText;
    else if (!s.selectedScene && !ProductPipeline::hasExtra(s.extraPrompt))
        why = ProductPipeline::batchNoSceneText;
    else
        why = BusyGate::forWindow(m_context).reason();
    if (why) update([&why](State& st) { st.error = why; });
    return why.has_value();
}

void ProductStudio::runBatch(const QString& folder) {
    runBatchTask(folder);
}

QCoro::Task<> ProductStudio::runBatchTask(QString folder) {
    WindowContext& ctx = m_context;
    if (batchRefusal()) co_return;
    const QStringList files = ProductPipeline::batchFiles(folder);
    if (files.isEmpty()) {
        update([](State& st) { st.error = ProductPipeline::noImagesText; });
        co_return;
    }
    const BusyGate gate = BusyGate::forWindow(ctx);
    std::optional<BusyGate::Lease> lease = gate.tryLease(runReason);
    if (!lease) co_return;  // batchRefusal has just found the gate open

    const State s = m_state;
    const QString prompt = ProductPipeline::composePrompt(s.selectedScene, s.extraPrompt);
    const QString label = ProductPipeline::sceneLabel(s.selectedScene);
    const bool withKit = s.batchExportKit;
    const int n = int(files.size());
    update([](State& st) {
        st.error.reset();
        st.busy = true;
    });

    QPointer<ProductStudio> self(this);
    std::shared_ptr<StudioModel> model = ctx.app.model();
    int succeeded = 0;
    {
        // The user's scene settings come back however the run ends, also when the studio goes
        // away.
        SettingsRestore restore{ProductPipeline::SceneSettings::of(*model), model};
        if (s.modelChoice) model->setSelectedModelID(*s.modelChoice);
        for (int i = 1; i <= n; ++i) {
            update([i, n](State& st) { st.status = ProductPipeline::batchProgress(i, n); });
            const std::optional<StoredGeneration> shot =
                co_await makeScene(files[i - 1], prompt, label);
            if (!self) co_return;
            if (!shot) continue;
            ++succeeded;
            addResult(*shot);
            if (withKit) {
                co_await exportKit(*shot);
                if (!self) co_return;
            }
        }
    }
    lease.reset();
    const bool withLogo = m_state.brandLogoPath.has_value();
    update([succeeded, n, withKit, withLogo](State& st) {
        st.busy = false;
        if (succeeded > 0) {
            st.status = ProductPipeline::batchSuccess(succeeded, n, withKit, withLogo);
        } else {
            st.status.reset();
            st.error = ProductPipeline::batchFailure();
        }
    });
    emit operationEnded();
}

// ---- ad kit ----------------------------------------------------------------------------------

QCoro::Task<ProductStudio::KitOutcome> ProductStudio::exportKit(StoredGeneration item) {
    KitOutcome outcome;
    const std::optional<QString> source = imagePath(item);
    if (!source) co_return outcome;
    const QString path = *source;
    const std::optional<QString> logo = m_state.brandLogoPath;
    const QString corner = m_state.logoCorner;
    const QString headline = text::trimSpaces(m_state.adHeadline);
    const QString subline = text::trimSpaces(m_state.adSubtext);
    const bool atTop = m_state.adTextTop;
    std::shared_ptr<StudioModel> model = m_context.app.model();
    QPointer<ProductStudio> self(this);

    for (const SmartCrop::Preset& preset : SmartCrop::presets()) {
        const int w = preset.w, h = preset.h;
        QFuture<KitSize> work = QtConcurrent::run([path, w, h, logo, corner, headline, subline,
                                                   atTop] {
            return kitSize(path, w, h, logo, corner, headline, subline, atTop);
        });
        const KitSize size = co_await work;
        if (!size.file) continue;
        ++outcome.written;
        outcome.branded = outcome.branded || size.branded;
        const std::optional<StoredGeneration> entry = co_await model->registerDerived(
            item.project, *size.file, w, h, ProductPipeline::kitLabel(w, h));
        if (!self) co_return outcome;
        if (entry) addResult(*entry);
    }
    co_return outcome;
}

void ProductStudio::exportAllSizes(const StoredGeneration& item) {
    exportAllSizesTask(item);
}

QCoro::Task<> ProductStudio::exportAllSizesTask(StoredGeneration item) {
    if (m_state.busy) co_return;
    update([](State& st) {
        st.busy = true;
        st.status = ProductPipeline::kitProgress();
    });
    QPointer<ProductStudio> self(this);
    const KitOutcome outcome = co_await exportKit(item);
    if (!self) co_return;
    update([&outcome](State& st) {
        st.busy = false;
        if (outcome.written > 0) {
            st.status = ProductPipeline::kitSuccess(outcome.written, outcome.branded);
        } else {
            st.status.reset();
            st.error = ProductPipeline::kitFailure();
        }
    });
    emit operationEnded();
}

// ---- save ------------------------------------------------------------------------------------

void ProductStudio::save(const StoredGeneration& item, const QString& destination) {
    saveTask(item, destination);
}

QCoro::Task<> ProductStudio::saveTask(StoredGeneration item, QString destination) {
    QPointer<ProductStudio> self(this);
    const std::optional<QString> source = imagePath(item);
    std::optional<QString> failure;
    if (!source) {
        failure = QStringLiteral("the image's file is not in its project.");
    } else {
        const QString from = *source;
        // Written beside the destination and renamed over it only once complete.
        QFuture<std::optional<QString>> copy = QtConcurrent::run(
            [from, destination] { return ImageMenuTools::copyImage(from, destination); });
        failure = co_await copy;
    }
    if (!self) co_return;
    if (failure)
        update([&failure](State& st) { st.error = u"Couldn't save the copy: "_qs + *failure; });
    emit operationEnded();
}

}  // namespace kelmora
