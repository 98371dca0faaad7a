/*
 * Does the image tools' work away from the UI. Each tool turns a ToolSource (the image's file
 * path, project and size) into a ToolOutcome: either a derived image plus its toast text, or a
 * failure text alone. The blocking functions decode and process the image, then write the new PNG
 * beside the source through writeNew. Their …Later twins run them on Qt's thread pool and are
 * awaited as coroutines. record then registers a written image in the studio model's gallery; for
 * AI cut-outs the engine writes the file, so aiCutoutOutcome only checks the name it reports.
 */
#include "ImageTools.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QUuid>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include "BackgroundRemoval.h"
#include "VisionModule.h"
#include "VisionSupport.h"
#include "engine/media/EngineImageToolsRecords.h"
#include "kit/FileNaming.h"
#include "kit/Hash.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

QString sizeText(int w, int h) {
    return QStringLiteral("%1×%2").arg(w).arg(h);
}

// The source image's folder, which is where every file written by these tools goes.
QString folderOf(const ToolSource& source) {
    return QFileInfo(source.path).absolutePath();
}

// Writes a tool's PNG beside its source. The outcome's message is the success text when
// written, else `failed` (with the file system's reason appended when `withReason`).
ToolOutcome writeDerived(const ToolSource& source, const QByteArray& png,
                         const ImageTools::NameMaker& makeName, int width, int height,
                         const QString& label, const QString& done, const QString& failed,
                         bool withReason = false) {
    const auto written = ImageTools::writeNew(folderOf(source), makeName, png);
    // On failure the outcome carries no image, so record shows the message and leaves the gallery
    // alone.
    if (!written.file) return {std::nullopt, withReason ? failed + written.error : failed};
    // Only the bare file name is stored. The project is the source's, not whichever project is
    // selected when the tool ends.
    return {DerivedImage{source.project, *written.file, width, height, label}, done};
}

}  // namespace

// Each of these hashes every field of its record, so the records can serve as QHash or QSet keys.
size_t qHash(const ToolSource& v, size_t seed) {
    return hashAll(seed, v.path, v.project, v.width, v.height);
}

size_t qHash(const DerivedImage& v, size_t seed) {
    return hashAll(seed, v.project, v.file, v.width, v.height, v.label);
}

size_t qHash(const ToolOutcome& v, size_t seed) {
    return hashAll(seed, v.image, v.message);
}

size_t qHash(const BrandSettings& v, size_t seed) {
    return hashAll(seed, v.logoPath, v.corner);
}

BrandSettings BrandSettings::load() {
    const QSettings settings;
    BrandSettings brand;
    const QString logo = settings.value(QStringLiteral("brand_logo")).toString();
    if (!logo.isEmpty()) brand.logoPath = logo;
    // Missing settings give no logo and the corner "tr"; an empty stored logo path also counts as
    // no logo.
    brand.corner = settings.value(QStringLiteral("brand_corner"), QStringLiteral("tr")).toString();
    return brand;
}

std::optional<ToolSource> ImageTools::source(const StudioModel& model,
                                             const StoredGeneration& item) {
    // No path from the model means the tool cannot run. The size is the item's recorded size, not
    // read from the file.
    const auto path = model.imageURL(item);
    if (!path) return std::nullopt;
    return ToolSource{*path, item.project, item.width, item.height};
}

// ---- Remove background ---------------------------------------------------------------------

QCoro::Task<QString> ImageTools::record(std::shared_ptr<StudioModel> model, ToolOutcome outcome) {
    if (!outcome.image) co_return outcome.message;
    const DerivedImage& image = *outcome.image;
    const std::optional<StoredGeneration> entry = co_await model->registerDerived(
        image.project, image.file, image.width, image.height, image.label);
    // When registering fails, the file is still on disk. The toast then says it was saved but not
    // listed, instead of the success text.
    co_return entry ? outcome.message : notListedText(image.file);
}

QString ImageTools::notListedText(const QString& file) {
    return QStringLiteral("Saved “%1” in the project's folder, but couldn't add it to the gallery.")
        .arg(file);
}

