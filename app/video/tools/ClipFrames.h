#pragma once
// Reading a clip without playing it: its length and one still picture at a given time, decoded
// with libav. A picture comes out the way the clip is meant to be watched: a phone recording
// whose stream carries a rotation is turned upright.
//
// Blocking and self-contained (each call opens the file afresh); callable on any thread.

#include <QImage>
#include <QString>
#include <optional>

namespace kelmora::ClipFrames {

// The playing time in seconds; none when the file cannot be opened or states no finite length.
std::optional<double> duration(const QString& path);

// The picture shown at `seconds` (the last frame that starts at or before it, or the first
// frame when the time lies before every frame); a null image when nothing can be decoded.
QImage frameAt(const QString& path, double seconds);

}  // namespace kelmora::ClipFrames
