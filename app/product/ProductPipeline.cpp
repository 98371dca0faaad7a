/*
 * Helpers for the product studio, none of which keep state between calls: the scene size for a
 * photo, prompt composition, listing a batch folder, output file names and labels, the texts shown
 * for runs, batches and ad kits, and the centre of a cut-out product. SceneSettings links each of
 * its fields to a StudioModel getter, setter and change signal, so of() captures a scene's
 * settings and restore() puts them back. batchMisses folds the files a batch couldn't use into one
 * multi-line message, grouped by why they failed.
 */
#include "ProductPipeline.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QUuid>
#include <algorithm>
#include <cmath>

#include "kit/StudioModel.h"
#include "kit/TextTrim.h"

namespace kelmora::ProductPipeline {

namespace {

QString sixHex() {
    // The UUID string starts with eight hex digits before its first hyphen, so the six kept are
    // all hex digits.
    return QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6);
}

int roundedSide(double scale, int side) {
    // std::round rounds halves away from zero, as the rule asks (12.5 gives 13).
    return std::max(512, int(std::round(scale * side / 64.0)) * 64);
}

}  // namespace

QSize sceneSize(int w, int h) {
    // A non-positive side gives the default 1024 square.
    if (w < 1 || h < 1) return {1024, 1024};
    // The scale is capped at 1, so small photos aren't enlarged before the 512 floor. Examples:
    // 3000x2000 gives scale 0.384 and 1152x768; 400x300 gives 384 and 320, both raised to 512x512.
    const double scale = std::min(1152.0 / double(std::max(w, h)), 1.0);
    return {roundedSide(scale, w), roundedSide(scale, h)};
}

bool hasExtra(const QString& extra) {
    // Text that is empty after text::trimSpaces counts as no extra at all.
    return !text::trimSpaces(extra).isEmpty();
}

QString composePrompt(const std::optional<ProductScenePreset>& scene, const QString& extra) {
    QStringList parts;
    if (scene) parts << scene->prompt;
    if (hasExtra(extra)) parts << extra;
    // Example: scene prompt "studio" and extra "soft light" give "studio, soft light"; with
    // neither, the result is empty. The extra is appended untrimmed.
    return parts.join(QStringLiteral(", "));
}

QString sceneLabel(const std::optional<ProductScenePreset>& scene) {
    return scene ? scene->label : QStringLiteral("custom");
}

const QList<BorrowedSetting<SceneSettings>>& SceneSettings::settings() {
    // Built once. Each of the six entries pairs a SceneSettings field with StudioModel's getter,
    // setter and change signal for it.
    static const QList<BorrowedSetting<SceneSettings>> all{
        borrowed(&SceneSettings::selectedModelID, &StudioModel::selectedModelID,
                 &StudioModel::setSelectedModelID, &StudioModel::selectedModelIDChanged),
        borrowed(&SceneSettings::prompt, &StudioModel::prompt, &StudioModel::setPrompt,
                 &StudioModel::promptChanged),
        borrowed(&SceneSettings::width, &StudioModel::width, &StudioModel::setWidth,
                 &StudioModel::widthChanged),
        borrowed(&SceneSettings::height, &StudioModel::height, &StudioModel::setHeight,
                 &StudioModel::heightChanged),
        borrowed(&SceneSettings::initImagePath, &StudioModel::initImagePath,
                 &StudioModel::setInitImagePath, &StudioModel::initImagePathChanged),
        borrowed(&SceneSettings::seedText, &StudioModel::seedText, &StudioModel::setSeedText,
                 &StudioModel::seedTextChanged),
    };
    return all;
}

SceneSettings SceneSettings::of(const StudioModel& model) {
    return borrowedOf<SceneSettings>(model);
}

void SceneSettings::restore(StudioModel& model) const {
    putBorrowed(*this, model);
}

bool acceptedImage(const QString& fileName) {
    static const QStringList kinds = {u"png"_qs,  u"jpg"_qs,  u"jpeg"_qs, u"heic"_qs,
                                      u"heif"_qs, u"webp"_qs, u"tiff"_qs};
    // Only the lower-cased extension is checked; the content is not, so a ".png" that isn't a
    // picture passes here.
    return kinds.contains(QFileInfo(fileName).suffix().toLower());
}

QStringList batchFiles(const QString& folder) {
    const QDir dir(folder);
    QStringList names;
    // Regular files only: a pipe or device named "x.png" would block whoever reads it.
    for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden, QDir::NoSort))
        if (info.isFile() && acceptedImage(info.fileName())) names << info.fileName();
    // Plain comparison of the UTF-16 code units: upper case before lower case, "10" before "2".
    std::sort(names.begin(), names.end(),
              [](const QString& a, const QString& b) { return QString::compare(a, b) < 0; });
    QStringList out;
    // The full paths come back in the sorted order of the names.
    for (const QString& name : names) out << dir.absoluteFilePath(name);
    return out;
}

QString sceneFileName() {
    return u"product_"_qs + sixHex() + u".png"_qs;
}

QString sceneFileLabel(const QString& label) {
    return u"Product scene: "_qs + label;
}

QString kitFileName(int w, int h) {
    // Example: 1080 by 1350 gives "social_1080x1350_" followed by six hex digits and ".png".
    return QStringLiteral("social_%1x%2_").arg(w).arg(h) + sixHex() + u".png"_qs;
}

QString kitLabel(int w, int h) {
    return QStringLiteral("Social %1×%2").arg(w).arg(h);
}

QString runProgress(int i, int n) {
    return QStringLiteral("Generating scene… (%1/%2)").arg(i).arg(n);
}

