#pragma once
// Four small actions on a history image that the image menu, the canvas's quick actions and the
// keyboard reach, as the window's operations (the WindowActions hooks generateVariations,
// kenBurns, editImage and exportImage):
//
//   - Variations: new images from the image's prompt and size with fresh seeds, one job each,
//     all from the settings they started with (what the user changes meanwhile is left in the
//     composer), stopping at the first failure or once the window has moved on to another
//     output folder or project (the user is told where the images went); the seven settings
//     they change are put back afterwards.
//   - Motion clip: the engine turns the still into a five-second slow zoom or pan for the
//     video page.
//   - Edit: the image becomes the init image and a downloaded instruction-editing model is
//     selected (or its download is offered).
//   - Export: a copy of the image's PNG where the user chooses.
//
// Variations hold the busy gate while they run, so they never start over a run or another tool
// that has the settings overridden (the user is told why), nor a second time. Edit, which
// changes the settings for good, does not start while the gate is closed either. Export writes
// beside the destination and renames over it when complete, so an existing file is never lost
// to a failed copy; choosing the image's own file changes nothing.
//
// Main thread only; no widget. Choosing the destination is the window's (an asker given by the
// caller), so tests answer it themselves.
//
//     tools->generateVariations(item, 4);                 // returns at once
//     co_await tools->generateVariationsTask(item, 4);    // the same, awaitable (tests)

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/DTModel.h"
#include "kit/GenerationStore.h"
#include "kit/SettingsRestore.h"

namespace kelmora {

class StudioModel;
struct WindowContext;

class ImageMenuTools : public QObject {
    Q_OBJECT
public:
    // Asks the user where to save a copy (proposing `name`) and calls `chosen` with the path;
    // nothing when cancelled.
    using SaveAsker =
        std::function<void(const QString& name, std::function<void(const QString& path)> chosen)>;

    static inline const QString variationsBusyReason = QStringLiteral("Variations are being made.");
    static inline const QString variationsReadyText = QStringLiteral("✓ Variations ready");
    static inline const QString variationFailedPrefix = QStringLiteral("Variation failed: ");
    static inline const QString motionStartText = QStringLiteral("Animating image (motion clip)…");
    static inline const QString motionReadyText =
        QStringLiteral("✓ Motion clip ready — see the Video page");
    static inline const QString motionFailedPrefix = QStringLiteral("Motion failed: ");
    // The clip is in the image's project, which need not be the one selected when it is ready:
    // the Video page lists the selected project's clips, so the other project is named (a
    // private one the lock has hidden since, without its name).
    static QString motionReadyToast(const QString& clipProject, const QString& selectedProject,
                                    bool hiddenByLock);
    static inline const QString editReadyText =
        QStringLiteral("Write an instruction (e.g. \"make the eyes blue\") → Edit.");
    static inline const QString exportFailedPrefix = QStringLiteral("Export failed: ");
    // A motion clip's length in seconds.
    static constexpr double motionSeconds = 5.0;

    // The settings variations change and put back.
    struct VariationSettings {
        QString prompt;
        QString selectedModelID;
        int width = 0;
        int height = 0;
        std::optional<QString> initImagePath;
        QString seedText;
        QString negativePrompt;
        bool operator==(const VariationSettings&) const = default;

        static VariationSettings of(const StudioModel& model);
        void restore(StudioModel& model) const;
        // Each setting, in the order it is saved and put back.
        static const QList<BorrowedSetting<VariationSettings>>& settings();
    };

    ImageMenuTools(WindowContext& context, SaveAsker askSavePath, QObject* parent = nullptr);

    // ---- the operations (return at once) ----
    void generateVariations(const StoredGeneration& item, int count);
    void kenBurns(const StoredGeneration& item, const QString& motion);
    void editImage(const StoredGeneration& item);
    void exportImage(const StoredGeneration& item);

    // ---- the same, awaitable ----
    QCoro::Task<> generateVariationsTask(StoredGeneration item, int count);
    QCoro::Task<> kenBurnsTask(StoredGeneration item, QString motion);
    // Copies the image's file to `destination` off the window's thread; a failure is told.
    QCoro::Task<> exportToTask(StoredGeneration item, QString destination);

    // ---- the rules ----
    // Ids whose images are varied with the model selected now: "tool", "local" and "upscale…"
    // (outputs of tools rather than of a model).
    static bool keepsCurrentModel(const QString& modelID);
    // "9:16" for a portrait image, "16:9" otherwise (squares included).
    static QString motionAspect(int width, int height);
    // The edit model to select among the engine's checkpoints: downloaded, "kontext", "edit" or
    // "pix2pix" in the name (case as written); the first that is not a Kontext model, else the
    // first; none when there is no such model.
    static std::optional<DTModel> pickEditModel(const QList<DTModel>& models);
    // "Edit model: <label>. Write an instruction → Edit."
    static QString editModelText(const QString& label);
    // Copies `source` to `destination`: written to a temporary file beside it and renamed over
    // it when complete. The same file (or a link to it) is left alone. None on success, else
    // why not. Blocking; any thread.
    static std::optional<QString> copyImage(const QString& source, const QString& destination);

signals:
    void variationsEnded();

private:
    WindowContext& m_context;
    SaveAsker m_askSavePath;
};

}  // namespace kelmora
