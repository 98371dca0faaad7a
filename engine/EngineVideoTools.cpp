/*
 * Asks the engine for video work and turns each answer into something the studio can show.
 * fileTool is the shared path for tools that write one file: it posts on the long session, then
 * turns a transport failure, a non-2xx status, an undecodable body or a good reply into a
 * FileResult. The combine, upscale and install calls post through postLong and give back either
 * nothing or a sentence for the user. videoModelsOf picks video checkpoints out of the client's
 * model list by substring match.
 */
#include "EngineVideoTools.h"

#include <QJsonArray>
#include <QJsonDocument>

#include "kit/FileNaming.h"

namespace kelmora {

namespace {

// A tool's 2xx reply: the name of the file it wrote into the project folder. A name that
// would leave the folder is no answer at all.
struct FileReply {
    QString file;
    // A name that fails the bare-name check throws the same DecodeError type as a malformed body,
    // so fileTool words it through undecodableText or unreadableReplyText like any other
    // unreadable reply.
    static FileReply fromJson(const json::Object& o) {
        FileReply r{o.req<QString>("file")};
        if (!FileNaming::isBareName(r.file))
            throw json::DecodeError(o.childPath("file"), QStringLiteral("not a bare file name"));
        return r;
    }
};

// Decodes {"installed": bool}. The key is required, so a reply without it throws and rifeInstalled
// reports false.
struct InstalledReply {
    bool installed = false;
    static InstalledReply fromJson(const json::Object& o) { return {o.req<bool>("installed")}; }
};

// Gives the engine's "detail" sentence only when the body parses as a JSON object whose "detail"
// is a string. For a non-JSON error page, or for {"detail": 5}, it gives nullopt and fileTool
// falls back to the status text.
std::optional<QString> detailOf(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
    if (!detail.isString()) return std::nullopt;
    return detail.toString();
}

}  // namespace

EngineVideoTools::EngineVideoTools(EngineClient& client) : m_client(client) {}

const std::array<QLatin1String, 9>& EngineVideoTools::VIDEO_MODEL_KEYS() {
    // Built once on first use. The keys are lowercase because videoModelsOf lowercases the
    // checkpoint name before matching.
    static const std::array<QLatin1String, 9> keys = {
        QLatin1String("ltx"),      QLatin1String("wan"),     QLatin1String("hunyuan"),
        QLatin1String("mochi"),    QLatin1String("cog"),     QLatin1String("svd"),
        QLatin1String("skyreels"), QLatin1String("anisora"), QLatin1String("animate"),
    };
    return keys;
}

QList<DTModel> EngineVideoTools::videoModelsOf(const QList<DTModel>& rows) {
    QList<DTModel> out;
    // Input order is kept. Rows that are not downloaded are skipped whatever their name.
    for (const DTModel& row : rows) {
        if (!row.downloaded) continue;
        // "LTX-Video" becomes "ltx-video", which contains "ltx", so the row is kept.
        const QString name = row.ckpt.toLower();
        for (const QLatin1String& key : VIDEO_MODEL_KEYS()) {
            if (name.contains(key)) {
                out.append(row);
                // A name can hold several keys, as "wan_animate" holds "wan" and "animate". The
                // break keeps the row from being appended twice.
                break;
            }
        }
    }
    return out;
}

QList<DTModel> EngineVideoTools::videoModels() const {
    // Reads the client's current model list on each call; nothing is cached here.
    return videoModelsOf(m_client.dtModels());
}

QString EngineVideoTools::unreadableReplyText(const json::DecodeError& error) {
    // Any other decode problem, including a rejected file name, gets the format sentence.
    if (error.problem() == QLatin1String("missing key"))
        return QStringLiteral("The data couldn't be read because it is missing.");
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

QCoro::Task<FileResult> EngineVideoTools::fileTool(EngineClient& client, QString path,
                                                   QJsonObject body, OptionalText transportText,
                                                   QString statusText,
                                                   OptionalText undecodableText) {
    // Declared outside the try so the reply survives past the catch. Only EngineTransportError is
    // caught here.
    EngineReply reply;
    try {
        reply = co_await client.longSession().post(client.url(path), std::move(body));
    } catch (const EngineTransportError& e) {
        // Without a caller sentence the user sees the transport error's own message.
        co_return FileResult::ofError(transportText.value_or(e.message()));
    }
    if (!reply.isSuccess()) {
        if (auto detail = detailOf(reply.body)) co_return FileResult::ofError(*detail);
        // statusText ends in a space, so "Reframe failed " with status 500 reads "Reframe failed
        // (500).".
        co_return FileResult::ofError(statusText + QStringLiteral("(%1).").arg(reply.status));
    }
    try {
        // Only a 2xx reply reaches this decode, so a bad error body never turns into an
        // unreadable-reply text.
        co_return FileResult::ofFile(json::decode<FileReply>(reply.body).file);
    } catch (const json::DecodeError& e) {
        co_return FileResult::ofError(undecodableText.value_or(unreadableReplyText(e)));
    }
}

QCoro::Task<FileResult> EngineVideoTools::generateVideoCloud(QString model, QString project,
                                                             QString prompt, OptionalText imagePath,
                                                             OptionalText tailImagePath,
                                                             QString aspect, int duration,
                                                             OptionalText resolution) {
    QJsonObject body{{QStringLiteral("model"), model},
                     {QStringLiteral("project"), project},
                     {QStringLiteral("prompt"), prompt},
                     {QStringLiteral("aspect"), aspect},
                     {QStringLiteral("duration"), duration}};
    // Optional fields are left out of the body when absent; they are never sent as null.
    if (resolution) body.insert(QStringLiteral("resolution"), *resolution);
    if (imagePath) body.insert(QStringLiteral("image_path"), *imagePath);
    if (tailImagePath) body.insert(QStringLiteral("tail_image_path"), *tailImagePath);
    // The same connection sentence covers a transport failure and an undecodable reply. A non-2xx
    // reply without detail reads, for example, "Cloud video failed (502).".
    const QString connection = QStringLiteral("Cloud video generation failed (connection).");
    co_return co_await fileTool(m_client, QStringLiteral("/api/generate/video/cloud"),
                                std::move(body), connection, QStringLiteral("Cloud video failed "),
                                connection);
}

QCoro::Task<FileResult> EngineVideoTools::videoReframe(QString project, QString file,
                                                       QString aspect, double cx, double cy) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("file"), file},
                     {QStringLiteral("aspect"), aspect},
                     {QStringLiteral("cx"), cx},
                     {QStringLiteral("cy"), cy}};
    // Passing nullopt for both texts means the transport error's message and unreadableReplyText
    // word those failures.
    co_return co_await fileTool(m_client, QStringLiteral("/api/video/reframe"), std::move(body),
                                std::nullopt, QStringLiteral("Reframe failed "), std::nullopt);
}

