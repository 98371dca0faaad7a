#include "VideoFrames.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <memory>

#include <qcoro/qcorofuture.h>

#include "app/canvas/PrivateTempDir.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

namespace kelmora::VideoFrames {

namespace {

struct FormatCloser {
    void operator()(AVFormatContext* c) const { avformat_close_input(&c); }
};
struct CodecCloser {
    void operator()(AVCodecContext* c) const { avcodec_free_context(&c); }
};
struct FrameCloser {
    void operator()(AVFrame* f) const { av_frame_free(&f); }
};
struct PacketCloser {
    void operator()(AVPacket* p) const { av_packet_free(&p); }
};
struct ScaleCloser {
    void operator()(SwsContext* s) const { sws_freeContext(s); }
};
using Format = std::unique_ptr<AVFormatContext, FormatCloser>;
using Codec = std::unique_ptr<AVCodecContext, CodecCloser>;
using Frame = std::unique_ptr<AVFrame, FrameCloser>;
using Packet = std::unique_ptr<AVPacket, PacketCloser>;

Format open(const QString& path) {
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0) return nullptr;
    Format format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
    return format;
}

QImage toImage(const AVFrame* frame) {
    std::unique_ptr<SwsContext, ScaleCloser> scale(sws_getContext(
        frame->width, frame->height, AVPixelFormat(frame->format), frame->width, frame->height,
        AV_PIX_FMT_RGB32, SWS_BILINEAR, nullptr, nullptr, nullptr));
    if (!scale) return {};
    // swscale writes in aligned blocks, so it gets a padded buffer of its own to write into.
    uint8_t* planes[4] = {};
    int strides[4] = {};
    if (av_image_alloc(planes, strides, frame->width, frame->height, AV_PIX_FMT_RGB32, 64) < 0)
        return {};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    const QImage image = QImage(planes[0], frame->width, frame->height, strides[0],
                                QImage::Format_RGB32)
                             .copy();
    av_freep(&planes[0]);
    return image;
}

}  // namespace

std::optional<QImage> read(const QString& path, double seconds) {
    Format format = open(path);
    if (!format) return std::nullopt;
    const int stream = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    if (stream < 0) return std::nullopt;
    AVStream* video = format->streams[stream];
    const AVCodec* decoder = avcodec_find_decoder(video->codecpar->codec_id);
    if (!decoder) return std::nullopt;
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), video->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;

    const bool last = seconds < 0;
    const double base = av_q2d(video->time_base);
    int64_t target = 0;
    if (!last && seconds > 0 && base > 0) {
        target = int64_t(seconds / base);
        av_seek_frame(format.get(), stream, target, AVSEEK_FLAG_BACKWARD);
    } else if (last && format->duration > 2 * AV_TIME_BASE && base > 0) {
        // Near the end, then decode to the last picture.
        const double end = double(format->duration) / AV_TIME_BASE - 2.0;
        av_seek_frame(format.get(), stream, int64_t(end / base), AVSEEK_FLAG_BACKWARD);
    }

    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    std::optional<QImage> kept;
    auto take = [&]() -> bool {
        // True when the wanted picture has been found.
        while (avcodec_receive_frame(codec.get(), frame.get()) == 0) {
            const int64_t pts = frame->best_effort_timestamp;
            kept = toImage(frame.get());
            if (!last && (pts == AV_NOPTS_VALUE || pts >= target)) return true;
        }
        return false;
    };
    while (av_read_frame(format.get(), packet.get()) >= 0) {
        if (packet->stream_index == stream) {
            avcodec_send_packet(codec.get(), packet.get());
            if (take()) return kept;
        }
        av_packet_unref(packet.get());
    }
    avcodec_send_packet(codec.get(), nullptr);
    take();
    if (kept && kept->isNull()) return std::nullopt;
    return kept;
}

QCoro::Task<std::optional<QImage>> readAsync(QString path, double seconds) {
    // A thread of its own. The result comes back through a future, which is complete however
    // soon the thread ends (a signal could be over before anyone waits for it).
    auto promise = std::make_shared<QPromise<std::optional<QImage>>>();
    QFuture<std::optional<QImage>> future = promise->future();
    promise->start();
    QThread* thread = QThread::create([promise, path, seconds] {
        promise->addResult(read(path, seconds));
        promise->finish();
    });
    QObject::connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    thread->start();
    co_return co_await future;
}

std::optional<double> duration(const QString& path) {
    Format format = open(path);
    if (!format || format->duration <= 0) return std::nullopt;
    return double(format->duration) / AV_TIME_BASE;
}

std::optional<QString> writeTemp(const QImage& image, const QString& prefix) {
    if (image.isNull()) return std::nullopt;
    const std::optional<QString> folder = PrivateTempDir::path();
    if (!folder) return std::nullopt;
    QByteArray png;
    QBuffer buffer(&png);
    if (!buffer.open(QIODevice::WriteOnly) || !image.save(&buffer, "PNG")) return std::nullopt;
    return PrivateTempDir::writeNew(*folder, prefix + QStringLiteral("XXXXXX.png"), png);
}

}  // namespace kelmora::VideoFrames
