#pragma once
// The product studio's state and work, apart from its screen: a product photo with its
// on-device cut-out preview, scene runs (a generated scene per variation with the product
// composited onto it), ad-kit exports in every social size, saved copies and the folder batch.
//
// A scene run and a batch override the studio model's scene settings while they generate, so
// they hold the window's busy gate and put every setting back however they end. Cut-outs,
// composites and crops run on the work pool (workPool(), never Qt's global pool, whose threads
// the window's paints borrow); the results are recorded in the project of the image they came
// from.
//
//     ProductStudio studio(context);
//     studio.update([](ProductStudio::State& s) { s.variations = 3; });
//     studio.chooseProduct(path);       // the preview follows (previewEnded)
//     studio.generate();                 // returns at once; operationEnded when done
//
// Main thread only. Work in flight keeps its own pointer to the studio model it started on and
// stops touching this object once it is gone.

#include <QFuture>
#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointF>
#include <QString>
#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

#include "ProductPipeline.h"
#include "ProductScenePresets.h"
#include "kit/GenerationStore.h"
#include "kit/RefusalLine.h"

namespace kelmora {

class RunPlace;
struct WindowContext;

class ProductStudio : public QObject {
    Q_OBJECT

public:
    struct State {
        std::optional<QString> productURL;
        std::optional<QImage> cutoutPreview;
        // Why the chosen photo cannot be used, once it has been read for its preview: it is not a
        // picture, or it is no longer there. None while it is read, and for a picture.
        std::optional<QString> photoProblem;
        std::optional<QString> selectedGoal;
        QString category = QStringLiteral("Studio");
        std::optional<ProductScenePreset> selectedScene;
        QString extraPrompt;
        std::optional<QString> modelChoice;
        int variations = 2;
        std::optional<QString> brandLogoPath;
        QString logoCorner = QStringLiteral("br");
        QString adHeadline;
        QString adSubtext;
        bool adTextTop = false;
        bool batchExportKit = true;
        QList<StoredGeneration> results;
        bool busy = false;
        std::optional<QString> status;
        std::optional<QString> error;
    };

    // The model menu: (model id, or none for the selected model; name).
    struct ModelRow {
        std::optional<QString> id;
        QString name;
    };
    static const QList<ModelRow>& models();
    // The logo corners: (id, label).
    static const QList<std::pair<QString, QString>>& corners();

    static constexpr int minVariations = 1;
    static constexpr int maxVariations = 4;

    // What an ad kit wrote: the number of sizes, and whether a logo was stamped on them.
    struct KitOutcome {
        int written = 0;
        // Of those, the sizes the project's history took (the gallery lists only these).
        int listed = 0;
        bool branded = false;
        bool operator==(const KitOutcome&) const = default;
    };

    explicit ProductStudio(WindowContext& context, QObject* parent = nullptr);

    const State& state() const { return m_state; }
    // Changes the state and tells the screen. A refusal whose reason the change removed (a scene
    // picked or described, a photo chosen) goes with it.
    void update(const std::function<void(State&)>& change);

    // A goal card: its category, scene and variation count; nothing else changes.
    void applyGoal(const ProductGoal& goal);

    // The chosen product photo: clears the preview and the error and starts the cut-out.
    void chooseProduct(const QString& path);

    // The Generate button: the guards, then a run of `variations` scenes.
    void generate();
    QCoro::Task<> generateTask();

    // Why a photo gave no shot. Only `sceneKept` leaves anything behind: the scene made for it.
    enum class Miss { notAnImage, photoGone, noSubject, sceneNotMade, sceneKept };
    struct Shot {
        std::optional<StoredGeneration> entry;
        std::optional<Miss> miss;  // set when there is no entry
    };

    // One composite: the photo is read and its subject found first, so a photo that gives
    // nothing costs no scene; then a scene generated at a size that suits the photo, the product
    // composited onto it and recorded. `borrowed` holds the user's scene settings meanwhile.
    QCoro::Task<Shot> makeScene(QString product, QString prompt, QString label,
                                SettingsRestore<ProductPipeline::SceneSettings>& borrowed);

    // The folder batch. batchRefusal() runs the guards before the folder is asked for (and
    // sets the error); runBatch() processes the chosen folder.
    bool batchRefusal();
    void runBatch(const QString& folder);
    QCoro::Task<> runBatchTask(QString folder);

    // Every social size of one image, with the logo and the ad text, recorded beside it.
    QCoro::Task<KitOutcome> exportKit(StoredGeneration item);
    // The "Ad kit" action of a result, with its progress and result lines.
    void exportAllSizes(const StoredGeneration& item);
    QCoro::Task<> exportAllSizesTask(StoredGeneration item);

    // A copy of a result at `destination`, which is replaced only once the copy is complete.
    void save(const StoredGeneration& item, const QString& destination);
    QCoro::Task<> saveTask(StoredGeneration item, QString destination);

    // Where a result's image lies (none for a name that would leave its project).
    std::optional<QString> imagePath(const StoredGeneration& item) const;

signals:
    void changed();
    // The preview of the photo chosen last has been made (or found no subject).
    void previewEnded();
    // A run, batch, ad kit or save has ended, after its last change to the state.
    void operationEnded();

private:
    // A photo read and cut out on the work pool (PreparedPhoto in the .cpp).
    struct Prepared;
    using Preparing = QFuture<std::shared_ptr<const Prepared>>;
    static Preparing startPreparing(const QString& product);
    QCoro::Task<Shot> makeSceneFrom(Preparing preparing, QString prompt, QString label,
                                    SettingsRestore<ProductPipeline::SceneSettings>& borrowed);

    void addResult(const StoredGeneration& item);
    // Each in turn goes in front, as addResult puts it; the screen hears of them once.
    void addResults(const QList<StoredGeneration>& items);
    // After `made` of a run's `count` photos: when the window no longer shows where the run
    // writes, says where its images went; whether the rest is not to be made.
    bool stopsAway(const RunPlace& place, int made, int count);
    // Shows a guard's refusal in the error line for as long as `holds()` is true: the line goes
    // once the user has removed its reason (or the engine answers, or the other run ends).
    void refuse(const QString& text, std::function<bool()> holds);
    void settleRefusal();
    bool sceneMissing() const;
    bool gateClosed() const;

    WindowContext& m_context;
    State m_state;
    RefusalLine m_refusal;
    // The composite made last (its path and picture), for the ad kit a batch builds from it.
    std::optional<std::pair<QString, QImage>> m_recentComposite;
    // Where the product lies in each composite made this visit (by its file's absolute path):
    // the ad kit is cut around it.
    QHash<QString, QPointF> m_productCentres;
};

}  // namespace kelmora
