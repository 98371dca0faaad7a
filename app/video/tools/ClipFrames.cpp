/*
 * Answers two questions about a clip with libav: how long it plays and what picture shows at a
 * given time. Each call opens the file through open(), whose result owns the demuxer through a
 * closer, so every early return frees what was made so far. frameAt() seeks back to a key frame,
 * decodes forward keeping the last frame not past the target, turns it into an RGB32 QImage with
 * toImage(), and then rotates it by the stream's display matrix.
 */
#include "app/video/tools/ClipFrames.h"

#include <QTransform>
#include <cmath>
#include <memory>
#include <mutex>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libswscale/swscale.h>
}

namespace kelmora::ClipFrames {

namespace {

// Each closer takes its pointer by value, because the libav free functions want a pointer to the
// pointer and null it; they null the local copy, not the unique_ptr's own.
struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFree {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFree {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFree {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameFree>;
using Packet = std::unique_ptr<AVPacket, PacketFree>;

Format open(const QString& path) {
    // A file that is no clip is an ordinary answer here, not something for the terminal.
    static std::once_flag quiet;
    // The log level is global to libav, so it is set once per process, before the first open;
    // later calls skip the lambda.
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
    AVFormatContext* raw = nullptr;
    const QByteArray local = path.toLocal8Bit();
    // Nothing is wrapped until the open succeeds, so a failed open returns an empty Format.
    if (avformat_open_input(&raw, local.constData(), nullptr, nullptr) < 0) return {};
    Format format(raw);
    // The stream info supplies the codec parameters and durations read later; from here the
    // Format's closer cleans up on failure.
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
    return format;
}

QImage toImage(const AVFrame& frame) {
    const int w = frame.width, h = frame.height;
    // A frame with no size gives a null image rather than a scaler for zero pixels.
    if (w <= 0 || h <= 0) return {};
    // The size is the same in and out: the scaler only converts the decoder's pixel format to Qt's
    // 32-bit RGB.
    std::unique_ptr<SwsContext, ScaleFree> scale(
        sws_getContext(w, h, AVPixelFormat(frame.format), w, h, AV_PIX_FMT_RGB32, SWS_BILINEAR,
                       nullptr, nullptr, nullptr));
    if (!scale) return {};
    QImage image(w, h, QImage::Format_RGB32);
    if (image.isNull()) return {};
    // RGB32 is packed, so only the first plane is used, and QImage's own row stride is passed
    // because its rows may be padded.
    uint8_t* planes[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int strides[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scale.get(), frame.data, frame.linesize, 0, h, planes, strides);
    return image;
}

// The rotation a player applies to the stream, in degrees clockwise (0, 90, 180 or 270).
int uprightTurn(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* matrix =
        av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    // The display matrix is 3x3 32-bit values; a shorter block counts as no rotation.
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(angle)) return 0;
    // av_display_rotation_get gives the counter-clockwise angle that undoes the rotation.
    const int turn = int(std::lround(-angle / 90.0)) * 90;
    // C++ % keeps the sign, so adding 360 before the second % maps -90 to 270 and 360 to 0.
    return ((turn % 360) + 360) % 360;
}

}  // namespace

std::optional<double> duration(const QString& path) {
    const Format format = open(path);
    if (!format) return std::nullopt;
    // The container's length, in AV_TIME_BASE units, comes first; the video stream's length is
    // used only when the container states none.
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        return double(format->duration) / AV_TIME_BASE;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        if (stream->duration != AV_NOPTS_VALUE && stream->duration > 0)
            return double(stream->duration) * av_q2d(stream->time_base);
    }
    return std::nullopt;
}

QImage frameAt(const QString& path, double seconds) {
    const Format format = open(path);
    if (!format) return {};
    const AVCodec* decoder = nullptr;
    const int index =
        av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return {};
    AVStream* stream = format->streams[index];
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0) return {};
    if (avcodec_open2(codec.get(), decoder, nullptr) < 0) return {};

    const double base = av_q2d(stream->time_base);
    // Seconds count from the stream's first time: a start of 1000, a base of 1/1000 and 2.5 s give
    // a target of 3500; negative seconds clamp to the start.
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t target = start + int64_t(std::llround(std::max(0.0, seconds) / base));
    // Seek to the key frame at or before the time, then decode forward to it.
    if (av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(codec.get());

    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!packet || !frame) return {};
    QImage best;
    bool draining = false;
    while (true) {
        if (!draining) {
            const int read = av_read_frame(format.get(), packet.get());
            if (read < 0) {
                draining = true;
                // At the end of the file a null packet starts draining, so the frames the decoder
                // still holds come out.
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == index;
                if (ours) avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
                // A packet of another stream gave the decoder nothing new, so there is nothing to
                // receive.
                if (!ours) continue;
            }
        }
        bool past = false;
        while (true) {
            const int got = avcodec_receive_frame(codec.get(), frame.get());
            // EAGAIN means the decoder wants more input, so reading goes on.
            if (got == AVERROR(EAGAIN)) break;
            if (got < 0) {
                past = true;  // end of stream or a broken one: keep what we have
                break;
            }
            const int64_t pts = frame->best_effort_timestamp;
            // A frame beyond the target is dropped once an earlier one is kept; with nothing kept
            // yet (the time lies before every frame) it is taken, giving the first frame.
            if (pts != AV_NOPTS_VALUE && pts > target && !best.isNull()) {
                past = true;
            } else {
                best = toImage(*frame);
                // A frame at or after the target ends the search once it is kept.
                if (pts != AV_NOPTS_VALUE && pts >= target) past = true;
            }
            av_frame_unref(frame.get());
            if (past) break;
        }
        // One receive loop while draining empties the decoder, so there is nothing more to read.
        if (past || draining) break;
    }
    if (best.isNull()) return {};
    const int turn = uprightTurn(*stream);
    // With y pointing down, a positive QTransform rotation turns clockwise, which matches
    // uprightTurn's angle.
    if (turn != 0) best = best.transformed(QTransform().rotate(turn));
    return best;
}

}  // namespace kelmora::ClipFrames
