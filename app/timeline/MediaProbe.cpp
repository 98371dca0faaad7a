#include "MediaProbe.h"

#include <QTransform>
#include <algorithm>
#include <cmath>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kelmora {

namespace {

struct FormatGuard {
    AVFormatContext* ctx = nullptr;
    ~FormatGuard() {
        if (ctx) avformat_close_input(&ctx);
    }
};
struct CodecGuard {
    AVCodecContext* ctx = nullptr;
    ~CodecGuard() {
        if (ctx) avcodec_free_context(&ctx);
    }
};
struct FrameGuard {
    AVFrame* frame = av_frame_alloc();
    ~FrameGuard() { av_frame_free(&frame); }
};
struct PacketGuard {
    AVPacket* packet = av_packet_alloc();
    ~PacketGuard() { av_packet_free(&packet); }
};

// The clockwise rotation a player applies to stand the picture upright.
double rotationOf(const AVStream* stream) {
    const uint8_t* matrix = av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, nullptr);
    if (!matrix) return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    return std::isfinite(angle) ? -angle : 0;
}

QImage toImage(const AVFrame* frame, double rotation) {
    if (frame->width <= 0 || frame->height <= 0) return {};
    const bool sideways = std::lround(std::abs(rotation)) % 180 == 90;
    const double uprightW = sideways ? frame->height : frame->width;
    const double uprightH = sideways ? frame->width : frame->height;
    const double scale = std::min({1.0, MediaProbe::posterMaxW / uprightW,
                                   MediaProbe::posterMaxH / uprightH});
    int w = std::max(1, int(std::lround(frame->width * scale)));
    int h = std::max(1, int(std::lround(frame->height * scale)));
    SwsContext* sws = sws_getContext(frame->width, frame->height,
                                     static_cast<AVPixelFormat>(frame->format), w, h,
                                     AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!sws) return {};
    QImage image(w, h, QImage::Format_RGB32);
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(sws, frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    sws_freeContext(sws);
    if (std::lround(rotation) % 360 != 0) image = image.transformed(QTransform().rotate(rotation));
    return image;
}

QImage decodePoster(AVFormatContext* fmt, int streamIndex) {
    AVStream* stream = fmt->streams[streamIndex];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return {};
    CodecGuard codecCtx{avcodec_alloc_context3(codec)};
    if (!codecCtx.ctx || avcodec_parameters_to_context(codecCtx.ctx, stream->codecpar) < 0 ||
        avcodec_open2(codecCtx.ctx, codec, nullptr) < 0)
        return {};
    const AVRational tb = stream->time_base;
    const int64_t startPts = stream->start_time != AV_NOPTS_VALUE ? stream->start_time : 0;
    const int64_t target =
        startPts + av_rescale_q(int64_t(MediaProbe::posterAt * AV_TIME_BASE), AV_TIME_BASE_Q, tb);
    av_seek_frame(fmt, streamIndex, target, AVSEEK_FLAG_BACKWARD);

    FrameGuard frame;
    PacketGuard packet;
    QImage best;
    auto takeFrames = [&]() -> bool {  // true once the frame at or past the target is taken
        while (avcodec_receive_frame(codecCtx.ctx, frame.frame) == 0) {
            const int64_t pts = frame.frame->best_effort_timestamp;
            best = toImage(frame.frame, rotationOf(stream));
            av_frame_unref(frame.frame);
            if (pts == AV_NOPTS_VALUE || pts >= target) return true;
        }
        return false;
    };
    // A corrupt stream must not keep us reading forever.
    for (int packets = 0; packets < 2000 && av_read_frame(fmt, packet.packet) >= 0; ++packets) {
        const bool ours = packet.packet->stream_index == streamIndex;
        if (ours && avcodec_send_packet(codecCtx.ctx, packet.packet) < 0) {
            av_packet_unref(packet.packet);
            continue;
        }
        av_packet_unref(packet.packet);
        if (ours && takeFrames()) return best;
    }
    avcodec_send_packet(codecCtx.ctx, nullptr);
    takeFrames();
    return best;
}

}  // namespace

MediaInfo MediaProbe::read(const QString& path, bool withPoster) {
    MediaInfo info;
    FormatGuard fmt;
    const QByteArray name = path.toUtf8();
    if (avformat_open_input(&fmt.ctx, name.constData(), nullptr, nullptr) < 0) return info;
    if (avformat_find_stream_info(fmt.ctx, nullptr) < 0) return info;
    if (fmt.ctx->duration != AV_NOPTS_VALUE && fmt.ctx->duration > 0)
        info.duration = double(fmt.ctx->duration) / AV_TIME_BASE;
    const int video = av_find_best_stream(fmt.ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const int audio = av_find_best_stream(fmt.ctx, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    // Cover art attached to an audio file is no picture track.
    info.hasVideo = video >= 0 &&
                    !(fmt.ctx->streams[video]->disposition & AV_DISPOSITION_ATTACHED_PIC);
    info.hasAudio = audio >= 0;
    if (withPoster && info.hasVideo) info.poster = decodePoster(fmt.ctx, video);
    return info;
}

}  // namespace kelmora
