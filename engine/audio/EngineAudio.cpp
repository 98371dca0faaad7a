/*
 * Asks the engine for voice lists and audio renders. The list readers decode straight through
 * EngineClient::get. The install probes and installs are handed to EngineToolCall. Most renders
 * build a JSON body and go through speechPost, which refuses non-finite numbers before handing the
 * body to EngineToolCall::fileTool with the call's own texts. Chatterbox speech and music skip
 * speechPost and use EngineToolCall::audioFile, which gives that helper's own wording.
 */
#include "engine/audio/EngineAudio.h"

#include <cmath>

#include "engine/core/EngineToolCall.h"

namespace kelmora {

namespace {

// The download reply's "status" key is required. A reply without it fails to decode, and
// piperDownload turns that into false.
struct DownloadStatus {
    QString status;
    static DownloadStatus fromJson(const json::Object& o) { return {o.req<QString>("status")}; }
};

}  // namespace

QCoro::Task<AudioVoices> EngineAudio::audioVoices() {
    co_return co_await m_client.get<AudioVoices>(QStringLiteral("/api/audio/voices"));
}

QCoro::Task<TTSVoices> EngineAudio::ttsVoices() {
    co_return co_await m_client.get<TTSVoices>(QStringLiteral("/api/tts/voices"));
}

QCoro::Task<QList<PiperCatalogItem>> EngineAudio::piperCatalog() {
    co_return co_await m_client.get<QList<PiperCatalogItem>>(
        QStringLiteral("/api/audio/piper/catalog"));
}

QCoro::Task<bool> EngineAudio::piperDownload(QString voiceId) {
    QJsonObject body;
    body.insert(QStringLiteral("id"), voiceId);
    try {
        // A voice download answers when the voice is on disk, so it goes on the long session.
        const QByteArray reply =
            co_await m_client.postLong(QStringLiteral("/api/audio/piper/download"), body);
        // Any status but "done", such as a still-running or failed download, gives false.
        co_return json::decode<DownloadStatus>(reply).status == QStringLiteral("done");
    } catch (const std::exception&) {
        // Failures deriving from std::exception, transport or decoding alike, become false rather
        // than reaching the caller.
        co_return false;
    }
}

QCoro::Task<bool> EngineAudio::chatterboxInstalled() {
    // Returns EngineToolCall's task directly, so this method is not itself a coroutine.
    return EngineToolCall::installed(m_client, QStringLiteral("/api/audio/chatterbox"));
}

QCoro::Task<bool> EngineAudio::musicInstalled() {
    return EngineToolCall::installed(m_client, QStringLiteral("/api/audio/music"));
}

QCoro::Task<OptionalText> EngineAudio::chatterboxInstall() {
    return EngineToolCall::install(
        m_client, QStringLiteral("/api/audio/chatterbox/install"),
        QStringLiteral("Couldn't set up Chatterbox — check your connection."));
}

QCoro::Task<OptionalText> EngineAudio::musicInstall() {
    return EngineToolCall::install(
        m_client, QStringLiteral("/api/audio/music/install"),
        QStringLiteral("Couldn't set up ACE-Step — check your connection."));
}

// Only top-level values are checked. A NaN nested inside an array, such as the dialogue's lines,
// is not caught here. For example, audioSFX with a NaN duration returns "Sound FX generation
// failed (connection)." without any request.
QCoro::Task<FileResult> EngineAudio::speechPost(QString path, QJsonObject body, SpeechTexts texts) {
    // A body with a number JSON cannot write (NaN, infinity) is a body that cannot be sent.
    for (auto it = body.constBegin(); it != body.constEnd(); ++it)
        if (it->isDouble() && !std::isfinite(it->toDouble()))
            co_return FileResult::ofError(texts.connection);

    // The connection sentence fills both the transport slot and the unreadable slot, so an
    // unreadable reply reads the same as an unreachable engine.
    EngineToolCall::Texts toolTexts{texts.connection, texts.status, texts.connection};
    co_return co_await EngineToolCall::fileTool(m_client, std::move(path), std::move(body),
                                                std::move(toolTexts));
}

QCoro::Task<FileResult> EngineAudio::audioTTS(QString project, QString text, QString engine,
                                              QString voice, std::optional<QString> voiceId,
                                              double speed) {
    // speed is a double, so a NaN or infinite speed is stopped by speechPost's check.
    const QJsonObject body = json::ObjectWriter()
                                 .put("project", project)
                                 .put("text", text)
                                 .put("engine", engine)
                                 .put("voice", voice)
                                 .put("speed", speed)
                                 .put("voice_id", voiceId);
    SpeechTexts texts{QStringLiteral("TTS failed "),
                      QStringLiteral("Audio generation failed (connection).")};
    co_return co_await speechPost(QStringLiteral("/api/audio/tts"), body, std::move(texts));
}

QCoro::Task<FileResult> EngineAudio::audioClone(QString project, QString text, QString refFile,
                                                std::optional<QString> refText, QString engine) {
    json::ObjectWriter writer;
    writer.put("project", project).put("text", text).put("ref_file", refFile).put("engine", engine);
    // A present but empty refText is dropped the same way as an absent one.
    if (refText && !refText->isEmpty()) writer.put("ref_text", *refText);
    // The writer converts to the QJsonObject that speechPost checks and sends.
    const QJsonObject body = writer;
    SpeechTexts texts{QStringLiteral("Clone failed "),
                      QStringLiteral("Voice cloning failed (connection).")};
    co_return co_await speechPost(QStringLiteral("/api/audio/clone"), body, std::move(texts));
}

QCoro::Task<FileResult> EngineAudio::chatterboxTTS(QString project, QString text, QString lang,
                                                   std::optional<QString> refFile) {
    const QJsonObject body = json::ObjectWriter()
                                 .put("project", project)
                                 .put("text", text)
                                 .put("lang", lang)
                                 .put("ref_file", refFile);
    // Goes through audioFile rather than speechPost, so there is no finite-number check and none
    // of the speech texts apply.
    co_return co_await EngineToolCall::audioFile(m_client,
                                                 QStringLiteral("/api/audio/chatterbox/tts"), body);
}

QCoro::Task<FileResult> EngineAudio::audioDialogue(QString project, QJsonArray lines) {
    QJsonObject body;
    body.insert(QStringLiteral("project"), project);
    // The lines array is passed on as given; speechPost's number check does not look inside it.
    body.insert(QStringLiteral("lines"), lines);
    SpeechTexts texts{QStringLiteral("Dialogue failed "),
                      QStringLiteral("Dialogue failed (connection).")};
    co_return co_await speechPost(QStringLiteral("/api/audio/dialogue"), body, std::move(texts));
}

QCoro::Task<FileResult> EngineAudio::audioSFX(QString project, QString prompt, double duration) {
    const QJsonObject body = json::ObjectWriter()
                                 .put("project", project)
                                 .put("prompt", prompt)
                                 .put("duration", duration);
    SpeechTexts texts{QStringLiteral("Sound FX failed "),
                      QStringLiteral("Sound FX generation failed (connection).")};
    co_return co_await speechPost(QStringLiteral("/api/audio/sfx"), body, std::move(texts));
}

QCoro::Task<FileResult> EngineAudio::generateMusic(QString project, QString prompt,
                                                   qint64 duration) {
    // duration is an integer here, so the non-finite check would have nothing to catch; this call
    // uses audioFile directly.
    const QJsonObject body = json::ObjectWriter()
                                 .put("project", project)
                                 .put("prompt", prompt)
                                 .put("duration", duration);
    co_return co_await EngineToolCall::audioFile(m_client,
                                                 QStringLiteral("/api/audio/music/generate"), body);
}

}  // namespace kelmora
