#include "media/ClipReader.h"

extern "C" {
#include <libavcodec/packet.h>
#include <libavformat/avformat.h>
#include <libavutil/dict.h>
#include <libavutil/log.h>
}

#include "kit/OnDemandLibrary.h"

namespace standin {

namespace {

// libavformat and, through it, libavcodec and libavutil; the file name (its major version is
// the ABI of the headers above) comes from the build.
struct ClipLibrary {
    kelmora::OnDemandLibrary library{QByteArrayLiteral(KELMORA_LIBAVFORMAT)};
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
        ready = library.bind(openInput, "avformat_open_input") &&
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

// A length as ffprobe prints it: in seconds to the microsecond ("%f"), read back.
double printedSeconds(double seconds) {
    return QString::number(seconds, 'f', 6).toDouble();
}

}  // namespace

bool ClipReader::available() {
    return ClipLibrary::get().ready;
}

std::optional<ClipContents> ClipReader::read(const QString& path) {
    ClipLibrary& lib = ClipLibrary::get();
    if (!lib.ready) return std::nullopt;
    AVFormatContext* format = nullptr;
    // As ffprobe opens a file: every program of a transport stream is looked for.
    AVDictionary* options = nullptr;
    lib.dictSet(&options, "scan_all_pmts", "1", 0);
    const int opened = lib.openInput(&format, path.toUtf8().constData(), nullptr, &options);
    lib.dictFree(&options);
    if (opened < 0) return std::nullopt;
    struct Closer {
        ClipLibrary& lib;
        AVFormatContext*& format;
        ~Closer() { lib.closeInput(&format); }
    } closer{lib, format};
    if (lib.findStreamInfo(format, nullptr) < 0) return std::nullopt;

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
    if (video < 0 || out.info.width <= 0 || out.info.height <= 0) return std::nullopt;
    if (format->duration != AV_NOPTS_VALUE && format->duration > 0)
        out.info.duration = printedSeconds(double(format->duration) / AV_TIME_BASE);
    if (format->start_time != AV_NOPTS_VALUE) out.startUs = format->start_time;

    AVPacket* packet = lib.packetAlloc();
    if (!packet) return std::nullopt;
    while (lib.readFrame(format, packet) >= 0) {
        if (packet->stream_index == video && packet->pts != AV_NOPTS_VALUE)
            out.pictures.append(
                {packet->pts, packet->duration != AV_NOPTS_VALUE ? packet->duration : 0});
        lib.packetUnref(packet);
    }
    lib.packetFree(&packet);
    return out;
}

}  // namespace standin
