/*
 * Wraps the engine's image endpoints (background removal, Ken Burns, upscaling, prompt
 * interrogation and logos) as coroutines. Those written out here turn a transport failure, a
 * failure status or an unreadable reply into a message or an empty result rather than letting an
 * exception out. Reply structs local to this file decode each answer. The cutout and logo decoders
 * also hold every file or project name to EngineToolCall's output-name rule, which callers report
 * with badNameText. Slow calls use the client's long session; the style and font lists use the
 * ordinary get.
 */
#include "engine/media/EngineImageTools.h"

#include <QJsonDocument>
#include <QNetworkRequest>

#include "engine/core/EngineToolCall.h"

namespace kelmora {

namespace {

struct CutoutReply {
    QString file;
    int width = 0;
    int height = 0;
    static CutoutReply fromJson(const json::Object& o) {
        CutoutReply r{o.req<QString>("file"), o.req<int>("width"), o.req<int>("height")};
        // Checked after the fields decode; removeBackgroundAI tells a rejected name apart from
        // other decode failures with isBadName.
        EngineToolCall::requireOutputName(o, r.file);
        return r;
    }
};

struct PromptReply {
    QString prompt;
    static PromptReply fromJson(const json::Object& o) { return {o.req<QString>("prompt")}; }
};

struct StylesReply {
    QList<LogoStyle> styles;
    static StylesReply fromJson(const json::Object& o) {
        return {o.req<QList<LogoStyle>>("styles")};
    }
};

struct FontsReply {
    QList<LogoFont> fonts;
    static FontsReply fromJson(const json::Object& o) { return {o.req<QList<LogoFont>>("fonts")}; }
};

struct LogoReply {
    QList<LogoResult> results;
    static LogoReply fromJson(const json::Object& o) {
        return {o.req<QList<LogoResult>>("results")};
    }
};

}  // namespace

// ---- records ---------------------------------------------------------------------------------

size_t qHash(const LogoStyle& v, size_t seed) {
    // Each hash covers every field of its record, matching the defaulted ==.
    return hashAll(seed, v.id, v.label);
}
size_t qHash(const LogoFont& v, size_t seed) {
    return hashAll(seed, v.id, v.label);
}
size_t qHash(const LogoResult& v, size_t seed) {
    return hashAll(seed, v.file, v.project, v.url, v.seed);
}

LogoResult LogoResult::fromJson(const json::Object& o) {
    LogoResult r{o.req<QString>("file"), o.req<QString>("project"), o.req<QString>("url"),
                 o.opt<qint64>("seed")};
    EngineToolCall::requireOutputName(o, r.file);
    // The studio reads the logo from projects root / project / file: the folder must be a bare
    // name there too.
    EngineToolCall::requireOutputName(o, r.project);
    return r;
}

// ---- tools -----------------------------------------------------------------------------------

EngineImageTools::EngineImageTools(EngineClient& client) : m_client(client) {}

// Three failure paths: a transport failure gives its message; a failure status gives the engine's
// detail or a fixed sentence; a success reply that cannot be decoded, or names a bad file, gives a
// decode message.
QCoro::Task<CutoutResult> EngineImageTools::removeBackgroundAI(QString project, QString file) {
    QJsonObject body{{QStringLiteral("project"), project}, {QStringLiteral("file"), file}};
    EngineReply reply;
    try {
        reply = co_await m_client.longSession().post(
            m_client.url(QStringLiteral("/api/image/removebg")), std::move(body));
    } catch (const EngineTransportError& e) {
        co_return CutoutResult::ofError(e.message());
    }
    if (!reply.isSuccess())
        co_return CutoutResult::ofError(
            EngineToolCall::detailOf(reply.body).value_or(QStringLiteral("AI removal failed.")));
    try {
        const auto cut = json::decode<CutoutReply>(reply.body);
        co_return CutoutResult{cut.file, cut.width, cut.height, std::nullopt};
    } catch (const json::DecodeError& e) {
        if (EngineToolCall::isBadName(e))
            co_return CutoutResult::ofError(EngineToolCall::badNameText());
        co_return CutoutResult::ofError(EngineToolCall::unreadableReplyText(e));
    }
}

QCoro::Task<FileResult> EngineImageTools::imageKenBurns(QString project, QString file,
                                                        QString motion, QString aspect,
                                                        double duration) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("file"), file},
                     {QStringLiteral("motion"), motion},
                     {QStringLiteral("aspect"), aspect},
                     {QStringLiteral("duration"), duration}};
    // Only the status text is set; the designated initializer leaves the other texts at their
    // defaults for fileTool.
    EngineToolCall::Texts texts{.status = QStringLiteral("Ken Burns failed ")};
    co_return co_await EngineToolCall::fileTool(m_client, QStringLiteral("/api/image/kenburns"),
                                                std::move(body), std::move(texts));
}

QCoro::Task<bool> EngineImageTools::upscaleToolInstalled() {
    // Returns the helper's task directly; this function is no coroutine itself.
    return EngineToolCall::installed(m_client, QStringLiteral("/api/upscale/tool"));
}

QCoro::Task<OptionalText> EngineImageTools::installUpscaleTool() {
    return EngineToolCall::install(
        m_client, QStringLiteral("/api/upscale/tool/install"),
        QStringLiteral("Couldn't download the upscaler tool — check your connection."));
}

QCoro::Task<OptionalText> EngineImageTools::upscaleImage(QString project, QString file, int scale) {
    // Only the error is kept; the new file's name is dropped.
    const UpscaleOutcome outcome =
        co_await upscaleImageFile(std::move(project), std::move(file), scale);
    co_return outcome.error;
}

