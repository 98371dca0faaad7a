#pragma once
// How the timeline's music lane looks: a rounded bar (radius 7) tinted with the accent once music
// is chosen (white at 4 % before), a hairline of white at 10 %, and 8 points in the music symbol
// with the file's name, or "No music". The editor's canvas gives the lane's rectangle (as long
// as the timeline, at least 40 points); a click anywhere on it chooses the music.

#include <QRectF>
#include <QString>
#include <optional>

class QPainter;

namespace kelmora::TimelineMusicLane {

inline constexpr double minWidth = 40;

QString text(const std::optional<QString>& music);
void paint(QPainter& painter, const QRectF& lane, const std::optional<QString>& music);

}  // namespace kelmora::TimelineMusicLane
