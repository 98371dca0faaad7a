#pragma once
// The window's "Remove background" tools and its social export, between the menu entry (or the
// tool card) and the toast. One per window, made by registerImageToolsUI's set-up step, which
// fills the window's hooks removeBackground, removeBackgroundAI, exportSocial and
// exportSocialAll.
//
//   - Fast (instant): the subject is cut out on this computer, off the window's thread.
//   - AI (best edges): the engine cuts it out (it must be online); its reply names the file.
//   - Export for social: one format or all four, cropped around the subject, with the brand
//     logo ("brand_logo", "brand_corner") stamped into its corner; a logo whose file has gone
//     stops it before anything is made. It changes no setting, so it runs beside a generation
//     or a settings-changing tool.
//
// Each run reports with toasts (the queue's cards are for generations), records its image in
// the project of the image it worked on (not the one selected when it finishes). Runs may
// overlap; each writes its own file.
//
//     actions->removeBackground(item);              // returns at once
//     co_await actions->removeBackgroundTask(item); // the same, awaitable (tests)
//
// Main thread only. A run keeps its own pointer to the studio model it started on, and stops
// touching the window once the window is gone.

#include <QList>
#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include "ImageTools.h"
#include "SmartCrop.h"
#include "kit/GenerationStore.h"

namespace kelmora {

class WindowSettings;
struct WindowContext;

class ImageToolActions : public QObject {
    Q_OBJECT

public:
    // The AI cut-out's toast when there is no file of the image to send.
    static inline const QString aiFailedText = QStringLiteral("AI removal failed");
    static inline const QString exportFailedText = QStringLiteral("Couldn't export");
    static inline const QString noSubjectText = QStringLiteral("No subject found to cut out");

    explicit ImageToolActions(WindowContext& context, QObject* parent = nullptr);

    // Remove background, Fast (instant).
    void removeBackground(const StoredGeneration& item);
    QCoro::Task<> removeBackgroundTask(StoredGeneration item);
    // Remove background, AI (best edges).
    void removeBackgroundAI(const StoredGeneration& item);
    QCoro::Task<> removeBackgroundAITask(StoredGeneration item);
    // Export for social in the given formats ("All sizes": SmartCrop::presets()), one file each.
    void exportSocial(const StoredGeneration& item, const QList<SmartCrop::Preset>& presets);
    QCoro::Task<> exportSocialTask(StoredGeneration item, QList<SmartCrop::Preset> presets);

    // The brand settings as the window holds them now.
    static BrandSettings brand(const WindowSettings& settings);
    // The export's refusal when the brand logo's file is no longer there.
    static QString goneLogoText(const QString& logoPath);

signals:
    // A run has ended, after its last change to the window's state.
    void toolEnded();

private:
    WindowContext& m_context;
};

}  // namespace kelmora