QString runSuccess(int succeeded) {
    return QStringLiteral("✓ %1 variations ready — pick one and hit “Ad kit”").arg(succeeded);
}

QString runFailure(const std::optional<QString>& lastError) {
    // An empty error text counts as no error, and the general reason is used instead.
    const QString why = lastError && !lastError->isEmpty()
                            ? *lastError
                            : QStringLiteral("no subject found or a model problem");
    return u"Couldn't generate: "_qs + why + u"."_qs;
}

namespace {

// A file's name as a line shows it: a very long one keeps its start and its end.
QString photoShownName(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    constexpr int most = 40;
    if (name.size() <= most) return name;
    // With most = 40, a longer name keeps 19 characters from each end with one character between
    // them, 39 in all.
    return name.left(most / 2 - 1) + QChar(0x2026) + name.right(most / 2 - 1);
}

}  // namespace

QString photoNotImage(const QString& path) {
    return QStringLiteral("“%1” is not an image — choose a photo of the product.")
        .arg(photoShownName(path));
}

QString photoGone(const QString& path) {
    return QStringLiteral("“%1” %2.").arg(photoShownName(path), GoneFile::reason);
}

QString batchProgress(int i, int n) {
    return QStringLiteral("Generating campaign… product %1/%2").arg(i).arg(n);
}

QString batchSuccess(int succeeded, int n, bool withKit, bool withLogo) {
    // The logo is mentioned only together with the kit; withLogo alone adds nothing.
    QString s = QStringLiteral("✓ %1/%2 product campaigns ready").arg(succeeded).arg(n);
    if (withKit) {
        s += u" · all sizes"_qs;
        if (withLogo) s += u" + logo"_qs;
    }
    return s;
}

QString batchFailure() {
    return QStringLiteral("No products could be processed (no subject found or a model problem).");
}

namespace {

// File names joined with ", ", the first few when there are many.
QString someNames(const QStringList& fileNames) {
    constexpr int shown = 8;
    QString names = fileNames.mid(0, shown).join(QStringLiteral(", "));
    if (fileNames.size() > shown)
        names += QStringLiteral(" and %1 more").arg(fileNames.size() - shown);
    return names;
}

}  // namespace

QString batchSkipped(const QStringList& fileNames) {
    return QStringLiteral("Not processed (no subject found or a model problem): ") +
           someNames(fileNames);
}

QString batchNotImages(const QStringList& fileNames) {
    return QStringLiteral("Not an image: ") + someNames(fileNames);
}

QString batchGone(const QStringList& fileNames) {
    return QStringLiteral("No longer there: ") + someNames(fileNames);
}

QString batchScenesKept(const QStringList& fileNames) {
    return QStringLiteral("Scene made but the product could not be placed on it (the scene is "
                          "kept in the project): ") +
           someNames(fileNames);
}

std::optional<QString> batchMisses(bool anySucceeded, const BatchMisses& misses) {
    QStringList lines;
    // A headline line appears only when nothing succeeded; the lists below follow it in a fixed
    // order.
    if (!anySucceeded) {
        // Files that are not pictures at all have no subject to find and met no model.
        lines << (misses.noSubject.isEmpty() && misses.scenesKept.isEmpty()
                      ? QStringLiteral("No products could be processed.")
                      : batchFailure());
    }
    if (!misses.notImages.isEmpty()) lines << batchNotImages(misses.notImages);
    if (!misses.gone.isEmpty()) lines << batchGone(misses.gone);
    if (!misses.noSubject.isEmpty()) lines << batchSkipped(misses.noSubject);
    if (!misses.scenesKept.isEmpty()) lines << batchScenesKept(misses.scenesKept);
    // Nothing comes back only when something succeeded and every list is empty.
    if (lines.isEmpty()) return std::nullopt;
    return lines.join(u'\n');
}

QString kitProgress() {
    return QStringLiteral("Building ad kit…");
}

QString kitSuccess(int n, bool branded, const std::optional<QString>& project) {
    QString s = project
                    ? QStringLiteral("✓ %1 social sizes added to project “%2”").arg(n).arg(*project)
                    : QStringLiteral("✓ %1 social sizes added to the gallery").arg(n);
    if (branded) s += u" (branded)"_qs;
    return s;
}

QString kitFailure() {
    return QStringLiteral("Couldn't build the ad kit — no social size could be written.");
}

QString kitNotListed(int n) {
    // One file gets its own sentence; any other count uses the plural wording with the number.
    return (n == 1 ? QStringLiteral("Saved 1 social size in the project's folder, but couldn't "
                                    "add it to the gallery.")
                   : QStringLiteral("Saved %1 social sizes in the project's folder, but couldn't "
                                    "add them to the gallery.")
                         .arg(n));
}

std::optional<QPointF> productCentre(const QImage& cut) {
    // Converting to ARGB32 lets each scan line be read as QRgb values whatever the cut's format.
    const QImage alpha = cut.convertToFormat(QImage::Format_ARGB32);
    int left = alpha.width(), top = alpha.height(), right = -1, bottom = -1;
    for (int y = 0; y < alpha.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(alpha.constScanLine(y));
        for (int x = 0; x < alpha.width(); ++x) {
            // Only pixels at least half opaque count, so a faint fringe around the product doesn't
            // stretch the box.
            if (qAlpha(line[x]) < 128) continue;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    }
    // An image with no such pixel, or an empty one, leaves right at -1 and has no centre.
    if (right < 0) return std::nullopt;
    // Normalised, top-left origin, as the crops take it.
    return QPointF((left + right + 1) / 2.0 / alpha.width(),
                   (top + bottom + 1) / 2.0 / alpha.height());
}

}  // namespace kelmora::ProductPipeline
