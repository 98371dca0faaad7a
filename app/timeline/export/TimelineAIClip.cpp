/*
 * Holds the rules for AI-generated clips as free functions with no state. These are the pixel size
 * per aspect, the frame count from a clip's length, the frame's time inside a clip, the JSON
 * request body and the Generate guard. `snapshot` is taken before a request and `newClip` compares
 * the folder against it afterwards to find the file the engine wrote. `placement` then decides
 * whether that file is appended or replaces the edited clip.
 */
#include "TimelineAIClip.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <cmath>

#include "kit/FileNaming.h"

namespace kelmora::TimelineAIClip {

QSize outputSize(const QString& aspect) {
    if (aspect == QLatin1String("9:16")) return {480, 832};
    if (aspect == QLatin1String("1:1")) return {640, 640};
    if (aspect == QLatin1String("4:5")) return {512, 640};
    // Any string other than the three listed, the empty string included, gets the landscape size.
    return {832, 480};
}

int frameCount(double clipLength) {
    // For example, 3.25 s gives 52 frames at 16 a second, 6.5 steps rounds to 7, and the result is
    // 56. A 1 s clip gives 16, which the clamp raises to 25; a 10 s clip gives 160, which the
    // clamp lowers to 81.
    const double atSixteen = std::trunc(clipLength * 16.0);
    // std::round rounds halves away from zero.
    const double steps = std::round(atSixteen / frameStep);
    const double frames = steps * frameStep;
    return int(std::clamp(frames, double(minFrames), double(maxFrames)));
}

double frameTimeInClip(double playhead, double clipStartOnTimeline, double clipLength) {
    // For example, a playhead at 12 s with the clip starting at 10 s and lasting 1.5 s gives
    // min(2, 1.49) = 1.49. A playhead at 9 s gives −1, which is raised to 0.
    const double t = std::min(playhead - clipStartOnTimeline, clipLength - 0.01);
    return std::max(t, 0.0);
}

QJsonObject body(const Request& r) {
    const QSize size = outputSize(r.aspect);
    QJsonObject o{{QStringLiteral("model"), r.model},
                  {QStringLiteral("project"), r.project},
                  {QStringLiteral("prompt"), r.prompt},
                  {QStringLiteral("width"), size.width()},
                  {QStringLiteral("height"), size.height()},
                  {QStringLiteral("frames"), qint64(std::trunc(r.frames))},
                  {QStringLiteral("guidance"), guidance},
                  {QStringLiteral("smooth"), true}};
    // The start-frame keys are added together, or not at all.
    if (r.startFrame) {
        o.insert(QStringLiteral("image_path"), *r.startFrame);
        o.insert(QStringLiteral("image_strength"), imageStrength);
    }
    return o;
}

bool canGenerate(const QString& model, const QString& prompt, bool generating) {
    if (generating || model.isEmpty()) return false;
    // Only spaces and tabs count as blank, so a prompt of just a newline enables Generate. An
    // empty prompt never does.
    for (QChar c : prompt)
        if (c != QLatin1Char(' ') && c != QLatin1Char('\t')) return true;
    return false;
}

QSet<QString> snapshot(const QString& folder) {
    QSet<QString> names;
    if (folder.isEmpty()) return names;
    const QStringList entries =
        QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::System |
                               QDir::NoDotAndDotDot);
    for (const QString& e : entries) names.insert(e);
    return names;
}

QDateTime mod(const QString& path) {
    const QFileInfo info(path);
    const QDateTime date = info.exists() ? info.lastModified() : QDateTime();
    // The distant past: an unreadable date sorts after every readable one.
    return date.isValid() ? date : QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}

namespace {

bool isMp4(const QString& name) {
    return QFileInfo(name).suffix().toLower() == QLatin1String("mp4");
}

}  // namespace

std::optional<QString> newClip(const QString& folder, const QSet<QString>& before,
                               const std::optional<QString>& named) {
    if (folder.isEmpty()) return std::nullopt;
    const QDir dir(folder);
    // When the reply names a file, the folder is not scanned. A name that is not bare, not .mp4 or
    // not an existing file yields nothing.
    if (named) {
        if (!FileNaming::isBareName(*named) || !isMp4(*named)) return std::nullopt;
        const QFileInfo info(dir.filePath(*named));
        if (!info.isFile()) return std::nullopt;
        return info.filePath();
    }
    std::optional<QString> best;
    QDateTime bestDate;
    const QStringList entries = dir.entryList(QDir::Files | QDir::NoDotAndDotDot);
    for (const QString& name : entries) {
        if (!isMp4(name) || before.contains(name)) continue;
        const QString path = dir.filePath(name);
        const QDateTime date = mod(path);
        // The first candidate is taken whatever its date. After that only a strictly newer date
        // replaces it, so a tie keeps the one listed first.
        if (!best || date > bestDate) {
            best = path;
            bestDate = date;
        }
    }
    return best;
}

Placement placement(std::optional<int> editIndex, int clipCount) {
    // Any index outside `0…clipCount-1`, or no index, gives the default: append with index −1.
    if (editIndex && *editIndex >= 0 && *editIndex < clipCount)
        return {Placement::Kind::replace, *editIndex};
    return {};
}

}  // namespace kelmora::TimelineAIClip