QString ImageTools::removingText() {
    return QStringLiteral("Removing background…");
}

ToolOutcome ImageTools::removeBackground(const ToolSource& source) {
    // Without the vision module nothing is decoded or written, and the outcome carries only the
    // module's unavailable text.
    if (!VisionModule::get()) return {std::nullopt, VisionModule::unavailableText()};
    const auto png = BackgroundRemoval::cutoutPNG(source.path);
    if (!png) return {std::nullopt, QStringLiteral("No subject found to cut out")};
    // Example: the name is "nobg_" plus the first 6 characters of an uppercased UUID, then ".png".
    // The cut-out is recorded with the source's width and height.
    return writeDerived(
        source, *png, [] { return derivedName(QStringLiteral("nobg_"), 6); }, source.width,
        source.height, QStringLiteral("No background"),
        QStringLiteral("✓ Background removed — in your gallery"),
        QStringLiteral("Couldn't save the cutout"));
}

// The futures are named locals: GCC 12 destroys the captures of a lambda made inside a
// co_await expression twice.
QCoro::Task<ToolOutcome> ImageTools::removeBackgroundLater(ToolSource source) {
    // The source is copied into the lambda, so the pool thread never touches the caller's object.
    QFuture<ToolOutcome> work = QtConcurrent::run([source] { return removeBackground(source); });
    co_return co_await work;
}

QString ImageTools::removingAIText() {
    return QStringLiteral("Removing background (AI)… first run loads the model");
}

ToolOutcome ImageTools::aiCutoutOutcome(const ToolSource& source, const CutoutResult& result) {
    // Accepted only when the engine named a file and FileNaming::isBareName accepts that name. Any
    // other reply is treated as a failure.
    if (result.file && FileNaming::isBareName(*result.file))
        return {DerivedImage{source.project, *result.file, result.width, result.height,
                             QStringLiteral("No background (AI)")},
                QStringLiteral("✓ Background removed (AI) — in your gallery")};
    const QString error = result.error.value_or(QString());
    // A missing or empty engine error falls back to the generic text.
    return {std::nullopt, error.isEmpty() ? QStringLiteral("AI removal failed") : error};
}

// ---- Export for social ---------------------------------------------------------------------

QString ImageTools::exportingText(const SmartCrop::Preset& preset) {
    return QStringLiteral("Exporting %1…").arg(sizeText(preset.w, preset.h));
}

QList<ToolOutcome> ImageTools::exportSocial(const ToolSource& source,
                                            const QList<SmartCrop::Preset>& presets,
                                            const BrandSettings& brand) {
    // One decode serves every preset. If decoding fails the image is null, and each preset below
    // then becomes a "Couldn't export" outcome with nothing written.
    const QImage image = vision::decodeFile(source.path);
    // Found once for every size: the saliency does not depend on the format.
    const QPointF centre = image.isNull() ? QPointF(0.5, 0.5) : SmartCrop::saliencyCenter(image);
    const QImage logo = image.isNull() ? QImage() : SmartCrop::loadLogo(brand.logoPath);
    QList<ToolOutcome> outcomes;
    for (const SmartCrop::Preset& preset : presets) {
        std::optional<QByteArray> png;
        if (!image.isNull()) {
            const auto social =
                SmartCrop::render(image, preset.w, preset.h, centre, logo, brand.corner);
            // A preset that render or encodePNG cannot produce fails on its own and the loop goes
            // on, so outcomes holds one entry per preset, in order.
            if (social) png = vision::encodePNG(*social);
        }
        if (!png) {
            outcomes.append({std::nullopt, QStringLiteral("Couldn't export")});
            continue;
        }
        const QString size = sizeText(preset.w, preset.h);
        // Example: a 1080×1920 preset is labelled "Social 1080×1920" and named "social_1080x1920_"
        // plus 4 UUID characters and ".png". The lambda captures w and h by value for the name
        // maker.
        outcomes.append(writeDerived(
            source, *png, [w = preset.w, h = preset.h] { return socialName(w, h); }, preset.w,
            preset.h, QStringLiteral("Social ") + size,
            QStringLiteral("✓ Exported %1 — in your gallery").arg(size),
            QStringLiteral("Couldn't save the export")));
    }
    return outcomes;
}

