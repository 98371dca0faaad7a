#include "ProductStudio.h"

#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>
#include <QtMath>
#include <algorithm>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "FilePanels.h"
#include "ProductImages.h"
#include "ProductPipeline.h"
#include "TextOverlay.h"
#include "app/design/ImageCache.h"
#include "app/design/OpaquePicture.h"
#include "app/generate/BusyGate.h"
#include "app/generate/NamedImageWatch.h"
#include "app/generate/RunPlace.h"
#include "app/tools/BackgroundRemoval.h"
#include "app/tools/ImageMenuTools.h"
#include "app/tools/ImageTools.h"
#include "app/tools/SmartCrop.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "kit/SettingsRestore.h"
#include "kit/StudioModel.h"
#include "kit/TextTrim.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace {

const QString runReason = QStringLiteral("Product scenes are being made.");

// A product photo read for a scene: its size, and its subject cut out (none when no subject is
// found). A file that is not a picture has an empty size.

// The product over the scene, written beside the scene: the file's name and the picture as
// written, or none.
struct Composite {
    QString file;
    QImage image;
    // The middle of the product in the picture (of its visible pixels' bounds), where every
    // size of its ad kit is cut around; none when the cut-out shows nothing.
    std::optional<QPointF> product;
};

// The cut-out product at its full size over the scene, which is scaled to cover that frame and
// centred.
std::optional<QImage> overScene(const QImage& cut, const QImage& background) {
    QImage canvas(cut.size(), QImage::Format_ARGB32_Premultiplied);
    if (canvas.isNull()) return std::nullopt;
    canvas.fill(Qt::transparent);
    const QRectF cover = BackgroundRemoval::coverRect(canvas.size(), background.size());
    QPainter painter(&canvas);
    if (!painter.isActive()) return std::nullopt;
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    if (cover.width() >= background.width()) {
        painter.drawImage(cover, background);
    } else {
        // A scene reduced is averaged first: the painter alone would alias it.
        const QImage reduced = background.scaled(qCeil(cover.width()), qCeil(cover.height()),
                                                 Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        if (reduced.isNull()) return std::nullopt;
        painter.drawImage(cover.topLeft(), reduced);
    }
    painter.drawImage(QPointF(0, 0), cut);
    painter.end();
    // The scene covers the whole frame: an opaque one gives an opaque (smaller) PNG.
    if (!background.hasAlphaChannel()) return opaquePicture(std::move(canvas));
    return canvas;
}

std::optional<Composite> composite(const QImage& cut, const QString& scene) {
    const QImage background = ProductImages::read(scene);
    if (background.isNull()) return std::nullopt;
    const std::optional<QImage> composed = overScene(cut, background);
    if (!composed) return std::nullopt;
    const std::optional<QByteArray> png = BackgroundRemoval::png(*composed);
    if (!png) return std::nullopt;
    const std::optional<QString> file =
        ImageTools::writeNew(QFileInfo(scene).absolutePath(), &ProductPipeline::sceneFileName, *png)
            .file;
    if (!file) return std::nullopt;
    return Composite{*file, *composed, ProductPipeline::productCentre(cut)};
}

// What every size of one kit shares: the source decoded once, its salient centre, the logo.
struct KitSource {
    QString path;
    QImage image;
    QPointF centre;
    QImage logo;
};

KitSource kitSource(const QString& path, const QImage& known,
                    const std::optional<QString>& logoPath, std::optional<QPointF> product) {
    KitSource source{path, known.isNull() ? ProductImages::read(path) : known, {}, {}};
    if (source.image.isNull()) return source;
    // A shot made here is cut around its product: the scene's own bright spots may catch the
    // eye of a saliency map more than the product does.
    source.centre = product ? *product : SmartCrop::saliencyCenter(source.image);
    // A logo that is not a regular file is never opened (a pipe would block the export).
    if (logoPath && ProductImages::isRegularFile(*logoPath))
        source.logo = SmartCrop::loadLogo(logoPath);
    return source;
}

struct KitSize {
    std::optional<QString> file;
    bool branded = false;
    QImage picture;  // the pixels written
};

// One social size of the kit: the crop with the logo, the band when there is a headline,
// written beside the source.
KitSize kitSize(const KitSource& source, int w, int h, const QString& corner,
                const QString& headline, const QString& subline, bool atTop) {
    std::optional<QImage> social =
        SmartCrop::render(source.image, w, h, source.centre, source.logo, corner);
    if (!social) return {};
    if (!headline.isEmpty()) {
        const std::optional<QString> sub =
            subline.isEmpty() ? std::nullopt : std::optional<QString>(subline);
        // A band that cannot be drawn leaves the crop without it. A band over an opaque crop
        // keeps it opaque, and its PNG without an alpha channel, as the crop alone has.
        if (std::optional<QImage> banded = TextOverlay::render(*social, headline, sub, atTop))
            social =
                social->hasAlphaChannel() ? std::move(*banded) : opaquePicture(std::move(*banded));
    }
    const std::optional<QByteArray> png = BackgroundRemoval::png(*social);
    if (!png) return {};
    const ImageTools::Written written = ImageTools::writeNew(
        QFileInfo(source.path).absolutePath(),
        [w, h] { return ProductPipeline::kitFileName(w, h); }, *png);
    if (!written.file) return {};
    return {QFileInfo(source.path).dir().filePath(*written.file), !source.logo.isNull(), *social};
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

struct ProductStudio::Prepared {
    QSize size;
    std::optional<QImage> cut;
    // No picture because no file is there any more (moved or deleted since it was chosen).
    bool gone = false;
};

ProductStudio::Preparing ProductStudio::startPreparing(const QString& product) {
    return QtConcurrent::run(&workPool(), [product]() -> std::shared_ptr<const Prepared> {
        const QImage photo = ProductImages::read(product);
        if (photo.isNull())
            return std::make_shared<const Prepared>(
                Prepared{{}, std::nullopt, !QFileInfo::exists(product)});
        return std::make_shared<const Prepared>(
            Prepared{photo.size(), BackgroundRemoval::cutout(photo)});
    });
}

ProductStudio::ProductStudio(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {
    connect(&context.engine(), &EngineClient::onlineChanged, this, &ProductStudio::settleRefusal);
    BusyGate::watch(context, this, [this] { settleRefusal(); });
}

void ProductStudio::update(const std::function<void(State&)>& change) {
    change(m_state);
    m_state.variations = std::clamp(m_state.variations, minVariations, maxVariations);
    if (m_refusal.gone(m_state.error)) m_state.error.reset();
    emit changed();
}

void ProductStudio::refuse(const QString& text, std::function<bool()> holds) {
    m_refusal.set(text, std::move(holds));
    update([&text](State& st) { st.error = text; });
}

void ProductStudio::settleRefusal() {
    if (!m_refusal.gone(m_state.error)) return;
    m_state.error.reset();
    emit changed();
}

bool ProductStudio::sceneMissing() const {
    return !m_state.selectedScene && !ProductPipeline::hasExtra(m_state.extraPrompt);
}

bool ProductStudio::gateClosed() const {
    return BusyGate::forWindow(m_context).busy();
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
    addResults({item});
}

void ProductStudio::addResults(const QList<StoredGeneration>& items) {
    if (items.isEmpty()) return;
    for (const StoredGeneration& item : items) m_state.results.prepend(item);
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
        s.photoProblem.reset();
    });
    struct Read {
        std::optional<QImage> cut;
        std::optional<QString> problem;
    };
    QPointer<ProductStudio> self(this);
    auto* watcher = new QFutureWatcher<Read>(this);
    connect(watcher, &QFutureWatcher<Read>::finished, this, [self, watcher, path] {
        const Read read = watcher->result();
        watcher->deleteLater();
        if (!self) return;
        // A preview of a photo the user has since replaced is dropped.
        if (self->m_state.productURL != path) return;
        self->update([&read](State& s) {
            s.cutoutPreview = read.cut;
            s.photoProblem = read.problem;
        });
        emit self->previewEnded();
    });
    watcher->setFuture(QtConcurrent::run(&workPool(), [path]() -> Read {
        const QImage photo = ProductImages::read(path);
        // A file that holds no picture is named as such at once, not as a photo without a
        // subject.
        if (photo.isNull())
            return {std::nullopt, QFileInfo::exists(path) ? ProductPipeline::photoNotImage(path)
                                                          : ProductPipeline::photoGone(path)};
        return {BackgroundRemoval::cutout(photo), std::nullopt};
    }));
}

// ---- one scene -------------------------------------------------------------------------------

QCoro::Task<ProductStudio::Shot> ProductStudio::makeScene(
    QString product, QString prompt, QString label,
    SettingsRestore<ProductPipeline::SceneSettings>& borrowed) {
    co_return co_await makeSceneFrom(startPreparing(product), prompt, label, borrowed);
}

QCoro::Task<ProductStudio::Shot> ProductStudio::makeSceneFrom(
    Preparing preparing, QString prompt, QString label,
    SettingsRestore<ProductPipeline::SceneSettings>& borrowed) {
    std::shared_ptr<StudioModel> model = m_context.app.model();
    QPointer<ProductStudio> self(this);
    // What the user changes while the run waits stays the user's; the scene's settings are set
    // between the waits.
    std::optional<SettingsWatch::Waiting> waiting(borrowed.waiting());
    // The photo is read and cut out on the work pool, never on the window's thread, before
    // anything is generated: a photo that gives nothing leaves nothing in the project.
    const std::shared_ptr<const Prepared> photo = co_await preparing;
    waiting.reset();
    if (photo->size.isEmpty())
        co_return Shot{std::nullopt, photo->gone ? Miss::photoGone : Miss::notAnImage};
    if (!photo->cut) co_return Shot{std::nullopt, Miss::noSubject};
    const QSize photoSize = photo->size;
    const QSize scene = ProductPipeline::sceneSize(photoSize.width(), photoSize.height());
    model->setPrompt(prompt);
    model->setWidth(scene.width());
    model->setHeight(scene.height());
    model->setInitImagePath(std::nullopt);
    model->setSeedText(QString());
    waiting.emplace(borrowed.waiting());

    const std::optional<QString> before =
        model->history().isEmpty() ? std::nullopt : std::optional(model->history().first().id);
    // The scene is the image the engine names for this request: when the user chooses another
    // project meanwhile, the history shown is that project's and its newest image is not it.
    const QString project = model->selectedProject();
    std::optional<QString> named;
    {
        const NamedImageWatch watch(*model);
        co_await model->generate();
        named = watch.file();
    }
    StoredGeneration sceneItem;
    if (model->selectedProject() == project) {
        if (model->history().isEmpty() || model->history().first().id == before)
            co_return Shot{std::nullopt, Miss::sceneNotMade};
        sceneItem = model->history().first();
    } else if (named && !model->lastError()) {
        sceneItem.project = project;
        sceneItem.file = *named;
    } else {
        co_return Shot{std::nullopt, model->lastError() ? Miss::sceneNotMade : Miss::sceneKept};
    }
    // From here on the scene is in the project, and a miss says so.
    if (model->lastError()) co_return Shot{std::nullopt, Miss::sceneKept};
    const std::optional<QString> scenePath = model->imageURL(sceneItem);
    if (!scenePath) co_return Shot{std::nullopt, Miss::sceneKept};

    const QString backgroundPath = *scenePath;
    QFuture<std::optional<Composite>> work = QtConcurrent::run(
        &workPool(), [photo, backgroundPath] { return composite(*photo->cut, backgroundPath); });
    const std::optional<Composite> made = co_await work;
    if (!made) co_return Shot{std::nullopt, Miss::sceneKept};
    const QString madePath = QFileInfo(backgroundPath).dir().filePath(made->file);
    // Its thumbnails are made from the picture in memory, not read back from the file.
    ImageCache::shared().offer(madePath, made->image);
    const std::optional<StoredGeneration> entry =
        co_await model->registerDerived(sceneItem.project, made->file, photoSize.width(),
                                        photoSize.height(), ProductPipeline::sceneFileLabel(label));
    if (!entry) co_return Shot{std::nullopt, Miss::sceneKept};
    // A batch's kit starts from the picture in memory instead of decoding the file again.
    if (self) {
        self->m_recentComposite = {madePath, made->image};
        if (made->product)
            self->m_productCentres.insert(QFileInfo(madePath).absoluteFilePath(), *made->product);
    }
    co_return Shot{entry, std::nullopt};
}

// ---- a run -----------------------------------------------------------------------------------

bool ProductStudio::stopsAway(const RunPlace& place, int made, int count) {
    // The window has moved to another project or output folder while the photo's scene was
    // made: the user hears where it went, and the rest is not made in the place shown now.
    const std::optional<RunPlace::Away> away = place.awayAfter(made, count);
    if (!away) return false;
    m_context.showToast(away->text);
    return away->stop;
}

void ProductStudio::generate() {
    generateTask();
}

QCoro::Task<> ProductStudio::generateTask() {
    WindowContext& ctx = m_context;
    const State s = m_state;
    if (s.busy) co_return;
    if (!s.productURL) {
        refuse(ProductPipeline::noPhotoText, [this] { return !m_state.productURL; });
        co_return;
    }
    if (!ctx.engine().online()) {
        refuse(ProductPipeline::offlineText, [this] { return !m_context.engine().online(); });
        co_return;
    }
    if (sceneMissing()) {
        refuse(ProductPipeline::noSceneText, [this] { return sceneMissing(); });
        co_return;
    }
    // Another run has the settings overridden: saving them now would save its overrides.
    const BusyGate gate = BusyGate::forWindow(ctx);
    std::optional<BusyGate::Lease> lease = gate.tryLease(runReason);
    if (!lease) {
        refuse(gate.reason().value_or(runReason), [this] { return gateClosed(); });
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
    // Why the last variation that gave nothing did so, when there is more to say than "no
    // subject found or a model problem".
    std::optional<QString> why;
    {
        // The user's scene settings come back however the run ends, also when the studio goes
        // away.
        SettingsRestore restore{ProductPipeline::SceneSettings::of(*model), model};
        if (s.modelChoice) model->setSelectedModelID(*s.modelChoice);
        const RunPlace place(ctx, model);
        for (int i = 1; i <= n; ++i) {
            update([i, n](State& st) { st.status = ProductPipeline::runProgress(i, n); });
            const Shot shot = co_await makeScene(product, prompt, label, restore);
            if (!self) co_return;
            if (shot.entry) {
                ++succeeded;
                addResult(*shot.entry);
            } else if (shot.miss == Miss::notAnImage) {
                why = ProductPipeline::notAnImageText;
            } else if (shot.miss == Miss::photoGone) {
                why = ProductPipeline::photoGoneText;
            } else if (shot.miss == Miss::sceneNotMade || shot.miss == Miss::sceneKept) {
                why = model->lastError();
            }
            if (stopsAway(place, i, n)) break;
        }
    }
    lease.reset();
    update([succeeded, &why](State& st) {
        st.busy = false;
        if (succeeded > 0) {
            st.status = ProductPipeline::runSuccess(succeeded);
        } else {
            st.status.reset();
            st.error = ProductPipeline::runFailure(why);
        }
    });
    emit operationEnded();
}

// ---- the folder batch ------------------------------------------------------------------------

bool ProductStudio::batchRefusal() {
    if (m_state.busy) return true;
    if (!m_context.engine().online()) {
        refuse(ProductPipeline::offlineText, [this] { return !m_context.engine().online(); });
        return true;
    }
    if (sceneMissing()) {
        refuse(ProductPipeline::batchNoSceneText, [this] { return sceneMissing(); });
        return true;
    }
    if (const std::optional<QString> why = BusyGate::forWindow(m_context).reason()) {
        refuse(*why, [this] { return gateClosed(); });
        return true;
    }
    return false;
}

void ProductStudio::runBatch(const QString& folder) {
    runBatchTask(folder);
}

QCoro::Task<> ProductStudio::runBatchTask(QString folder) {
    WindowContext& ctx = m_context;
    if (batchRefusal()) co_return;
    QPointer<ProductStudio> self(this);
    QFuture<QStringList> listing =
        QtConcurrent::run(&workPool(), [folder] { return ProductPipeline::batchFiles(folder); });
    const QStringList files = co_await listing;
    if (!self) co_return;
    if (batchRefusal()) co_return;  // something started while the folder was read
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

    std::shared_ptr<StudioModel> model = ctx.app.model();
    int succeeded = 0;
    ProductPipeline::BatchMisses misses;
    {
        // The user's scene settings come back however the run ends, also when the studio goes
        // away.
        SettingsRestore restore{ProductPipeline::SceneSettings::of(*model), model};
        if (s.modelChoice) model->setSelectedModelID(*s.modelChoice);
        const RunPlace place(ctx, model);
        // The next photo is read and cut out while this one's scene, composite and kit are
        // made; everything is still recorded one photo after another, in the folder's order.
        Preparing next = startPreparing(files[0]);
        for (int i = 1; i <= n; ++i) {
            update([i, n](State& st) { st.status = ProductPipeline::batchProgress(i, n); });
            const Preparing current = next;
            if (i < n) next = startPreparing(files[i]);
            const Shot shot = co_await makeSceneFrom(current, prompt, label, restore);
            if (!self) co_return;
            if (!shot.entry) {
                const QString name = QFileInfo(files[i - 1]).fileName();
                if (shot.miss == Miss::notAnImage)
                    misses.notImages << name;
                else if (shot.miss == Miss::photoGone)
                    misses.gone << name;
                else if (shot.miss == Miss::sceneKept)
                    misses.scenesKept << name;
                else
                    misses.noSubject << name;
            } else {
                ++succeeded;
                addResult(*shot.entry);
                if (withKit) {
                    const SettingsWatch::Waiting waiting = restore.waiting();
                    co_await exportKit(*shot.entry);
                    if (!self) co_return;
                }
            }
            if (stopsAway(place, i, n)) break;
        }
    }
    lease.reset();
    const bool withLogo = m_state.brandLogoPath.has_value();
    update([succeeded, n, withKit, withLogo, &misses](State& st) {
        st.busy = false;
        if (succeeded > 0)
            st.status = ProductPipeline::batchSuccess(succeeded, n, withKit, withLogo);
        else
            st.status.reset();
        // The files that gave nothing are named, by why, so the user knows which to retry.
        st.error = ProductPipeline::batchMisses(succeeded > 0, misses);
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
    QImage known;
    if (m_recentComposite && QFileInfo(m_recentComposite->first).absoluteFilePath() ==
                                 QFileInfo(path).absoluteFilePath())
        known = m_recentComposite->second;
    m_recentComposite.reset();

    // The source is decoded once; the sizes are drawn, encoded and written side by side, and
    // recorded in their fixed order.
    const auto placed = m_productCentres.constFind(QFileInfo(path).absoluteFilePath());
    const std::optional<QPointF> product =
        placed == m_productCentres.cend() ? std::nullopt : std::optional<QPointF>(*placed);
    QFuture<std::shared_ptr<const KitSource>> reading =
        QtConcurrent::run(&workPool(), [path, known, logo, product] {
            return std::make_shared<const KitSource>(kitSource(path, known, logo, product));
        });
    const std::shared_ptr<const KitSource> kit = co_await reading;
    if (!self) co_return outcome;
    if (kit->image.isNull()) co_return outcome;
    QList<QFuture<KitSize>> sizes;
    for (const SmartCrop::Preset& preset : SmartCrop::presets()) {
        const int w = preset.w, h = preset.h;
        sizes << QtConcurrent::run(&workPool(), [kit, w, h, corner, headline, subline, atTop] {
            return kitSize(*kit, w, h, corner, headline, subline, atTop);
        });
    }
    // Every size written is recorded with one write of the history, in the presets' order.
    QList<ToolImage> written;
    for (int i = 0; i < sizes.size(); ++i) {
        const KitSize size = co_await sizes[i];
        if (!size.file) continue;
        const int w = SmartCrop::presets()[i].w, h = SmartCrop::presets()[i].h;
        ++outcome.written;
        outcome.branded = outcome.branded || size.branded;
        // Its thumbnails are made from the picture in memory, not read back from the file.
        ImageCache::shared().offer(*size.file, size.picture);
        written.append(
            ToolImage{QFileInfo(*size.file).fileName(), w, h, ProductPipeline::kitLabel(w, h)});
    }
    if (!self || written.isEmpty()) co_return outcome;
    const QList<std::optional<StoredGeneration>> entries =
        co_await model->registerDerivedImages(item.project, written);
    if (!self) co_return outcome;
    // The sizes come into the grid together: the screen is told once.
    QList<StoredGeneration> listed;
    for (const std::optional<StoredGeneration>& entry : entries)
        if (entry) listed << *entry;
    outcome.listed = int(listed.size());
    addResults(listed);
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
    // The sizes go beside their shot: a shot of a run that went on in another project after the
    // user chose this one has them there, and the line says where.
    const std::optional<QString> elsewhere = item.project != m_context.model().selectedProject()
                                                 ? std::optional(item.project)
                                                 : std::nullopt;
    update([&outcome, &elsewhere](State& st) {
        st.busy = false;
        if (outcome.listed > 0)
            st.status = ProductPipeline::kitSuccess(outcome.listed, outcome.branded, elsewhere);
        else
            st.status.reset();
        if (outcome.written == 0)
            st.error = ProductPipeline::kitFailure();
        else if (outcome.listed < outcome.written)
            st.error = ProductPipeline::kitNotListed(outcome.written - outcome.listed);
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
        // The copy is a PNG: a name typed without the extension gets it.
        destination = FilePanels::withSuffix(destination, QStringLiteral("png"));
        // Written beside the destination and renamed over it only once complete.
        QFuture<std::optional<QString>> copy = QtConcurrent::run(&workPool(), [from, destination] {
            return ImageMenuTools::copyImage(from, destination);
        });
        failure = co_await copy;
    }
    if (!self) co_return;
    if (failure)
        update([&failure](State& st) { st.error = u"Couldn't save the copy: "_qs + *failure; });
    emit operationEnded();
}

}  // namespace kelmora
