#pragma once
// Reads a video file without playing it, with libav (FFmpeg's libraries): its length, and the
// picture showing at a time (the first frame, the last one, or any moment between). A picture
// comes out the way the clip is meant to be watched: a phone recording whose stream carries a
// rotation is turned upright. The reads block; readAsync decodes on a worker thread and hands
// the picture back to the caller's thread. A picture needed as a request's input file is
// written as a PNG with a unique name to this user's private temporary folder, where the engine
// reads it; a failed write gives none.
//
// Each call opens the file afresh, so the blocking calls may run on any thread.

#include <QImage>
#include <QString>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora::VideoFrames {

// A negative time reads the last frame; 0 the first.
inline constexpr double lastFrame = -1.0;

// The picture showing at `seconds`: the last frame that starts at or before it, the first frame
// for a time before every frame, the last one for a negative time or a time past the end.
// Blocks: call it off the window's thread. None when the file cannot be opened or holds no
// picture that decodes. With `maxSide`, the picture is made at most that many pixels on its
// longer side (0: its own size).
std::optional<QImage> read(const QString& path, double seconds, int maxSide = 0);
// The same on a worker thread.
QCoro::Task<std::optional<QImage>> readAsync(QString path, double seconds);

// FFmpeg's libraries, loaded by the first read (about a tenth of a second, longer on a busy
// machine), are loaded on a worker of the work pool from now on, so that a first read made later
// does not wait for them. Returns at once; later calls do nothing. Window's thread.
void loadAhead();
// Loads them on the calling thread (LibAVOnDemand.cpp); what loadAhead runs.
void loadLibraries();

// The playing time in seconds (the file's, else its picture track's); none when the file
// cannot be opened or states no length. Blocks.
std::optional<double> duration(const QString& path);

// Writes the picture as a new "<prefix>XXXXXX.png" in this user's private temporary folder
// (PrivateTempDir); the path, or none when nothing could be written.
std::optional<QString> writeTemp(const QImage& image, const QString& prefix);

}  // namespace kelmora::VideoFrames

namespace kelmora::VideoFrames {

// Reads the pictures of one file in play order, keeping the file open: for a time a little
// after the last one read it decodes on from there, for any other time it seeks to the key
// frame before it first. The picture for a time follows read()'s rule exactly. A reader is used
// by one thread at a time (it may be made on another).
//
//     VideoFrames::Reader clip(path);
//     for (double t = 1.5; t < 3.0; t += 1 / 30.0) show(clip.at(t));
class Reader {
public:
    explicit Reader(const QString& path);
    ~Reader();
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;

    const QString& path() const { return m_path; }
    // False when the file cannot be opened or holds no picture track.
    bool isOpen() const;
    // The picture showing at `seconds` (at or after 0); null when no picture decodes.
    QImage at(double seconds);
    // The first picture starting at or after `seconds` (the last one when none does), as a
    // poster takes it; null when no picture decodes.
    QImage from(double seconds);

private:
    struct State;
    QString m_path;
    std::unique_ptr<State> d;
};

}  // namespace kelmora::VideoFrames
