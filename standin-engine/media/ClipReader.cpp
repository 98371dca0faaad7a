#include "media/ClipReader.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavformat/avio.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
}

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "core/Ffmpeg.h"
#include "kit/OnDemandLibrary.h"

namespace standin {

namespace {

// libavformat and, through it, libavcodec and libavutil; the file name (its major version is
// the ABI of the headers above) comes from the build.
struct ClipLibrary {
    kelmora::OnDemandLibrary library{QByteArrayLiteral(KELMORA_LIBAVFORMAT)};
    decltype(&avformat_alloc_context) allocContext = nullptr;
    decltype(&avio_alloc_context) ioAlloc = nullptr;
    decltype(&avio_context_free) ioFree = nullptr;
    decltype(&av_malloc) memAlloc = nullptr;
    decltype(&av_free) memFree = nullptr;
    decltype(&av_freep) memFreep = nullptr;
    decltype(&avformat_open_input) openInput = nullptr;
    decltype(&avformat_find_stream_info) findStreamInfo = nullptr;
    decltype(&av_read_frame) readFrame = nullptr;
    decltype(&avformat_close_input) closeInput = nullptr;
    decltype(&av_packet_alloc) packetAlloc = nullptr;
    decltype(&av_packet_unref) packetUnref = nullptr;
    decltype(&av_packet_free) packetFree = nullptr;
    decltype(&av_dict_set) dictSet = nullptr;
    decltype(&av_dict_free) dictFree = nullptr;
    bool ready = false;

    ClipLibrary() {
        decltype(&av_log_set_level) logLevel = nullptr;
        ready = library.bind(allocContext, "avformat_alloc_context") &&
                library.bind(ioAlloc, "avio_alloc_context") &&
                library.bind(ioFree, "avio_context_free") && library.bind(memAlloc, "av_malloc") &&
                library.bind(memFree, "av_free") && library.bind(memFreep, "av_freep") &&
                library.bind(openInput, "avformat_open_input") &&
                library.bind(findStreamInfo, "avformat_find_stream_info") &&
                library.bind(readFrame, "av_read_frame") &&
                library.bind(closeInput, "avformat_close_input") &&
                library.bind(packetAlloc, "av_packet_alloc") &&
                library.bind(packetUnref, "av_packet_unref") &&
                library.bind(packetFree, "av_packet_free") &&
                library.bind(dictSet, "av_dict_set") && library.bind(dictFree, "av_dict_free") &&
                library.bind(logLevel, "av_log_set_level");
        // As quiet as the tools are run ("-v error").
        if (ready) logLevel(AV_LOG_ERROR);
    }

    static ClipLibrary& get() {
        static ClipLibrary loaded;
        return loaded;
    }
};

// The clip's open file, which the libraries read through the callbacks below, and the moment
// the read must end.
struct ClipFile {
    int fd = -1;
    std::chrono::steady_clock::time_point deadline;
    bool late = false;

