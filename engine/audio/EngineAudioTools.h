#pragma once
// The engine's tools on one audio clip in a project folder: its words with their times,
// replacing one spoken word, filler removal, subtitles, voice clean-up, loudness levelling, a
// music bed under the speech, and a talking-head video from a face picture and the clip.
//
// Files are bare names inside the project folder (the clip's last path component). No call
// throws; each hands back the new file's name or one sentence for the user, and nothing is
// cached: the word index of a word edit refers to the caller's latest audioWords() reply.
// The object only holds the client; keep it alive while a call it started runs.

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/audio/EngineAudioRecords.h"
#include "engine/core/EngineClient.h"
#include "engine/core/FileResult.h"

namespace kelmora {

class EngineAudioTools {
public:
    explicit EngineAudioTools(EngineClient& client) : m_client(client) {}

    // The clip's transcript, or none on any failure.
    QCoro::Task<std::optional<WordList>> audioWords(QString project, QString file);
    // Re-speaks the word at the zero-based index with the replacement. When the engine cannot
    // be reached the connection's own error text is given (there is no fixed sentence here).
    QCoro::Task<FileResult> audioWordEdit(QString project, QString file, qint64 index,
                                          QString replacement);
    // Filler words removed: the count above 0 is a success, 0 without an error a clip without
    // fillers.
    QCoro::Task<DefillerResult> audioDefiller(QString project, QString file);

    QCoro::Task<FileResult> audioSRT(QString project, QString file);
    QCoro::Task<FileResult> audioEnhance(QString project, QString file);
    QCoro::Task<FileResult> audioLevel(QString project, QString file);
    // music: a music file already copied into the project folder.
    QCoro::Task<FileResult> musicBed(QString project, QString file, QString music);
    // The engine makes it through the cloud video service; callers offer it only while the
    // client's cloudFal flag is set.
    QCoro::Task<FileResult> talkingHead(QString project, QString imageFile, QString audioFile);

private:
    QCoro::Task<FileResult> clipTool(QString path, QString project, QString file);

    EngineClient& m_client;
};

}  // namespace kelmora
