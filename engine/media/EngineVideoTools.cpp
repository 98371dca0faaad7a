/*
 * Builds the JSON bodies for the engine's video endpoints and turns each outcome into a result
 * value rather than an exception. Cloud generation, reframe and subtitle go through
 * EngineToolCall::fileTool, each with its own failure texts. Combine, upscale and voiceover post
 * on the long session themselves and catch the engine's errors. The smoothing tool's install and
 * check hand off to EngineToolCall helpers, and the model filter reads the client's current list
 * each time without keeping state of its own.
 */
#include "engine/media/EngineVideoTools.h"

#include <QJsonArray>

#include "engine/core/EngineToolCall.h"

namespace kelmora {

EngineVideoTools::EngineVideoTools(EngineClient& client) : m_client(client) {}

// A function-local static, so the array is built once on first use and every caller gets the same
// instance by reference.
const std::array<QLatin1String, 9>& EngineVideoTools::VIDEO_MODEL_KEYS() {
    static const std::array<QLatin1String, 9> keys = {
        QLatin1String("ltx"),      QLatin1String("wan"),     QLatin1String("hunyuan"),
        QLatin1String("mochi"),    QLatin1String("cog"),     QLatin1String("svd"),
        QLatin1String("skyreels"), QLatin1String("anisora"), QLatin1String("animate"),
    };
    return keys;
}

QList<DTModel> EngineVideoTools::videoModelsOf(const QList<DTModel>& rows) {
    QList<DTModel> out;
    // Rows not yet downloaded are dropped before any name is looked at.
    for (const DTModel& row : rows) {
        if (!row.downloaded) continue;
        // Lower-casing first makes the match case-blind: a checkpoint "WAN_2.1_t2v.ckpt" becomes
        // "wan_2.1_t2v.ckpt", which holds "wan" and is kept.
        const QString name = row.ckpt.toLower();
        for (const QLatin1String& key : VIDEO_MODEL_KEYS()) {
            if (name.contains(key)) {
                out.append(row);
                // Stops at the first matching key, so a name holding two keys, such as
                // "ltx_animate", is appended once and not twice.
                break;
            }
        }
    }
    return out;
}

QList<DTModel> EngineVideoTools::videoModels() const {
    // Nothing is cached here, so the result follows whatever list the client holds at the moment
    // of the call.
    return videoModelsOf(m_client.dtModels());
}

QCoro::Task<FileResult> EngineVideoTools::generateVideoCloud(QString model, QString project,
                                                             QString prompt, OptionalText imagePath,
                                                             OptionalText tailImagePath,
                                                             QString aspect, int duration,
                                                             OptionalText resolution,
                                                             const QObject* abortWith) {
    // "duration" goes out as a JSON integer, while the optional keys below are added only when
    // their argument holds a value.
    QJsonObject body{{QStringLiteral("model"), model},
                     {QStringLiteral("project"), project},
                     {QStringLiteral("prompt"), prompt},
                     {QStringLiteral("aspect"), aspect},
                     {QStringLiteral("duration"), duration}};
    if (resolution) body.insert(QStringLiteral("resolution"), *resolution);
    if (imagePath) body.insert(QStringLiteral("image_path"), *imagePath);
    if (tailImagePath) body.insert(QStringLiteral("tail_image_path"), *tailImagePath);
    const QString connection = QStringLiteral("Cloud video generation failed (connection).");
    // The connection sentence fills two of the three texts, and the middle one is the prefix
    // "Cloud video failed ".
    EngineToolCall::Texts texts{connection, QStringLiteral("Cloud video failed "), connection};
    // Only this tool passes `abortWith` on to the call.
    co_return co_await EngineToolCall::fileTool(m_client,
                                                QStringLiteral("/api/generate/video/cloud"),
                                                std::move(body), std::move(texts), abortWith);
}

QCoro::Task<FileResult> EngineVideoTools::videoReframe(QString project, QString file,
                                                       QString aspect, double cx, double cy) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("file"), file},
                     {QStringLiteral("aspect"), aspect},
                     {QStringLiteral("cx"), cx},
                     {QStringLiteral("cy"), cy}};
    // Only the status prefix is given, so the other texts keep the defaults that
    // EngineToolCall::Texts sets.
    EngineToolCall::Texts texts{.status = QStringLiteral("Reframe failed ")};
    co_return co_await EngineToolCall::fileTool(m_client, QStringLiteral("/api/video/reframe"),
                                                std::move(body), std::move(texts));
}

QCoro::Task<FileResult> EngineVideoTools::videoSubtitle(QString project, QString file) {
    QJsonObject body{{QStringLiteral("project"), project}, {QStringLiteral("file"), file}};
    EngineToolCall::Texts texts{.status = QStringLiteral("Subtitle failed ")};
    co_return co_await EngineToolCall::fileTool(m_client, QStringLiteral("/api/video/subtitle"),
                                                std::move(body), std::move(texts));
}

QCoro::Task<OptionalText> EngineVideoTools::combineVideos(QString project, QStringList files,
                                                          QString aspect) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("files"), QJsonArray::fromStringList(files)},
                     {QStringLiteral("aspect"), aspect}};
    try {
        // Success needs nothing from the reply beyond the call completing without an exception.
        co_await m_client.postLong(QStringLiteral("/api/video/combine"), std::move(body));
        co_return std::nullopt;
    } catch (const EngineError& e) {
        // An engine error hands back its detail text, while a transport failure hands back its
        // message.
        co_return e.detail();
    } catch (const EngineTransportError& e) {
        co_return e.message();
    }
}

QCoro::Task<OptionalText> EngineVideoTools::upscaleVideo(QString project, QString file,
                                                         int height) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("file"), file},
                     {QStringLiteral("height"), height}};
    try {
        co_await m_client.postLong(QStringLiteral("/api/upscale/video"), std::move(body));
        co_return std::nullopt;
    } catch (const std::exception&) {
        // The studio shows its own sentence whatever the engine said.
        co_return QStringLiteral("Could not upscale the clip.");
    }
}

QCoro::Task<OptionalText> EngineVideoTools::videoVoiceover(QJsonObject body) {
    try {
        // The caller's body is forwarded as it is, with no key added or checked.
        co_await m_client.postLong(QStringLiteral("/api/video/voiceover"), std::move(body));
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const EngineTransportError& e) {
        co_return e.message();
    }
}

QCoro::Task<OptionalText> EngineVideoTools::installRife() {
    // Not a coroutine itself: it returns the task that the install helper builds for this endpoint
    // and its connection sentence.
    return EngineToolCall::install(
        m_client, QStringLiteral("/api/video/rife/install"),
        QStringLiteral("Couldn't download the smoothing tool — check your connection."));
}

QCoro::Task<bool> EngineVideoTools::rifeInstalled() {
    // Also returns the helper's task directly, built for this tool's endpoint.
    return EngineToolCall::installed(m_client, QStringLiteral("/api/video/rife"));
}

}  // namespace kelmora