QCoro::Task<UpscaleOutcome> EngineImageTools::upscaleImageFile(QString project, QString file,
                                                               int scale) {
    QJsonObject body{{QStringLiteral("project"), project},
                     {QStringLiteral("file"), file},
                     {QStringLiteral("scale"), scale}};
    QByteArray reply;
    try {
        // Any exception from postLong gives the same fixed sentence; the engine's own detail is
        // never shown.
        reply = co_await m_client.postLong(QStringLiteral("/api/upscale"), std::move(body));
    } catch (const std::exception&) {
        // The image tools show their own sentence whatever the engine said.
        co_return UpscaleOutcome{QStringLiteral("Could not upscale the image."), std::nullopt};
    }
    // The picture is written either way; a reply without a usable name only means the caller
    // has to look for it.
    const QJsonValue named = QJsonDocument::fromJson(reply).object().value(QStringLiteral("file"));
    if (named.isString() && EngineToolCall::isOutputName(named.toString()))
        co_return UpscaleOutcome{std::nullopt, named.toString()};
    co_return UpscaleOutcome{};
}

QCoro::Task<OptionalText> EngineImageTools::interrogate(QString project, QString file) {
    QJsonObject body{{QStringLiteral("project"), project}, {QStringLiteral("file"), file}};
    try {
        const QByteArray reply =
            co_await m_client.postLong(QStringLiteral("/api/interrogate"), std::move(body));
        // A reply without a "prompt" string gives none, just as a failed request does.
        co_return json::decode<PromptReply>(reply).prompt;
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<QList<LogoStyle>> EngineImageTools::logoStyles() {
    try {
        const auto reply = co_await m_client.get<StylesReply>(QStringLiteral("/api/logo/styles"));
        co_return reply.styles;
    } catch (const std::exception&) {
        // An unreachable engine or a bad reply gives an empty list, so the picker shows no styles
        // rather than an error.
        co_return QList<LogoStyle>{};
    }
}

QCoro::Task<QList<LogoFont>> EngineImageTools::logoFonts() {
    try {
        const auto reply = co_await m_client.get<FontsReply>(QStringLiteral("/api/logo/fonts"));
        co_return reply.fonts;
    } catch (const std::exception&) {
        co_return QList<LogoFont>{};
    }
}

QCoro::Task<LogoGeneration> EngineImageTools::logoGenerate(
    QString text, QString kind, QString style, QString color, OptionalText font,
    OptionalText reference, double referenceStrength, OptionalText model, int count,
    bool transparent, QString project) {
    QJsonObject body{
        {QStringLiteral("text"), text},      {QStringLiteral("kind"), kind},
        {QStringLiteral("style"), style},    {QStringLiteral("color"), color},
        {QStringLiteral("count"), count},    {QStringLiteral("transparent"), transparent},
        {QStringLiteral("project"), project}};
    // font, reference and model are sent only when given; referenceStrength is sent only together
    // with a reference.
    if (font) body.insert(QStringLiteral("font"), *font);
    if (reference) {
        body.insert(QStringLiteral("reference"), *reference);
        body.insert(QStringLiteral("reference_strength"), referenceStrength);
    }
    if (model) body.insert(QStringLiteral("model"), *model);

    // One sentence serves both a lost connection and an unreadable reply; only a bad output name
    // gets its own text.
    const QString connection = QStringLiteral("Request failed (connection).");
    EngineReply reply;
    try {
        // The long session bounds the whole exchange; the request itself gives up after the
        // quick calls' time without a byte (60 s), as a logo is rendered well within it.
        QNetworkRequest request(m_client.url(QStringLiteral("/api/logo/generate")));
        request.setHeader(QNetworkRequest::ContentTypeHeader,
                          QByteArrayLiteral("application/json"));
        // The last argument is the ordinary session's idle limit for a POST.
        reply = co_await m_client.longSession().send(std::move(request), QByteArrayLiteral("POST"),
                                                     json::compactBytes(body),
                                                     m_client.session().limits().postIdle);
    } catch (const EngineTransportError&) {
        co_return LogoGeneration::ofError(connection);
    }
    // Without a detail the message names the status; e.g. 500 gives "Failed (500).".
    if (!reply.isSuccess())
        co_return LogoGeneration::ofError(
            EngineToolCall::detailOf(reply.body)
                .value_or(QStringLiteral("Failed (%1).").arg(reply.status)));
    try {
        co_return LogoGeneration{json::decode<LogoReply>(reply.body).results, std::nullopt};
    } catch (const json::DecodeError& e) {
        // A logo named as no tool's output is an answer the studio cannot use, not a lost
        // connection.
        if (EngineToolCall::isBadName(e))
            co_return LogoGeneration::ofError(EngineToolCall::badNameText());
        co_return LogoGeneration::ofError(connection);
    }
}

std::optional<QUrl> EngineImageTools::logoImageUrl(const LogoResult& result) const {
    const QString& path = result.url;
    // Only a path on our own server: not "//host/…", not "http://elsewhere/…".
    if (!path.startsWith(QLatin1Char('/')) || path.startsWith(QLatin1String("//")) ||
        path.contains(QLatin1Char('\\')))
        return std::nullopt;
    QString base = m_client.base().toString(QUrl::FullyEncoded);
    while (base.endsWith(QLatin1Char('/'))) base.chop(1);
    const QUrl target(base + path, QUrl::StrictMode);
    const QUrl& own = m_client.base();
    // The parsed result must still match the base's scheme, host and port, with no user info;
    // otherwise none.
    if (!target.isValid() || target.scheme() != own.scheme() || target.host() != own.host() ||
        target.port() != own.port() || !target.userInfo().isEmpty())
        return std::nullopt;
    return target;
}

}  // namespace kelmora
