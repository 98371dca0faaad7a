#pragma once
// Video through the engine: the downloaded local video models, cloud video generation (the
// engine holds the fal key and calls the service), and the per-clip tools the engine runs on
// files of a project folder: reframe, burnt-in subtitles, combine, upscale, and the optional
// frame-interpolation (smoothing) tool. Every tool call waits on the long session until the
// engine has written its file; none throws, each returns its result or a sentence for the user.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <array>

#include <qcoro/qcorotask.h>

#include "engine/core/DTModel.h"
#include "engine/core/EngineClient.h"
#include "engine/core/FileResult.h"

namespace kelmora {

class EngineVideoTools {
public:
    explicit EngineVideoTools(EngineClient& client);

    // The checkpoint-name keys that mark a video model ("ltx", "wan", …), in their order.
    static const std::array<QLatin1String, 9>& VIDEO_MODEL_KEYS();
    // The downloaded rows whose checkpoint name, lower-cased, holds one of the keys, in the
    // order of the list.
    static QList<DTModel> videoModelsOf(const QList<DTModel>& rows);
    // videoModelsOf(client.dtModels()); views redraw it on EngineClient::dtModelsChanged.
    QList<DTModel> videoModels() const;

    // Optional keys are sent only when given: no "image_path" without a start image. The
    // request is aborted when `abortWith` is destroyed (the caller stopped waiting).
    QCoro::Task<FileResult> generateVideoCloud(QString model, QString project, QString prompt,
                                               OptionalText imagePath, OptionalText tailImagePath,
                                               QString aspect, int duration,
                                               OptionalText resolution,
                                               const QObject* abortWith = nullptr);
    // cx, cy: the subject's centre as fractions of the frame, from the top left.
    QCoro::Task<FileResult> videoReframe(QString project, QString file, QString aspect, double cx,
                                         double cy);
    QCoro::Task<FileResult> videoSubtitle(QString project, QString file);
    // None on success.
    QCoro::Task<OptionalText> combineVideos(QString project, QStringList files, QString aspect);
    QCoro::Task<OptionalText> upscaleVideo(QString project, QString file, int height);
    // Narrates a clip: the studio builds the whole body ("project", "file", "script", "voice",
    // "captions", "engine" and, for ElevenLabs, "voice_id"). None once the engine has written the
    // narrated clip, else the engine's detail, "Engine error (HTTP <code>)." or the transport
    // failure's description.
    QCoro::Task<OptionalText> videoVoiceover(QJsonObject body);
    QCoro::Task<OptionalText> installRife();
    QCoro::Task<bool> rifeInstalled();

private:
    EngineClient& m_client;
};

}  // namespace kelmora
