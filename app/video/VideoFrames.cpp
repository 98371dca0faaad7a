#include "VideoFrames.h"

#include <QBuffer>
#include <QFile>
#include <QFuture>
#include <QPromise>
#include <QThread>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <utility>

#include <qcoro/qcorofuture.h>

#include "app/canvas/PrivateTempDir.h"
#include "kit/WorkPool.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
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

void quietLogs() {
    // A file that is no clip is an ordinary answer here, not something for the terminal.
    static std::once_flag quiet;
    std::call_once(quiet, [] { av_log_set_level(AV_LOG_QUIET); });
}

Format open(const QString& path) {
    quietLogs();
    AVFormatContext* raw = nullptr;
    const QByteArray name = QFile::encodeName(path);
    if (avformat_open_input(&raw, name.constData(), nullptr, nullptr) < 0) return nullptr;
    Format format(raw);
    if (avformat_find_stream_info(format.get(), nullptr) < 0) return nullptr;
    return format;
}

// The frame as a picture, at most `maxSide` pixels on its longer side (0: its own size). A
// smaller picture is made in the same pass as the colour conversion, averaging the pixels it
// takes in, so a full-size copy is never made.
QImage toImage(const AVFrame* frame, int maxSide = 0) {
    if (frame->width <= 0 || frame->height <= 0) return {};
    QSize size(frame->width, frame->height);
    int method = SWS_BILINEAR;
    if (maxSide > 0 && std::max(size.width(), size.height()) > maxSide) {
        size = size.scaled(maxSide, maxSide, Qt::KeepAspectRatio).expandedTo(QSize(1, 1));
        method = SWS_AREA;
    }
    std::unique_ptr<SwsContext, ScaleCloser> scale(
        sws_getContext(frame->width, frame->height, AVPixelFormat(frame->format), size.width(),
                       size.height(), AV_PIX_FMT_RGB32, method, nullptr, nullptr, nullptr));
    if (!scale) return {};
    // swscale writes in aligned blocks, so it gets a padded buffer of its own to write into.
    uint8_t* planes[4] = {};
    int strides[4] = {};
    if (av_image_alloc(planes, strides, size.width(), size.height(), AV_PIX_FMT_RGB32, 64) < 0)
        return {};
    sws_scale(scale.get(), frame->data, frame->linesize, 0, frame->height, planes, strides);
    const QImage image =
        QImage(planes[0], size.width(), size.height(), strides[0], QImage::Format_RGB32).copy();
    av_freep(&planes[0]);
    return image;
}

// The rotation a player applies to the stream, in degrees clockwise (0, 90, 180 or 270).
int uprightTurn(const AVStream& stream) {
    size_t size = 0;
    const uint8_t* matrix = av_stream_get_side_data(&stream, AV_PKT_DATA_DISPLAYMATRIX, &size);
    if (!matrix || size < 9 * sizeof(int32_t)) return 0;
    const double angle = av_display_rotation_get(reinterpret_cast<const int32_t*>(matrix));
    if (!std::isfinite(angle)) return 0;
    // av_display_rotation_get gives the counter-clockwise angle that undoes the rotation.
    const int turn = int(std::lround(-angle / 90.0)) * 90;
    return ((turn % 360) + 360) % 360;
}

}  // namespace

