#pragma once
// The rules of a clip generated from inside the timeline: the output size per aspect, the
// frame count of an AI edit, the request body, the frame an AI edit starts from, finding the
// new clip in the project folder and placing it on the timeline. No widgets.

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUuid>
#include <optional>

namespace kelmora::TimelineAIClip {

inline constexpr int minFrames = 25;
inline constexpr int maxFrames = 81;
inline constexpr int frameStep = 8;
inline constexpr double guidance = 5.0;
inline constexpr double imageStrength = 0.3;
inline const QString defaultAspect = QStringLiteral("16:9");
inline constexpr double defaultFrames = 49;

// 832×480 for "16:9" and anything unknown; 480×832, 640×640, 512×640 for the others.
QSize outputSize(const QString& aspect);

// An AI edit regenerates as many frames as the clip lasts at 16 a second, in whole steps of 8,
// kept between 25 and 81.
int frameCount(double clipLength);

// Where inside the clip the start frame is taken: the playhead's place in the clip, kept on
// the clip's own pictures (never before its start, never later than 0.01 s before its end).
double frameTimeInClip(double playhead, double clipStartOnTimeline, double clipLength);

struct Request {
    QString model;
    QString project;
    QString prompt;
    QString aspect;
    double frames = defaultFrames;
    std::optional<QString> startFrame;
};
// The body of POST /api/generate/video: the prompt exactly as typed, the frame count without
// its fraction, and the start-frame keys only with a start frame. No steps value.
QJsonObject body(const Request& r);

// Whether Generate may be pressed: a model, and a prompt with more than spaces and tabs.
bool canGenerate(const QString& model, const QString& prompt, bool generating);

// The names of the entries directly in the folder; empty when it cannot be listed.
QSet<QString> snapshot(const QString& folder);
// A file's content modification date; the distant past when it cannot be read.
QDateTime mod(const QString& path);

inline const QString notFoundText =
    QStringLiteral("Generated, but couldn't find the new clip in the project.");

// The clip to place after a successful request: the file the reply names when it lies in the
// folder as an .mp4; only when the reply names none, the newest .mp4 of the folder that was
// not in the snapshot. None when there is no such file.
std::optional<QString> newClip(const QString& folder, const QSet<QString>& before,
                               const std::optional<QString>& named);

// How the new clip goes onto the timeline.
struct Placement {
    enum class Kind { append, replace } kind = Kind::append;
    int index = -1;
    bool operator==(const Placement&) const = default;
};
// A new clip, or an edit of a clip that no longer exists, goes to the end; an edit of an
// existing clip takes its place.
Placement placement(std::optional<int> editIndex, int clipCount);

// Puts `made` into `items` as `where` says. A replaced clip that was selected leaves the new
// one selected. Works on any clip record with an `id`.
template <class Clip>
void place(QList<Clip>& items, std::optional<QUuid>& selected, const Placement& where,
           const Clip& made) {
    if (where.kind == Placement::Kind::replace && where.index >= 0 && where.index < items.size()) {
        const bool wasSelected = selected && *selected == items[where.index].id;
        items[where.index] = made;
        if (wasSelected) selected = made.id;
        return;
    }
    items.append(made);
}

}  // namespace kelmora::TimelineAIClip