QCoro::Task<QList<ToolOutcome>> ImageTools::exportSocialLater(ToolSource source,
                                                              QList<SmartCrop::Preset> presets,
                                                              BrandSettings brand) {
    QFuture<QList<ToolOutcome>> work = QtConcurrent::run(
        [source, presets, brand] { return exportSocial(source, presets, brand); });
    co_return co_await work;
}

// ---- Replace background --------------------------------------------------------------------

ToolOutcome ImageTools::compositeBackground(const ToolSource& source, const QString& scenePath,
                                            const QString& prompt) {
    if (!VisionModule::get()) return {std::nullopt, VisionModule::unavailableText()};
    const auto png = BackgroundRemoval::compose(source.path, scenePath);
    if (!png) return {std::nullopt, QStringLiteral("Couldn't composite (no subject found?)")};
    // Passing true appends the file system's reason after "Couldn't save the result: ". The label
    // keeps the prompt that made the scene.
    return writeDerived(
        source, *png, [] { return derivedName(QStringLiteral("bg_"), 6); }, source.width,
        source.height, QStringLiteral("Replaced background: ") + prompt,
        QStringLiteral("✓ Background replaced — in your gallery"),
        QStringLiteral("Couldn't save the result: "), true);
}

QCoro::Task<ToolOutcome> ImageTools::compositeBackgroundLater(ToolSource source, QString scenePath,
                                                              QString prompt) {
    QFuture<ToolOutcome> work = QtConcurrent::run(
        [source, scenePath, prompt] { return compositeBackground(source, scenePath, prompt); });
    co_return co_await work;
}

// ---- Derived files -------------------------------------------------------------------------

QString ImageTools::derivedName(const QString& prefix, int suffixLength) {
    // Names are random rather than counted, so a clash is unlikely but possible; writeNew asks for
    // a fresh name when one is taken.
    const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper();
    return prefix + id.left(suffixLength) + QStringLiteral(".png");
}

QString ImageTools::socialName(int w, int h) {
    return derivedName(QStringLiteral("social_%1x%2_").arg(w).arg(h), 4);
}

ImageTools::Written ImageTools::writeNew(const QString& folder, const NameMaker& makeName,
                                         const QByteArray& bytes) {
    const QDir dir(folder);
    QString lastError = QStringLiteral("every name was taken");
    // Each attempt asks makeName for a new name. Names that are not bare file names are skipped
    // and not reported as errors.
    for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
        const QString name = makeName();
        if (!FileNaming::isBareName(name)) continue;
        const QString path = dir.filePath(name);
        // NewOnly creates the file or fails when it exists, in one step: two tools finishing
        // at once cannot both take the same name.
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
            // Only an existing file means the name is taken. Any other open failure ends the call
            // at once with its reason.
            if (QFileInfo::exists(path)) continue;  // taken: try another name
            return {std::nullopt, file.errorString()};
        }
        // A short write or a failed flush removes the partly written file, so no broken PNG is
        // left under the new name.
        if (file.write(bytes) != bytes.size() || !file.flush()) {
            lastError = file.errorString();
            file.close();
            file.remove();
            return {std::nullopt, lastError};
        }
        file.close();
        // close can still fail while writing out buffered data, so its error is checked too, with
        // the same cleanup.
        if (file.error() != QFileDevice::NoError) {
            lastError = file.errorString();
            file.remove();
            return {std::nullopt, lastError};
        }
        // Returns the bare name, which the caller stores in its DerivedImage.
        return {name, {}};
    }
    // Reached only when every attempt was skipped or found its name taken. lastError is changed
    // only just before the earlier returns, so the message here is always "every name was taken".
    return {std::nullopt, lastError};
}

}  // namespace kelmora
