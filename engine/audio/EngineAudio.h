#pragma once
// The engine's voices and sound generators: the voice lists, Piper voices and the optional
// speech and music engines (install probes and installs), and the renders of speech, cloned
// speech, Chatterbox speech, dialogue, sound effects and music into a project folder.
//
// Every render names the new file in the project folder or gives one sentence for the user
// (FileResult); only the three list readers throw. Nothing here touches the client's
// observable state, and nothing is remembered between calls: whether an engine or a voice is
// installed is asked afresh every time.
//
// The object only holds the client; keep it alive while a call it started runs.
//
//   EngineAudio audio(client);
//   FileResult r = co_await audio.audioTTS(project, text, "kokoro", "af_heart", std::nullopt, 1.0);

#include <QJsonArray>
#include <QList>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/audio/EngineAudioRecords.h"
#include "engine/core/EngineClient.h"
#include "engine/core/FileResult.h"

namespace kelmora {

class EngineAudio {
public:
    explicit EngineAudio(EngineClient& client) : m_client(client) {}

    // ---- voice lists: throw what EngineClient::get throws -------------------------------------
    QCoro::Task<AudioVoices> audioVoices();
    QCoro::Task<TTSVoices> ttsVoices();
    QCoro::Task<QList<PiperCatalogItem>> piperCatalog();

    // True only when the engine reports the voice as "done"; every failure is false.
    QCoro::Task<bool> piperDownload(QString voiceId);

    // ---- optional engines ------------------------------------------------------------------
    // False for "not installed", for a null reply and for any failure.
    QCoro::Task<bool> chatterboxInstalled();
    QCoro::Task<bool> musicInstalled();
    // None once set up, else the engine's detail or "Couldn't set up … — check your connection.".
    QCoro::Task<OptionalText> chatterboxInstall();
    QCoro::Task<OptionalText> musicInstall();

    // ---- renders ---------------------------------------------------------------------------
    // engine: "kokoro", "piper" or "elevenlabs" (then voiceId names the ElevenLabs voice).
    // "voice_id" is sent whenever voiceId is given, an empty one included.
    QCoro::Task<FileResult> audioTTS(QString project, QString text, QString engine, QString voice,
                                     std::optional<QString> voiceId, double speed);
    // engine: "f5" or "elevenlabs"; refFile is the reference recording in the project folder.
    // An empty refText is not sent.
    QCoro::Task<FileResult> audioClone(QString project, QString text, QString refFile,
                                       std::optional<QString> refText, QString engine);
    // "ref_file" is sent whenever refFile is given, an empty one included.
    QCoro::Task<FileResult> chatterboxTTS(QString project, QString text, QString lang,
                                          std::optional<QString> refFile);
    // lines: {"text", "voice", "engine"} per speaker line, in script order, passed on unchanged.
    QCoro::Task<FileResult> audioDialogue(QString project, QJsonArray lines);
    // duration in seconds, sent as a real number.
    QCoro::Task<FileResult> audioSFX(QString project, QString prompt, double duration);
    // duration in whole seconds.
    QCoro::Task<FileResult> generateMusic(QString project, QString prompt, qint64 duration);

private:
    // The speech calls word their failures themselves: the file, the engine's detail, the
    // operation's "<status>(<code>)." or its connection sentence (EngineToolCall::fileTool).
    struct SpeechTexts {
        QString status;
        QString connection;
    };
    QCoro::Task<FileResult> speechPost(QString path, QJsonObject body, SpeechTexts texts);

    EngineClient& m_client;
};

}  // namespace kelmora
