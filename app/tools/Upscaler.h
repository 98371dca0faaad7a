#pragma once
// The two ways the "Upscale" dialog enlarges a stored picture, run by the window:
//
//   - sharp (fastUpscale): the engine's super-resolution tool enlarges it by a whole factor in
//     seconds. The tool is a one-time download on the engine's side, made on first use when
//     the engine says it is not there yet. The canvas then shows the picture the engine wrote.
//   - creative (upscale): the picture is rendered again with the image generator, at up to
//     twice its size with the same shape (its longer side at most 2048 px), from the picture
//     itself at a low strength, which adds new detail and takes minutes. It runs as a job of
//     the window's queue, holds the busy gate, and puts back every setting it changed. A
//     picture that is already 2048 px on its longer side cannot grow this way: the upscaler
//     says so and offers the sharp upscale instead (sharpOffered).
//
// Both say so and start the engine when it is offline. The creative upscale does not start
// while the busy gate is closed (it says why).
//
//     upscaler->fastUpscale(entry, 4);            // returns at once
//     co_await upscaler->upscaleTask(entry);      // the creative one, awaitable (tests)
//
// Main thread only.

#include <QObject>
#include <QSize>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"
#include "kit/SettingsRestore.h"

namespace kelmora {

class StudioModel;
struct WindowContext;

class Upscaler : public QObject {
    Q_OBJECT

public:
    static inline const QString installingText =
        QStringLiteral("Downloading the sharp-upscale tool (~50 MB, one time)…");
    static inline const QString creativeJobLabel = QStringLiteral("Upscale 2x");
    static inline const QString creativeFailedPrefix = QStringLiteral("Upscale failed: ");
    // What the busy gate says while a creative upscale holds it.
    static inline const QString busyReason = QStringLiteral("A creative upscale is running.");

    static constexpr int creativeMaxSide = 2048;
    static constexpr double creativeStrength = 0.35;
    // Creative sizes are whole multiples of this, like every size the image models take.
    static constexpr int sizeStep = 64;

    // "Upscaling 4x…"
    static QString upscalingText(int scale);
    // "✓ Sharp 4x ready — 4096×4096"
    static QString sharpReadyText(int scale, int width, int height);
    // Why a creative upscale of a picture this size enlarges nothing.
    static QString creativeRefusedText(const QSize& source);

    // The creative render's size: both sides times f = min(2, 2048 / the longer side), each
    // rounded to the nearest multiple of sizeStep (halves up, at least one step). None when
    // f ≤ 1: the picture would not grow.
    static std::optional<QSize> creativeSize(const QSize& source);
    // Entries made by a tool ("tool", "local", "upscale…") name no model that can render them
    // again; the currently selected model is used instead.
    static bool keepsCurrentModel(const QString& modelID);

    // The studio model's settings a creative upscale saves before it changes them, and puts
    // back, in this order.
    struct Saved {
        QString prompt;
        QString negativePrompt;
        int width = 0;
        int height = 0;
        int steps = 0;
        double guidance = 0;
        QString seedText;
        QString selectedModelID;
        std::optional<QString> initImagePath;
        double strength = 0;
        bool operator==(const Saved&) const = default;

        static Saved of(const StudioModel& model);
        void restore(StudioModel& model) const;
        // Each setting, in the order it is saved and put back.
        static const QList<BorrowedSetting<Saved>>& settings();
    };

    explicit Upscaler(WindowContext& context, QObject* parent = nullptr);

    void fastUpscale(const StoredGeneration& entry, int scale);
    QCoro::Task<> fastUpscaleTask(StoredGeneration entry, int scale);
    void upscale(const StoredGeneration& entry);
    QCoro::Task<> upscaleTask(StoredGeneration entry);

signals:
    // A creative upscale could not enlarge `entry` (`source` pixels): `why` says so, and the
    // sharp upscale at `scale` is what the window offers instead.
    void sharpOffered(const kelmora::StoredGeneration& entry, const QSize& source, int scale,
                      const QString& why);
    // An upscale that passed its checks has ended, after its last change to the window's state.
    void upscaleEnded();

private:
    // Says so and starts the engine when it is offline; true when it is online.
    bool engineReady();
    // The picture's pixel size, or the size recorded with the entry when the file gives none.
    QSize sourceSize(const StudioModel& model, const StoredGeneration& entry) const;

    WindowContext& m_context;
};

}  // namespace kelmora