    ~ClipFile() {
        if (fd >= 0) ::close(fd);
    }
    bool pastDeadline() {
        if (!late && std::chrono::steady_clock::now() >= deadline) late = true;
        return late;
    }
};

int readClipFile(void* opaque, uint8_t* buffer, int size) {
    auto* file = static_cast<ClipFile*>(opaque);
    if (file->pastDeadline()) return AVERROR_EXIT;
    for (;;) {
        const ssize_t n = ::read(file->fd, buffer, size_t(size));
        if (n > 0) return int(n);
        if (n == 0) return AVERROR_EOF;
        if (errno != EINTR) return AVERROR(errno);
    }
}

int64_t seekClipFile(void* opaque, int64_t offset, int whence) {
    auto* file = static_cast<ClipFile*>(opaque);
    if ((whence & AVSEEK_SIZE) != 0) {
        struct stat st {};
        return ::fstat(file->fd, &st) == 0 ? int64_t(st.st_size) : AVERROR(errno);
    }
    const off_t at = ::lseek(file->fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

// The libraries ask this between steps of their work: past the deadline, they stop.
int clipReadInterrupted(void* opaque) {
    return static_cast<ClipFile*>(opaque)->pastDeadline() ? 1 : 0;
}

// Every other file a format would open (a playlist's segments, a list's files, a reference to
// media elsewhere) is refused.
int refuseOtherFiles(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) {
    return AVERROR(EPERM);
}

// A length as ffprobe prints it: in seconds to the microsecond ("%f"), read back.
double printedSeconds(double seconds) {
    return QString::number(seconds, 'f', 6).toDouble();
}

}  // namespace

bool ClipReader::available() {
    return ClipLibrary::get().ready;
}

std::optional<ClipContents> ClipReader::read(const QString& path, std::chrono::milliseconds limit,
                                             Failure* failure) {
    Failure failed = Failure::notAClip;
    const auto reply = [&failed, failure](std::optional<ClipContents> contents) {
        if (failure) *failure = failed;
        return contents;
    };
    ClipLibrary& lib = ClipLibrary::get();
    if (!lib.ready) return reply(std::nullopt);

    ClipFile file;
    file.deadline = std::chrono::steady_clock::now() + limit;
    // Opened without waiting: a FIFO opened for reading would wait for a writer. What opens is
    // read only when it is a regular file; a file swapped for a FIFO after the caller looked
    // is still refused here.
    file.fd =
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (file.fd < 0) return reply(std::nullopt);
    struct stat st {};
    if (::fstat(file.fd, &st) != 0 || !S_ISREG(st.st_mode)) return reply(std::nullopt);

    constexpr int kBufferBytes = 64 * 1024;
    auto* buffer = static_cast<unsigned char*>(lib.memAlloc(kBufferBytes));
    if (!buffer) return reply(std::nullopt);
    AVIOContext* io =
        lib.ioAlloc(buffer, kBufferBytes, 0, &file, readClipFile, nullptr, seekClipFile);
    if (!io) {
        lib.memFree(buffer);
        return reply(std::nullopt);
    }
    struct IoCloser {
        ClipLibrary& lib;
        AVIOContext*& io;
        ~IoCloser() {
            lib.memFreep(&io->buffer);  // the libraries may have swapped the buffer given
            lib.ioFree(&io);
        }
    } ioCloser{lib, io};

    AVFormatContext* format = lib.allocContext();
    if (!format) return reply(std::nullopt);
    format->pb = io;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->interrupt_callback.callback = clipReadInterrupted;
    format->interrupt_callback.opaque = &file;
    format->io_open = refuseOtherFiles;
    AVDictionary* options = nullptr;
    lib.dictSet(&options, "format_whitelist", Ffmpeg::formats(MediaKind::clip).toUtf8().constData(),
                0);
    lib.dictSet(&options, "protocol_whitelist", "file", 0);
    // The name only hints at the format; nothing is opened by it.
    const int opened = lib.openInput(&format, path.toUtf8().constData(), nullptr, &options);
    lib.dictFree(&options);
    if (file.late) failed = Failure::tooSlow;
    if (opened < 0) return reply(std::nullopt);  // the context went with the failure
    struct Closer {
        ClipLibrary& lib;
        AVFormatContext*& format;
        ~Closer() { lib.closeInput(&format); }
    } closer{lib, format};
    const int found = lib.findStreamInfo(format, nullptr);
    if (file.late) failed = Failure::tooSlow;
    if (found < 0 || file.late) return reply(std::nullopt);

    ClipContents out;
    int video = -1;
    for (unsigned i = 0; i < format->nb_streams; ++i) {
        const AVStream* stream = format->streams[i];
        const AVCodecParameters* par = stream->codecpar;
        if (par->codec_type == AVMEDIA_TYPE_VIDEO && video < 0) {
            video = int(i);
            out.info.width = par->width;
            out.info.height = par->height;
            out.timeBaseNum = stream->time_base.num;
            out.timeBaseDen = stream->time_base.den;
        } else if (par->codec_type == AVMEDIA_TYPE_AUDIO) {
            if (!out.soundSeconds && stream->duration != AV_NOPTS_VALUE && stream->duration != 0)
                out.soundSeconds =
                    printedSeconds(double(stream->duration) * av_q2d(stream->time_base));
            out.info.hasAudio = true;
        }
    }
    if (video < 0 || out.info.width <= 0 || out.info.height <= 0) return reply(std::nullopt);
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        out.info.duration = printedSeconds(double(format->duration) / AV_TIME_BASE);
    if (format->start_time != AV_NOPTS_VALUE) out.startUs = format->start_time;

    AVPacket* packet = lib.packetAlloc();
    if (!packet) return reply(std::nullopt);
    while (lib.readFrame(format, packet) >= 0) {
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
            out.pictures.append(
                {packet->pts, packet->duration != AV_NOPTS_VALUE ? packet->duration : 0});
        lib.packetUnref(packet);
    }
    lib.packetFree(&packet);
    // A read the limit cut short has not seen the whole clip.
    if (file.late) {
        failed = Failure::tooSlow;
        return reply(std::nullopt);
    }
    return reply(out);
}

}  // namespace standin