std::optional<QImage> read(const QString& path, double seconds, int maxSide) {
    const Format format = open(path);
    if (!format) return std::nullopt;
    const AVCodec* decoder = nullptr;
    const int index = av_find_best_stream(format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (index < 0 || !decoder) return std::nullopt;
    AVStream* stream = format->streams[index];
    Codec codec(avcodec_alloc_context3(decoder));
    if (!codec || avcodec_parameters_to_context(codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(codec.get(), decoder, nullptr) < 0)
        return std::nullopt;

    const bool last = seconds < 0;
    const double base = av_q2d(stream->time_base);
    if (base <= 0) return std::nullopt;
    const int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // The last picture is the one showing at the end of all time.
    const int64_t target =
        last ? std::numeric_limits<int64_t>::max() : start + int64_t(std::llround(seconds / base));
    // Seek to the key frame at or before the time (for the last picture, near the end), then
    // decode forward to it.
    int64_t seekTo = last ? AV_NOPTS_VALUE : target;
    if (last && format->duration > 2 * AV_TIME_BASE)
        seekTo = start + int64_t((double(format->duration) / AV_TIME_BASE - 2.0) / base);
    if (seekTo != AV_NOPTS_VALUE && seekTo > start &&
        av_seek_frame(format.get(), index, seekTo, AVSEEK_FLAG_BACKWARD) >= 0)
        avcodec_flush_buffers(codec.get());

    Packet packet(av_packet_alloc());
    Frame frame(av_frame_alloc());
    if (!packet || !frame) return std::nullopt;
    QImage best;
    bool draining = false;
    while (true) {
        if (!draining) {
            if (av_read_frame(format.get(), packet.get()) < 0) {
                draining = true;
                avcodec_send_packet(codec.get(), nullptr);
            } else {
                const bool ours = packet->stream_index == index;
                if (ours) avcodec_send_packet(codec.get(), packet.get());
                av_packet_unref(packet.get());
                if (!ours) continue;
            }
        }
        bool past = false;
        while (true) {
            const int got = avcodec_receive_frame(codec.get(), frame.get());
            if (got == AVERROR(EAGAIN)) break;
            if (got < 0) {
                past = true;  // end of stream or a broken one: keep what we have
                break;
            }
            const int64_t pts = frame->best_effort_timestamp;
            if (pts != AV_NOPTS_VALUE && pts > target && !best.isNull()) {
                past = true;  // the picture before this one was showing at the time
            } else {
                if (QImage image = toImage(frame.get(), maxSide); !image.isNull())
                    best = std::move(image);
                if (pts != AV_NOPTS_VALUE && pts >= target) past = true;
            }
            av_frame_unref(frame.get());
            if (past) break;
        }
        if (past || draining) break;
    }
    if (best.isNull()) return std::nullopt;
    const int turn = uprightTurn(*stream);
    if (turn != 0) best = best.transformed(QTransform().rotate(turn));
    return best;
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

void loadAhead() {
    static bool started = false;
    if (std::exchange(started, true)) return;
    workPool().start([] {
        loadLibraries();
        quietLogs();
    });
}

std::optional<double> duration(const QString& path) {
    const Format format = open(path);
    if (!format) return std::nullopt;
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

namespace kelmora::VideoFrames {

namespace {
// Seconds of pictures a reader decodes on through rather than seeking.
constexpr double decodeOnLimit = 1.0;
}  // namespace

struct Reader::State {
    Format format;
    Codec codec;
    Packet packet{av_packet_alloc()};
    int index = -1;
    double base = 0;
    int64_t start = 0;
    int turn = 0;
    // The last picture decoded at or before the last time asked for, and the one decoded after
    // it (already out of the decoder, so it is kept for the next call).
    Frame current{av_frame_alloc()};
    Frame ahead{av_frame_alloc()};
    bool hasCurrent = false;
    bool hasAhead = false;
    bool drained = false;
    QImage image;  // `current` as a picture, once asked for

    void restart(int64_t target) {
        av_frame_unref(current.get());
        av_frame_unref(ahead.get());
        hasCurrent = hasAhead = drained = false;
        image = QImage();
        if (target <= start || av_seek_frame(format.get(), index, target, AVSEEK_FLAG_BACKWARD) < 0)
            av_seek_frame(format.get(), index, start, AVSEEK_FLAG_BACKWARD);
        avcodec_flush_buffers(codec.get());
    }

    // Whether reaching `target` from the current picture needs a seek: it lies before it, or so
    // far after it that decoding on through every picture between would take longer.
    bool needsSeek(int64_t target) const {
        if (!hasCurrent) return true;
        const int64_t at = current->best_effort_timestamp;
        return at == AV_NOPTS_VALUE || target < at || double(target - at) * base > decodeOnLimit;
    }

    // The next picture out of the decoder into `into`; false at the end of the stream.
    bool decodeNext(AVFrame* into) {
        while (true) {
            const int got = avcodec_receive_frame(codec.get(), into);
            if (got == 0) return true;
            if (got != AVERROR(EAGAIN) || drained) return false;
            if (av_read_frame(format.get(), packet.get()) < 0) {
                drained = true;
                avcodec_send_packet(codec.get(), nullptr);
                continue;
            }
            if (packet->stream_index == index) avcodec_send_packet(codec.get(), packet.get());
            av_packet_unref(packet.get());
        }
    }

    void take(AVFrame* from) {
        av_frame_unref(current.get());
        av_frame_move_ref(current.get(), from);
        hasCurrent = true;
        image = QImage();
    }

    QImage at(int64_t target) {
        if (hasCurrent && hasAhead && current->best_effort_timestamp != AV_NOPTS_VALUE &&
            current->best_effort_timestamp <= target && ahead->best_effort_timestamp > target)
            return picture();
        if (needsSeek(target)) restart(target);
        while (true) {
            if (hasAhead) {
                const int64_t pts = ahead->best_effort_timestamp;
                if (hasCurrent && pts != AV_NOPTS_VALUE && pts > target) break;
                take(ahead.get());
                hasAhead = false;
                if (pts != AV_NOPTS_VALUE && pts >= target) break;
                continue;
            }
            if (!decodeNext(ahead.get())) break;
            hasAhead = true;
        }
        return picture();
    }

    QImage from(int64_t target) {
        at(target);
        const int64_t pts = hasCurrent ? current->best_effort_timestamp : AV_NOPTS_VALUE;
        if (hasAhead && pts != AV_NOPTS_VALUE && pts < target) {
            take(ahead.get());
            hasAhead = false;
        }
        return picture();
    }

    QImage picture() {
        if (!hasCurrent) return {};
        if (image.isNull()) {
            image = toImage(current.get());
            if (turn != 0 && !image.isNull()) image = image.transformed(QTransform().rotate(turn));
        }
        return image;
    }
};

Reader::Reader(const QString& path) : m_path(path), d(std::make_unique<State>()) {
    d->format = open(path);
    if (!d->format) return;
    const AVCodec* decoder = nullptr;
    d->index = av_find_best_stream(d->format.get(), AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (d->index < 0 || !decoder) {
        d->format.reset();
        return;
    }
    AVStream* stream = d->format->streams[d->index];
    d->codec.reset(avcodec_alloc_context3(decoder));
    d->base = av_q2d(stream->time_base);
    if (!d->codec || !d->packet || !d->current || !d->ahead || d->base <= 0 ||
        avcodec_parameters_to_context(d->codec.get(), stream->codecpar) < 0 ||
        avcodec_open2(d->codec.get(), decoder, nullptr) < 0) {
        d->format.reset();
        return;
    }
    d->start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    d->turn = uprightTurn(*stream);
}

Reader::~Reader() = default;

bool Reader::isOpen() const {
    return d->format != nullptr;
}

QImage Reader::at(double seconds) {
    if (!isOpen()) return {};
    return d->at(d->start + int64_t(std::llround(std::max(seconds, 0.0) / d->base)));
}

QImage Reader::from(double seconds) {
    if (!isOpen()) return {};
    return d->from(d->start + int64_t(std::llround(std::max(seconds, 0.0) / d->base)));
}

}  // namespace kelmora::VideoFrames
