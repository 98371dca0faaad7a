/*
 * read opens the file with libavformat and fills the duration and track flags from its stream
 * info. Only for a real picture track, and only when asked, does it decode a poster, through a
 * separate VideoFrames::Reader. A file that cannot be opened, or whose stream info cannot be read,
 * yields the default MediaInfo: NaN duration, no tracks, no poster.
 */
#include "MediaProbe.h"

#include <algorithm>
#include <cmath>

#include "app/video/VideoFrames.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace kelmora {

namespace {

// Closes the context on every return from read, the early ones included.
struct FormatGuard {
    AVFormatContext* ctx = nullptr;
    ~FormatGuard() {
        if (ctx) avformat_close_input(&ctx);
    }
};

// The poster: the frame at posterAt, upright, scaled down to fit posterMaxW × posterMaxH
// (aspect kept, never enlarged).
QImage readPoster(const QString& path) {
    const QImage frame = VideoFrames::Reader(path).from(MediaProbe::posterAt);
    if (frame.isNull()) return {};
    // A 1920 × 1080 frame gives min(1, 0.125, 0.1296) = 0.125, so it is scaled to 240 × 135.
    const double scale = std::min({1.0, MediaProbe::posterMaxW / double(frame.width()),
                                   MediaProbe::posterMaxH / double(frame.height())});
    if (scale >= 1.0) return frame;
    // At least 1 px on each side, so a very thin frame never scales to nothing.
    const QSize size(std::max(1, int(std::lround(frame.width() * scale))),
                     std::max(1, int(std::lround(frame.height() * scale))));
    return frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

}  // namespace

MediaInfo MediaProbe::read(const QString& path, bool withPoster) {
    MediaInfo info;
    FormatGuard fmt;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&fmt.ctx, name.constData(), nullptr, nullptr) < 0) return info;
    if (avformat_find_stream_info(fmt.ctx, nullptr) < 0) return info;
    // The container's duration is in AV_TIME_BASE units (microseconds); when unknown or not
    // positive, it stays NaN.
    if (fmt.ctx->duration != AV_NOPTS_VALUE && fmt.ctx->duration > 0)
        info.duration = double(fmt.ctx->duration) / AV_TIME_BASE;
    const int video = av_find_best_stream(fmt.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(fmt.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Cover art attached to an audio file is no picture track.
    info.hasVideo =
        video >= 0 && !(fmt.ctx->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC);
    info.hasAudio = audio >= 0;
    if (withPoster && info.hasVideo) info.poster = readPoster(path);
    return info;
}

}  // namespace kelmora
