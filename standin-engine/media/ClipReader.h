#pragma once
// A video clip's streams and picture packets, read in the engine's own process with FFmpeg's
// libraries (libavformat, loaded the first time a clip is read, not at start-up). Nothing is
// decoded beyond what the format needs to describe its streams. It reads what ffprobe would
// print for the same file, with the same values, without starting ffprobe for every clip: on
// this system each start of an ffmpeg tool loads some two hundred libraries, a third of a
// core-second before it reads a byte.
//
// A clip is read as ffmpeg is let read it (MediaKind::clip in core/Ffmpeg.h) and no further:
// the file itself is opened here, and only when it is a regular file (a FIFO would hold the
// read for ever), and the libraries read that open file alone, as one of the clip containers;
// they are given no way to open another file, so a playlist or a list of files, whatever its
// name, is no clip. A read stops at its time limit.
//
//     if (ClipReader::available())
//         if (auto clip = ClipReader::read(path, 30s)) use(clip->info, clip->pictures);

#include <QList>
#include <QPair>
#include <QString>
#include <chrono>
#include <optional>

#include "media/MediaRoutes.h"

namespace standin {

struct ClipContents {
    media::MediaInfo info;  // as media::probe reads it
    // The first video stream's clock (a time base of num/den seconds).
    qint64 timeBaseNum = 0;
    qint64 timeBaseDen = 0;
    qint64 startUs = 0;  // the file's start time
    // The first video stream's packets in file order: time stamp and length, both on its clock
    // (a length of 0 where the file gives none; packets without a time stamp left out).
    QList<QPair<qint64, qint64>> pictures;
    std::optional<double> soundSeconds;  // the first sound stream's length, where the file says
};

class ClipReader {
public:
    enum class Failure {
        notAClip,  // not a regular file, not a clip container, or no picture in it
        tooSlow,   // the time limit ended the read
    };

    // Whether FFmpeg's libraries could be loaded (loads them on the first call).
    static bool available();
    // None when the file is not a video clip the libraries can read, the read took longer than
    // `limit`, or the libraries are missing; `failure` then says which of the first two.
    static std::optional<ClipContents> read(const QString& path, std::chrono::milliseconds limit,
                                            Failure* failure = nullptr);
};

}  // namespace standin
