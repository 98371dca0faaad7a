#pragma once
// The video studio's fixed tables and rules, without widgets or state: the cloud model table,
// frame sizes and aspects, which local model to start with, the two generation request bodies
// and the clip library on disk.

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include "engine/core/DTModel.h"

namespace kelmora::VideoRules {

// One row of the cloud model picker: the service's model path and its picker text.
struct CloudVidModel {
    QString id;
    QString label;
    bool operator==(const CloudVidModel&) const = default;
};

// The nine cloud models, in picker order.
const QList<CloudVidModel>& cloudModels();
inline const QString defaultCloudModel =
    QStringLiteral("fal-ai/bytedance/seedance/v1/lite/text-to-video");
// The model a last frame switches to when the chosen one cannot morph to it.
inline const QString lastFrameModel = QStringLiteral("fal-ai/kling-video/o1/image-to-video");

// Local frame size for "land", "port", "square"; anything else is landscape.
struct FrameSize {
    int width;
    int height;
};
FrameSize localSize(const QString& aspect);
// "9:16", "1:1" or "16:9".
QString cloudAspect(const QString& aspect);
// The row's label, or "cloud" for an id not in the table.
QString cloudLabel(const QString& id);

// The local model to start with when none is stored: the first whose checkpoint names a large
// or LTX model, else the first that is not a 1.3B one, else the first; empty without models.
QString defaultModel(const QList<DTModel>& models);
// True for a checkpoint that animates a start image (its name holds "i2v", any case).
bool isImageToVideo(const QString& ckpt);
// The first image-to-video model of the list, as the engine spells it.
std::optional<QString> firstImageToVideo(const QList<DTModel>& models);
// True when a last frame may stay with this cloud model (Kling only).
bool keepsLastFrame(const QString& cloudModel);
// True for a cloud model that only animates a start frame (its id holds "image-to-video"): a
// request with no start frame has nothing for it to work from.
bool needsStartFrame(const QString& cloudModel);
// The cloud model after a last frame is chosen: image-to-video rows and Kling O1 stay,
// anything else becomes Kling O1.
QString modelForLastFrame(const QString& cloudModel);

// The prompt as sent: spaces and tabs trimmed from both ends, line breaks kept.
QString trimmedPrompt(const QString& prompt);

// The local frame counts the bar offers: 9 to 121 in steps of 4.
inline constexpr int minFrames = 9;
inline constexpr int maxFrames = 121;
inline constexpr int frameStep = 4;
// The count on that grid nearest to `frames` (halves go up), within its range.
int snapFrames(int frames);

// Clip length as the bar shows it: frames at 16 fps, "%.1fs".
QString lengthText(int frames);
// Below 1.5 s the length is shown as a warning.
bool lengthIsShort(int frames);

struct LocalRequest {
    QString model, project, prompt, aspect;
    int frames = 49;
    double guidance = 5.0;
    bool smooth = true;
    int steps = 0;
    std::optional<QString> imagePath;
    double motion = 0.3;
};
QJsonObject localBody(const LocalRequest& r);

// What a cloud clip is asked with; EngineVideoTools::generateVideoCloud builds its body.
struct CloudRequest {
    QString model, project, prompt, aspect, resolution;
    int duration = 5;
    std::optional<QString> imagePath, tailImagePath;
};

// What says a clip is ready: `ready` alone while the clip's project is the one selected, whose
// Video page lists it; after a switch the project that holds it is named (a private one the lock
// hides by then, without its name).
QString readyWhere(const QString& ready, const QString& clipProject, const QString& selectedProject,
                   bool hiddenByLock);

// ---- clip library ------------------------------------------------------------------------
// A video clip of the library: an .mp4 in any case that is not hidden (the engine renders
// into hidden ".rendering-…" files and may leave one behind when it is stopped).
bool isClip(const QString& fileName);
// The clips directly inside the folder, regular files only, newest first; a file whose date
// cannot be read sorts last. A folder that cannot be listed gives nothing.
QStringList list(const QString& folder);

}  // namespace kelmora::VideoRules