QCoro::Task<FileResult> EngineVideoTools::videoSubtitle(QString project, QString file) {
    QJsonObject body{{QStringLiteral("project"), project}, {QStringLiteral("file"), file}};
    co_return co_await fileTool(m_client, QStringLiteral("/api/video/subtitle"), std::move(body),
                                std::nullopt, QStringLiteral("Subtitle failed "), std::nullopt);
}

QCoro::Task<OptionalText> EngineVideoTools::combineVideos(QString project, QStringList files,
                                                          QString aspect) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("files"), QJsonArray::fromStringList(files)},
                     {QStringLiteral("aspect"), aspect}};
    try {
        // Success is judged by postLong not throwing; the reply body is not read.
        co_await m_client.postLong(QStringLiteral("/api/video/combine"), std::move(body));
        co_return std::nullopt;
    } catch (const EngineError& e) {
        // Only EngineError and EngineTransportError become sentences here. Any other exception
        // propagates out of the task.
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

QCoro::Task<OptionalText> EngineVideoTools::installRife() {
    // The install route is posted with an empty JSON object as its body.
    QJsonObject body;
    try {
        co_await m_client.postLong(QStringLiteral("/api/video/rife/install"), std::move(body));
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const EngineTransportError&) {
        co_return QStringLiteral("Couldn't download the smoothing tool — check your connection.");
    }
}

QCoro::Task<bool> EngineVideoTools::rifeInstalled() {
    try {
        const auto reply =
            co_await m_client.getOptional<InstalledReply>(QStringLiteral("/api/video/rife"));
        // An empty optional and {"installed": false} both give false.
        co_return reply && reply->installed;
    } catch (const std::exception&) {
        // Any std::exception-derived failure reads as "not installed".
        co_return false;
    }
}

}  // namespace kelmora
