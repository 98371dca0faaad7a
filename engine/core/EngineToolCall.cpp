/*
 * Carries out the engine calls that every tool family shares and turns each outcome into a
 * FileResult, a bool or an optional sentence for the user. fileTool posts on the long session. On
 * a failed status it prefers the engine's "detail" text, and on a 2xx reply it decodes the body
 * through FileReply. FileReply::fromJson calls requireOutputName, which throws a DecodeError
 * carrying kBadName. isBadName recognises that error by its problem text, so a rejected name shows
 * badNameText instead of a generic unreadable-reply sentence.
 */
#include "engine/core/EngineToolCall.h"

#include "engine/audio/EngineAudioRecords.h"

#include <QJsonDocument>

#include "kit/FileNaming.h"

namespace kelmora {

namespace {

// requireOutputName throws this problem text and isBadName compares against it by string equality,
// so both sides always change together.
const QString kBadName = QStringLiteral("not a file the tool may write");

// A tool's 2xx reply: the name of the file it wrote into the project folder. A name that
// would leave the folder, or that names the project's own bookkeeping, is no answer at all.
struct FileReply {
    QString file;
    static FileReply fromJson(const json::Object& o) {
        // req decodes "file" first, so a missing or non-text key fails with its own problem before
        // the name check runs.
        FileReply r{o.req<QString>("file")};
        EngineToolCall::requireOutputName(o, r.file);
        return r;
    }
};

struct InstalledReply {
    bool installed = false;
    static InstalledReply fromJson(const json::Object& o) { return {o.req<bool>("installed")}; }
};

}  // namespace

QCoro::Task<FileResult> EngineToolCall::fileTool(EngineClient& client, QString path,
                                                 QJsonObject body, Texts texts,
                                                 const QObject* abortWith) {
    EngineReply reply;
    try {
        reply = co_await client.longSession().post(client.url(path), std::move(body), abortWith);
    } catch (const EngineTransportError& e) {
        co_return FileResult::ofError(texts.transport.value_or(e.message()));
    }
    // A failed reply whose body is an object with a string "detail" shows that text as is; any
    // other failed body falls back to the tool's status sentence with the numeric status.
    if (!reply.isSuccess()) {
        if (auto detail = detailOf(reply.body)) co_return FileResult::ofError(*detail);
        co_return FileResult::ofError(texts.status + QStringLiteral("(%1).").arg(reply.status));
    }
    try {
        co_return FileResult::ofFile(json::decode<FileReply>(reply.body).file);
    } catch (const json::DecodeError& e) {
        // The bad-name check comes before texts.unreadable, so a tool's own unreadable wording
        // never hides a rejected file name.
        if (isBadName(e)) co_return FileResult::ofError(badNameText());
        co_return FileResult::ofError(texts.unreadable.value_or(unreadableReplyText(e)));
    }
}

QCoro::Task<bool> EngineToolCall::installed(EngineClient& client, QString path) {
    try {
        const auto reply = co_await client.getOptional<InstalledReply>(std::move(path));
        // getOptional can yield none when the engine answers null; that counts as not installed,
        // as does any exception.
        co_return reply && reply->installed;
    } catch (const std::exception&) {
        co_return false;
    }
}

QCoro::Task<OptionalText> EngineToolCall::install(EngineClient& client, QString path,
                                                  QString connectionSentence) {
    try {
        // An empty object goes out as the two characters "{}"; the reply body is not read.
        const QJsonObject empty;
        co_await client.postLong(std::move(path), empty);
        co_return std::nullopt;
    } catch (const EngineError& e) {
        co_return e.detail();
    } catch (const EngineTransportError&) {
        co_return connectionSentence;
    }
}

std::optional<QString> EngineToolCall::detailOf(const QByteArray& body) {
    QJsonParseError parseError{};
    const QJsonDocument doc = QJsonDocument::fromJson(body, &parseError);
    // Malformed JSON, an array or a scalar body all give none.
    if (parseError.error != QJsonParseError::NoError || !doc.isObject()) return std::nullopt;
    const QJsonValue detail = doc.object().value(QStringLiteral("detail"));
    if (!detail.isString()) return std::nullopt;
    return detail.toString();
}

bool EngineToolCall::isOutputName(const QString& name) {
    return FileNaming::isOutputName(name);
}

void EngineToolCall::requireOutputName(const json::Object& o, const QString& name) {
    if (!isOutputName(name)) throw json::DecodeError(o.childPath(QStringLiteral("file")), kBadName);
}

bool EngineToolCall::isBadName(const json::DecodeError& error) {
    return error.problem() == kBadName;
}

QString EngineToolCall::badNameText() {
    return QStringLiteral("The engine's reply could not be read.");
}

QString EngineToolCall::unreadableReplyText(const json::DecodeError& error) {
    // Only the "missing key" problem gets the missing wording; every other decode problem, such as
    // a wrong type, reads as a format error.
    if (error.problem() == QLatin1String("missing key"))
        return QStringLiteral("The data couldn't be read because it is missing.");
    return QStringLiteral("The data couldn't be read because it isn't in the correct format.");
}

QCoro::Task<FileResult> EngineToolCall::audioFile(EngineClient& client, QString path,
                                                  QJsonObject body) {
    // The audio reply goes through insideProject together with badNameText, the sentence for a
    // name that is no tool's output.
    co_return insideProject(co_await client.audioPost(std::move(path), body), badNameText());
}

}  // namespace kelmora
