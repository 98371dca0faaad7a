#include "ImageToolActions.h"

#include <QFileInfo>
#include <QPointer>
#include <memory>
#include <optional>

#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/media/EngineImageTools.h"
#include "engine/media/EngineImageToolsRecords.h"
#include "kit/GoneFile.h"
#include "kit/StudioModel.h"

namespace kelmora {

ImageToolActions::ImageToolActions(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

BrandSettings ImageToolActions::brand(const WindowSettings& settings) {
    BrandSettings brand;
    const QString logo = settings.brandLogoPath();
    if (!logo.isEmpty()) brand.logoPath = logo;
    brand.corner = settings.brandCorner();
    return brand;
}

QString ImageToolActions::goneLogoText(const QString& logoPath) {
    return GoneFile::refusal(QStringLiteral("Couldn't export: the brand logo"), logoPath,
                             u" under Brand in the Timeline, or remove it.");
}

// ---- Remove background: Fast (instant) ---------------------------------------------------------

void ImageToolActions::removeBackground(const StoredGeneration& item) {
    // The task runs on by itself; it reports through toasts.
    removeBackgroundTask(item);
}

QCoro::Task<> ImageToolActions::removeBackgroundTask(StoredGeneration item) {
    WindowContext& ctx = m_context;
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        ctx.showToast(noSubjectText);
        co_return;
    }
    ctx.showToast(ImageTools::removingText());
    QPointer<ImageToolActions> self(this);

    const ToolOutcome outcome = co_await ImageTools::removeBackgroundLater(*source);
    const QString message = co_await ImageTools::record(model, outcome);
    if (!self) co_return;
    ctx.showToast(message);
    emit toolEnded();
}

// ---- Remove background: AI (best edges) --------------------------------------------------------

void ImageToolActions::removeBackgroundAI(const StoredGeneration& item) {
    removeBackgroundAITask(item);
}

QCoro::Task<> ImageToolActions::removeBackgroundAITask(StoredGeneration item) {
    WindowContext& ctx = m_context;
    EngineClient& engine = ctx.engine();
    if (!engine.online()) {
        ctx.startOfflineEngine();
        co_return;
    }
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        ctx.showToast(aiFailedText);
        co_return;
    }
    ctx.showToast(ImageTools::removingAIText());
    QPointer<ImageToolActions> self(this);

    // The engine writes the cut-out; its reply names the file, accepted only as a bare name.
    EngineImageTools tools(engine);
    const CutoutResult reply = co_await tools.removeBackgroundAI(item.project, item.file);
    const ToolOutcome outcome = ImageTools::aiCutoutOutcome(*source, reply);
    const QString message = co_await ImageTools::record(model, outcome);
    if (!self) co_return;
    ctx.showToast(message);
    emit toolEnded();
}

// ---- Export for social
// ---------------------------------------------------------------------------

void ImageToolActions::exportSocial(const StoredGeneration& item,
                                    const QList<SmartCrop::Preset>& presets) {
    exportSocialTask(item, presets);
}

QCoro::Task<> ImageToolActions::exportSocialTask(StoredGeneration item,
                                                 QList<SmartCrop::Preset> presets) {
    WindowContext& ctx = m_context;
    if (presets.isEmpty()) co_return;
    // An export changes no setting: it runs beside a generation or a tool.
    std::shared_ptr<StudioModel> model = ctx.app.model();
    const std::optional<ToolSource> source = ImageTools::source(*model, item);
    if (!source) {
        ctx.showToast(exportFailedText);
        co_return;
    }
    // Read at the moment of the call, like every export.
    const BrandSettings brand = ImageToolActions::brand(ctx.state.settings());
    // The brand logo is kept from one session to the next, so its file may have gone long after
    // it was chosen: the export says so and makes nothing, rather than images without the logo.
    if (brand.logoPath && !QFileInfo(*brand.logoPath).isFile()) {
        ctx.showToast(goneLogoText(*brand.logoPath));
        co_return;
    }
    for (const SmartCrop::Preset& preset : presets)
        ctx.showToast(ImageTools::exportingText(preset));
    QPointer<ImageToolActions> self(this);

    // One decode and one saliency for every format.
    const QList<ToolOutcome> outcomes =
        co_await ImageTools::exportSocialLater(*source, presets, brand);
    for (const ToolOutcome& outcome : outcomes) {
        const QString message = co_await ImageTools::record(model, outcome);
        if (self) ctx.showToast(message);
    }
    if (!self) co_return;
    emit toolEnded();
}

}  // namespace kelmora
