#pragma once
// What the timeline needs to know of a media file, read with libav: its duration, whether it has
// a picture and a sound track, and one poster frame (0.05 s in, upright, within 240 × 140). It
// blocks while it reads, so the editor calls it off the window's thread; it touches no Qt object
// but the QImage it returns.
//
//     const MediaInfo info = MediaProbe::read(path, true);
//     if (info.hasVideo) poster = info.poster;

#include <QImage>
#include <QString>
#include <limits>

namespace kelmora {

struct MediaInfo {
    // Seconds; NaN when the file could not be read.
    double duration = std::numeric_limits<double>::quiet_NaN();
    bool hasVideo = false;
    bool hasAudio = false;
    // Null when no frame could be decoded or none was asked for.
    QImage poster;
};

class MediaProbe {
public:
    static constexpr int posterMaxW = 240;
    static constexpr int posterMaxH = 140;
    static constexpr double posterAt = 0.05;

    static MediaInfo read(const QString& path, bool withPoster);
};

}  // namespace kelmora
