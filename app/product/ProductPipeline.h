#pragma once
// The product studio's rules without its screen: the size a scene is generated at, the scene
// prompt, the six studio-model settings a run overrides and puts back, which files of a folder
// a batch takes and in what order, the names and labels of the files it writes, and the lines
// it shows. No widgets; the tests check them directly.

#include <QImage>
#include <QPointF>
#include <QSize>
#include <QString>
#include <QStringList>
#include <optional>

#include "ProductScenePresets.h"
#include "kit/GoneFile.h"
#include "kit/SettingsRestore.h"

namespace kelmora {

class StudioModel;

namespace ProductPipeline {

// The scene asked of the generator for a photo of w × h pixels: at most 1152 on the long side,
// never more than the photo, rounded to multiples of 64 (halves away from zero) and at least
// 512 on each side; 1024 × 1024 for a size that is not known.
QSize sceneSize(int w, int h);

// The scene's prompt and the extra detail (as typed, when it holds more than spaces and tabs),
// joined with ", "; "" when neither is there.
QString composePrompt(const std::optional<ProductScenePreset>& scene, const QString& extra);
// True when the extra detail holds more than spaces and tabs.
bool hasExtra(const QString& extra);
// The label a run gives its shots: the scene's label, or "custom" without a scene.
QString sceneLabel(const std::optional<ProductScenePreset>& scene);

// The studio-model settings a run changes, saved before and put back after, in this order.
struct SceneSettings {
    QString selectedModelID;
    QString prompt;
    int width = 0;
    int height = 0;
    std::optional<QString> initImagePath;
    QString seedText;
    bool operator==(const SceneSettings&) const = default;

    static SceneSettings of(const StudioModel& model);
    void restore(StudioModel& model) const;
    // Each setting, in the order it is saved and put back.
    static const QList<BorrowedSetting<SceneSettings>>& settings();
};

// ---- folder batch ----
// "png", "jpg", "jpeg", "heic", "heif", "webp", "tiff", compared in lower case.
bool acceptedImage(const QString& fileName);
// The accepted regular files directly inside the folder (no sub-folders, pipes or devices), as
// absolute paths, sorted by file name character by character ("B.png" before "a.JPG", "10.jpg"
// before "2.jpg"). An unreadable folder gives none.
QStringList batchFiles(const QString& folder);

// ---- files ----
// "product_" + six upper-case hexadecimal digits + ".png".
QString sceneFileName();
QString sceneFileLabel(const QString& label);  // "Product scene: " + label
// "social_" + w + "x" + h + "_" + six upper-case hexadecimal digits + ".png".
QString kitFileName(int w, int h);
QString kitLabel(int w, int h);  // "Social " + w + "×" + h

// ---- the lines the screen shows ----
QString runProgress(int i, int n);
QString runSuccess(int succeeded);
// `why`: the model's error, or why the photo could not be used; none for a photo without a
// subject.
QString runFailure(const std::optional<QString>& why);
QString batchProgress(int i, int n);
QString batchSuccess(int succeeded, int n, bool withKit, bool withLogo);
QString batchFailure();
// The photos of a batch that gave nothing, by file name (the first few when there are many):
// those without a subject or whose scene could not be made, those that are not pictures, and
// those whose scene was made and stays in the project although the product could not be placed
// on it.
QString batchSkipped(const QStringList& fileNames);
QString batchNotImages(const QStringList& fileNames);
QString batchScenesKept(const QStringList& fileNames);
QString batchGone(const QStringList& fileNames);
struct BatchMisses {
    QStringList notImages;
    QStringList noSubject;
    QStringList scenesKept;
    // Files moved or deleted while the batch ran.
    QStringList gone = {};
};
// The error line of a finished batch: one line per kind of miss, under batchFailure() when no
// file succeeded ("No products could be processed." when none of the files was a picture);
// none when every file succeeded.
std::optional<QString> batchMisses(bool anySucceeded, const BatchMisses& misses);
QString kitProgress();
// n ≥ 1 sizes written; "(branded)" only when a logo was stamped on them. `project`: the project
// they went to, when it is not the one the window shows.
QString kitSuccess(int n, bool branded, const std::optional<QString>& project = std::nullopt);
// Not one size could be written.
QString kitFailure();
// n ≥ 1 sizes written into the project folder that its history could not take.
QString kitNotListed(int n);

inline const QString noPhotoText = QStringLiteral("Upload a product photo first.");
inline const QString offlineText = QStringLiteral("Engine is offline — start it from Home.");
inline const QString noSceneText = QStringLiteral("Pick a scene or describe one.");
inline const QString batchNoSceneText = QStringLiteral("Pick or describe a scene first.");
inline const QString noImagesText = QStringLiteral("No images found in the folder.");
// Where the product lies in a cut-out: the middle of its visible pixels' bounds (alpha of at
// least half), normalised with a top-left origin as the crops take it; none when nothing shows.
std::optional<QPointF> productCentre(const QImage& cut);

inline const QString notAnImageText = QStringLiteral("the photo is not an image");
inline const QString photoGoneText = QStringLiteral("the photo ") + GoneFile::reason.toString();
// The line under the photo button once the chosen file turns out to hold no picture, or to be
// gone, named by its file name.
QString photoNotImage(const QString& path);
QString photoGone(const QString& path);
inline const QString saveName = QStringLiteral("product-scene.png");

}  // namespace ProductPipeline

}  // namespace kelmora
