#pragma once
// A new clip from a local video model: the caller builds the whole request body (the model,
// the project, the prompt, the size, the frame count and an optional start frame) and the
// engine answers on the long session once the clip lies in the project folder. Never throws.
//
//     const ClipGenerationReply r = co_await EngineClipGeneration(client).generateVideo(body);
//     if (r.error) show(*r.error);  else place(r.file);   // file: none when the reply names none

#include <QJsonObject>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "engine/core/EngineClient.h"

namespace kelmora {

struct ClipGenerationReply {
    // None on success, else what the user reads: the engine's "detail", "Engine error (HTTP
    // <code>).", or the sentence of the transport failure.
    std::optional<QString> error;
    // The clip the reply names, when it names a file a tool may write; the reply is not
    // otherwise read.
    std::optional<QString> file;
    bool operator==(const ClipGenerationReply&) const = default;
};

class EngineClipGeneration {
public:
    static inline const QString path = QStringLiteral("/api/generate/video");

    explicit EngineClipGeneration(EngineClient& client);

    // The request is aborted when `abortWith` is destroyed (the caller stopped waiting); the
    // reply then carries the transport failure's sentence.
    QCoro::Task<ClipGenerationReply> generateVideo(QJsonObject body,
                                                   const QObject* abortWith = nullptr);

    // The file a success reply names ({"file": <bare name>}); none for anything else.
    static std::optional<QString> namedFile(const QByteArray& reply);

private:
    EngineClient& m_client;
};

}  // namespace kelmora
