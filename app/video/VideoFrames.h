#pragma once
// Reads single pictures out of a video file with libav (FFmpeg's libraries): the first frame,
// the last one, or the one at a time. The reads decode on a worker thread and hand the picture
// back to the caller's thread. A picture needed as a request's input file is written as a PNG
// with a unique name to this user's private temporary folder, where the engine reads it; a
// failed write gives none.

#include <QImage>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora::VideoFrames {

// A negative time reads the last frame; 0 the first.
inline constexpr double lastFrame = -1.0;

// Decodes the frame at `seconds` (the first frame at or after it; the last one for a negative
// time or a time past the end). Blocks: call it off the window's thread. None when the file
// cannot be opened or holds no video.
std::optional<QImage> read(const QString& path, double seconds);
// The same on a worker thread.
QCoro::Task<std::optional<QImage>> readAsync(QString path, double seconds);

// The duration in seconds; none when it cannot be read. Blocks.
std::optional<double> duration(const QString& path);

// Writes the picture as a new "<prefix>XXXXXX.png" in this user's private temporary folder
// (PrivateTempDir); the path, or none when nothing could be written.
std::optional<QString> writeTemp(const QImage& image, const QString& prefix);

}  // namespace kelmora::VideoFrames
