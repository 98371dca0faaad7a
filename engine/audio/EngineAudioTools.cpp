/*
 * Asks the engine to work on a clip already in the project folder: recognise its words, edit one
 * word, remove fillers, and run the single-file tools such as subtitles, enhancement, levelling, a
 * music bed and a talking head. Most calls hand their body to EngineToolCall. Filler removal posts
 * on the long session itself and reads one reply record that covers both success and failure.
 * clipBody builds the shared {"project", "file"} body.
 */
#include "engine/audio/EngineAudioTools.h"

#include "engine/core/EngineToolCall.h"

namespace kelmora {

namespace {

QJsonObject clipBody(const QString& project, const QString& file) {
    return json::ObjectWriter().put("project", project).put("file", file);
}

// What the user reads when a reply does not match what the engine promised.
QString unreadableReplyText() {
    // Given to the word edit as its unreadable text.
    return QStringLiteral("The engine's reply could not be read.");
}

// The filler removal's one reply record, read whatever the status.
struct DefillerReply {
    // Every field is optional so that a success body and an error body both decode into this one
    // record.
    std::optional<QString> file;
    std::optional<qint64> removed;
    std::optional<QString> detail;
    std::optional<QString> detection;

    static DefillerReply fromJson(const json::Object& o) {
        return {o.opt<QString>("file"), o.opt<qint64>("removed"), o.opt<QString>("detail"),
                o.opt<QString>("detection")};
    }
};

}  // namespace

QCoro::Task<std::optional<WordList>> EngineAudioTools::audioWords(QString project, QString file) {
    const QJsonObject body = clipBody(project, file);
    try {
        // Recognising a long clip can take minutes: the long session.
        const QByteArray reply =
            co_await m_client.postLong(QStringLiteral("/api/audio/words"), body);
        // A transport failure and an undecodable transcript both end as nullopt, so the caller
        // cannot tell them apart.
        co_return json::decode<WordList>(reply);
    } catch (const std::exception&) {
        co_return std::nullopt;
    }
}

QCoro::Task<FileResult> EngineAudioTools::audioWordEdit(QString project, QString file, qint64 index,
                                                        QString replacement) {
    const QJsonObject body = json::ObjectWriter()
                                 .put("project", project)
                                 .put("file", file)
                                 .put("index", index)
                                 .put("replacement", replacement);
    // Texts fields not named here keep their default values.
    EngineToolCall::Texts texts{.status = QStringLiteral("Word edit failed "),
                                .unreadable = unreadableReplyText()};
    co_return co_await EngineToolCall::fileTool(m_client, QStringLiteral("/api/audio/word_edit"),
                                                body, std::move(texts));
}

QCoro::Task<DefillerResult> EngineAudioTools::audioDefiller(QString project, QString file) {
    const QString notRunning = QStringLiteral("De-filler failed — is the engine running?");
    const QJsonObject body = clipBody(project, file);
    EngineReply reply;
    try {
        // A transport failure is reported as an engine that may not be running.
        reply = co_await m_client.longSession().post(
            m_client.url(QStringLiteral("/api/audio/defiller")), body);
    } catch (const EngineTransportError&) {
        co_return DefillerResult{std::nullopt, 0, notRunning};
    }
    // The record is read before the status: a failure page that is not the engine's JSON
    // means something other than the engine answered.
    DefillerReply record;
    try {
        // A reply that does not decode is worded as a stopped engine even when its status is 2xx.
        record = json::decode<DefillerReply>(reply.body);
    } catch (const json::DecodeError&) {
        co_return DefillerResult{std::nullopt, 0, notRunning};
    }
    // The engine answered, so a name that is no tool's output is worded as the unreadable
    // reply it is, not as an engine that is not running.
    if (record.file && !EngineToolCall::isOutputName(*record.file))
        co_return DefillerResult{std::nullopt, 0, EngineToolCall::badNameText()};
    if (!reply.isSuccess())
        co_return DefillerResult{std::nullopt, 0,
                                 record.detail.value_or(QStringLiteral("De-filler failed."))};
    // A reply with no "removed" key counts as zero removed.
    const qint64 removed = record.removed.value_or(0);
    // {"removed": 0, "detection": "unreliable"} gives the language sentence. {"removed": 0} alone
    // is a success that carries no error.
    if (removed == 0 && record.detection == QStringLiteral("unreliable"))
        co_return DefillerResult{
            std::nullopt, 0,
            QStringLiteral("Filler detection works best in English/European languages — "
                           "couldn't reliably scan this clip.")};
    // file can be absent on success; the count is still returned.
    co_return DefillerResult{record.file, removed, std::nullopt};
}

QCoro::Task<FileResult> EngineAudioTools::clipTool(QString path, QString project, QString file) {
    const QJsonObject body = clipBody(project, file);
    // The shared body of project and file goes through audioFile, so every clip tool gets that
    // helper's wording.
    co_return co_await EngineToolCall::audioFile(m_client, std::move(path), body);
}

QCoro::Task<FileResult> EngineAudioTools::audioSRT(QString project, QString file) {
    // Forwards clipTool's task, so this is not a coroutine; project and file are moved in.
    return clipTool(QStringLiteral("/api/audio/srt"), std::move(project), std::move(file));
}

QCoro::Task<FileResult> EngineAudioTools::audioEnhance(QString project, QString file) {
    return clipTool(QStringLiteral("/api/audio/enhance"), std::move(project), std::move(file));
}

QCoro::Task<FileResult> EngineAudioTools::audioLevel(QString project, QString file) {
    return clipTool(QStringLiteral("/api/audio/level"), std::move(project), std::move(file));
}

// Adds the music file name to the clip body; both names are sent as given.
QCoro::Task<FileResult> EngineAudioTools::musicBed(QString project, QString file, QString music) {
    const QJsonObject body =
        json::ObjectWriter().put("project", project).put("file", file).put("music", music);
    co_return co_await EngineToolCall::audioFile(m_client, QStringLiteral("/api/audio/musicbed"),
                                                 body);
}

QCoro::Task<FileResult> EngineAudioTools::talkingHead(QString project, QString imageFile,
                                                      QString audioFile) {
    // The image and audio are named by separate keys instead of the shared "file" key.
    const QJsonObject body = json::ObjectWriter()
                                 .put("project", project)
                                 .put("image_file", imageFile)
                                 .put("audio_file", audioFile);
    co_return co_await EngineToolCall::audioFile(m_client, QStringLiteral("/api/video/talkinghead"),
                                                 body);
}

}  // namespace kelmora
