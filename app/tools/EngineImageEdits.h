#pragma once
// The inpaint editor's two engine edits, run by the window: the mask inpaint (the engine
// repaints where the mask is white) and the expansion (the engine extends the picture on one
// side and fills the new band). Both use the region-edit model (GenerationRules::inpaintModel),
// run as one job of the window's queue, and leave the engine's new picture in the base image's
// project; the editor then shows it (OverlayState::inpaintResultURL) and so does the canvas.
// The result lands in the output folder the edit started in (a folder chosen meanwhile is taken
// up once it is in); when the window shows another folder or project by then, the canvas is
// left alone and the user is told where the result went.
// After an expansion the editor works on the expanded picture; after an inpaint it keeps its
// base, so a further inpaint starts from the same picture.
//
// One edit at a time (OverlayState::inpaintBusy: a second press does nothing). An edit does not
// start while the busy gate is closed (it says why), nor while the engine is offline (it says
// so; the engine is not started from here), nor without a region-edit model (it says where to
// get one).
//
//     edits->applyInpaint(base, maskPath, prompt, strength);      // returns at once
//     co_await edits->applyOutpaintTask(base, "left", prompt);    // the same, awaitable (tests)
//
// The mask file is taken over: it is kept in the user's private temporary folder while the
// engine reads it (copied there when it lies elsewhere) and removed when the request ends.
// Main thread only.

#include <QJsonObject>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

namespace kelmora {

struct WindowContext;

class EngineImageEdits : public QObject {
    Q_OBJECT

public:
    static inline const QString inpaintPath = QStringLiteral("/api/inpaint");
    static inline const QString outpaintPath = QStringLiteral("/api/outpaint");

    static inline const QString noInpaintModelText = QStringLiteral(
        "Inpaint needs a Draw Things model (e.g. famegridZIB). Download one from Models.");
    static inline const QString noExpandModelText = QStringLiteral(
        "Expand needs a Draw Things model (e.g. famegridZIB). Download one from Models.");
    static inline const QString inpaintFailedPrefix = QStringLiteral("Inpaint failed: ");
    static inline const QString expandFailedPrefix = QStringLiteral("Expand failed: ");
    static inline const QString inpaintJobPrefix = QStringLiteral("Inpaint: ");
    static inline const QString defaultExpandPrompt =
        QStringLiteral("seamless continuation of the scene, same style");
    // When the mask cannot be handed to the engine (unreadable, or no private folder).
    static inline const QString maskUnusableText =
        QStringLiteral("The mask could not be prepared for the engine.");

    static constexpr int editSteps = 18;
    static constexpr double inpaintGuidance = 4.0;
    static constexpr int expandAmount = 256;
    static constexpr double expandStrength = 0.95;
    // Masks larger than this are not handed over (a black-and-white PNG is far smaller).
    static constexpr qint64 maxMaskBytes = 64LL * 1024 * 1024;

    // The requests, as the engine receives them.
    static QJsonObject inpaintBody(const QString& model, const StoredGeneration& base,
                                   const QString& maskPath, const QString& prompt, double strength);
    // `prompt` as given (the default applied by the caller).
    static QJsonObject outpaintBody(const QString& model, const StoredGeneration& base,
                                    const QString& side, const QString& prompt);
    // "Expand left: <prompt>"
    static QString expandJobLabel(const QString& side, const QString& prompt);

    explicit EngineImageEdits(WindowContext& context, QObject* parent = nullptr);

    void applyInpaint(const StoredGeneration& base, const QString& maskPath, const QString& prompt,
                      double strength);
    QCoro::Task<> applyInpaintTask(StoredGeneration base, QString maskPath, QString prompt,
                                   double strength);
    void applyOutpaint(const StoredGeneration& base, const QString& side, const QString& prompt);
    QCoro::Task<> applyOutpaintTask(StoredGeneration base, QString side, QString prompt);

signals:
    // An edit that passed its checks has ended, after its last change to the window's state.
    void editEnded();

private:
    // The checks both edits make before they start; the model when the edit may start.
    std::optional<QString> admit(const QString& noModelText);

    WindowContext& m_context;
};

}  // namespace kelmora
