#include "TimelineFrameGrab.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QTransform>
#include <QUuid>
#include <cmath>
#include <memory>

#include "app/canvas/PrivateTempDir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kelmora::TimelineFrameGrab {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecFreer {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameFreer {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketFreer {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleFreer {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};

QImage toImage(const AVFrame* frame) {
    std::unique_ptr<SwsContext, ScaleFreer> scale(sws_getContext(
        frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
        AV_PIX_FMT_RGB24, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) return {};
    QImage image(frame->width, frame->height, QImage::Format_RGB888);
    if (image.isNull()) return {};
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    int dstStride[4] = {int(image.bytesPerLine()), 0, 0, 0};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, dst, dstStride);
    return image;
}

// The rotation the stream's display matrix asks for, in whole quarter turns clockwise.
int quarterTurns(const AVStream* stream) {
    size_t size = 0;
    const uint8_t* matrix =
        av_stream_get_side_data(stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    // av_display_rotation_get is counter-clockwise.
    const double ccw = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (std::isnan(ccw)) return 0;
    const int turns = int(std::lround(-ccw / 90.0));
    return ((turns % 4) + 4) % 4;
}

}  // namespace

QImage frameAt(const QString& path, double seconds) {
    AVFormatContext* raw = nullptr;
    if (avformat_open_input(&raw, QFile::encodeName(path).constData(), nullptr, nullptr) < 0)
        return {};
    std::unique_ptr<AVFormatContext, FormatCloser> format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return {};
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (index < 0) return {};
    AVStream* stream = format->streams[index];
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!codec) return {};
    std::unique_ptr<AVCodecContext, CodecFreer> decoder(avcodec_alloc_context3(codec));
    if (!decoder || avcodec_parameters_to_context(decoder.get(), stream->codecpar) < 0 ||
        avcodec_open2(decoder.get(), codec, nullptr) < 0)
        return {};

    // Times go in steps of 1/600 s, like the rest of the timeline.
    const double wanted = std::max(0.0, std::round(seconds * 600.0) / 600.0);
    const AVRational tb = stream->time_base;
    const int64_t streamStart = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    const int64_t target = streamStart + int64_t(std::llround(wanted * tb.den / double(tb.num)));
    // Seek to the key frame at or before the time, then decode forward to the exact frame.
    if (av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0)
        av_seek_frame(format.get(), index, streamStart, AVSEEK_FLAG_BACKWARD);
    avcodec_flush_buffers(decoder.get());

    std::unique_ptr<AVPacket, PacketFreer> packet(av_packet_alloc());
    std::unique_ptr<AVFrame, FrameFreer> frame(av_frame_alloc());
    std::unique_ptr<AVFrame, FrameFreer> kept(av_frame_alloc());
    if (!packet || !frame || !kept) return {};
    bool haveKept = false;
    bool done = false;
    // Takes every decoded frame: keeps the latest one showing at or before the time, and the
    // first one at all when the time lies before every frame.
    auto take = [&]() {
        while (!done) {
            const int got = avcodec_receive_frame(decoder.get(), frame.get());
            if (got < 0) return;
            const int64_t pts = frame->best_effort_timestamp;
            const bool after = pts != AV_NOPTS_VALUE && pts > target;
            if (after && haveKept) {
                done = true;
            } else {
                av_frame_unref(kept.get());
                av_frame_move_ref(kept.get(), frame.get());
                haveKept = true;
                if (after) done = true;
            }
            av_frame_unref(frame.get());
        }
    };
    while (!done && av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder.get(), packet.get()) >= 0)
            take();
        av_packet_unref(packet.get());
    }
    if (!done) {
        avcodec_send_packet(decoder.get(), nullptr);
        take();
    }
    if (!haveKept) return {};
    QImage image = toImage(kept.get());
    if (image.isNull()) return {};
    const int turns = quarterTurns(stream);
    if (turns != 0) image = image.transformed(QTransform().rotate(90.0 * turns));
    return image;
}

std::optional<QString> extract(const QString& path, double seconds,
                               const std::optional<QString>& folder) {
    const QImage image = frameAt(path, seconds);
    if (image.isNull()) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG") || png.isEmpty())
        return std::nullopt;
    const std::optional<QString> dir = folder ? folder : PrivateTempDir::path();
    if (!dir) return std::nullopt;
    const QString name = QStringLiteral("tl_edit_") +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() +
                         QStringLiteral(".png");
    const QString target = QDir(*dir).filePath(name);
    QFile file(target);
    // A new file only: nothing already there (or planted there) is written through.
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)) return std::nullopt;
    file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    if (file.write(png) != png.size() || !file.flush()) {
        file.close();
        file.remove();
        return std::nullopt;
    }
    file.close();
    if (file.error() != QFileDevice::NoError) {
        file.remove();
        return std::nullopt;
    }
    return target;
}

}  // namespace kelmora::TimelineFrameGrab
