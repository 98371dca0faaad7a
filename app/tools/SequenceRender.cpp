#include "SequenceRender.h"

#include <QDir>
#include <QFileInfo>
#include <QPointer>

#include "EngineEditCall.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineError.h"
#include "kit/AppPaths.h"
#include "kit/GoneFile.h"
#include "kit/StudioModel.h"

namespace kelmora {

namespace {

// The brand logo the engine may read: a file in the projects root as it is, any other file
// as a private copy (the file the user chose is never moved or removed). A logo that cannot be
// copied is sent as chosen, for the engine to refuse in its own words.
std::optional<EngineEditCall::HandedFile> handOverLogo(QJsonObject& brand) {
    const QJsonValue logo = brand.value(QStringLiteral("logo"));
    if (!logo.isString() || logo.toString().isEmpty()) return std::nullopt;
    EngineEditCall::HandedPick pick = EngineEditCall::handOver(
        logo.toString(), QStringLiteral("kelmora-logo-"), SequenceRender::maxLogoBytes);
    brand.insert(QStringLiteral("logo"), pick.path);
    return std::move(pick.copy);
}

// A render answers only once the video is written, which takes minutes: it waits as long as
// the long session allows and fails only when the engine is gone or answers an error. The
// error text, or none.
QCoro::Task<std::optional<QString>> postRender(EngineClient& engine, QJsonObject body) {
    try {
        co_await engine.postLong(SequenceRender::path, std::move(body));
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const EngineTransportError& e) {
        co_return e.message();
    } catch (const std::exception& e) {
        co_return QString::fromUtf8(e.what());
    }
}

}  // namespace

QString SequenceRender::renderingText(const QString& aspect) {
    return QStringLiteral("Rendering timeline → ") + aspect + QStringLiteral("…");
}

QJsonObject SequenceRender::body(const QString& project, const QJsonArray& clips,
                                 const QString& aspect, bool crossfade,
                                 const std::optional<QString>& music, const QJsonArray& titles,
                                 const std::optional<QJsonObject>& brand) {
    QJsonObject o;
    o.insert(QStringLiteral("project"), project);
    o.insert(QStringLiteral("clips"), clips);
    o.insert(QStringLiteral("aspect"), aspect);
    o.insert(QStringLiteral("transition"),
             crossfade ? QStringLiteral("crossfade") : QStringLiteral("none"));
    if (music) o.insert(QStringLiteral("music"), *music);
    if (!titles.isEmpty()) o.insert(QStringLiteral("titles"), titles);
    if (brand) o.insert(QStringLiteral("brand"), *brand);
    return o;
}

std::optional<QString> SequenceRender::goneLogoText(const std::optional<QJsonObject>& brand) {
    const QString logo = brand ? brand->value(QStringLiteral("logo")).toString() : QString();
    if (logo.isEmpty() || QFileInfo(logo).isFile()) return std::nullopt;
    return GoneFile::refusal(QStringLiteral("the brand logo"), logo,
                             u" under Brand, or remove it.");
}

SequenceRender::SequenceRender(WindowContext& context, QObject* parent)
    : QObject(parent), m_context(context) {}

void SequenceRender::renderSequence(const QJsonArray& clips, const QString& aspect, bool crossfade,
                                    const std::optional<QString>& music, const QJsonArray& titles,
                                    const std::optional<QJsonObject>& brand) {
    // The task runs on by itself; the busy flag is set when this returns.
    renderSequenceTask(clips, aspect, crossfade, music, titles, brand);
}

QCoro::Task<> SequenceRender::renderSequenceTask(QJsonArray clips, QString aspect, bool crossfade,
                                                 std::optional<QString> music, QJsonArray titles,
                                                 std::optional<QJsonObject> brand) {
    WindowContext& ctx = m_context;
    OverlayState& overlays = ctx.state.overlays();
    if (overlays.timelineBusy()) co_return;
    // The brand logo is kept from one session to the next, so its file may have been deleted or
    // moved long after it was chosen: the export says so before any rendering, instead of the
    // engine refusing it in words about folders. The editor stays open with its timeline.
    if (const std::optional<QString> gone = goneLogoText(brand)) {
        ctx.showToast(failedPrefix + *gone);
        co_return;
    }
    overlays.setTimelineBusy(true);
    overlays.setTimelineEditedSinceExport(false);
    ctx.showToast(renderingText(aspect));
    QPointer<SequenceRender> self(this);

    std::optional<EngineEditCall::HandedFile> logo;
    if (brand) logo = handOverLogo(*brand);
    QJsonObject ask =
        body(ctx.model().selectedProject(), clips, aspect, crossfade, music, titles, brand);
    const std::optional<QString> error = co_await postRender(ctx.engine(), std::move(ask));
    logo.reset();
    if (!self) co_return;

    overlays.setTimelineBusy(false);
    if (error) {
        // The editor stays open with its timeline.
        ctx.showToast(failedPrefix + *error);
    } else {
        ctx.showToast(doneText);
        // Edits made while it rendered are not in the file: the editor stays open with them.
        if (!overlays.timelineEditedSinceExport()) overlays.setShowTimeline(false);
    }
    emit renderEnded();
}

}  // namespace kelmora
