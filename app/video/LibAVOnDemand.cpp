// FFmpeg's libraries (libavformat, libavcodec, libavutil, libswscale) loaded the first time a
// video is read, instead of at every start of the studio: linked, they and the codecs they bring
// (several dozen libraries) are loaded and relocated before the window can show.
//
// The studio's video code (VideoFrames, ClipFrames, MediaProbe, TimelineFrameGrab) calls libav
// as usual, through its own headers. The functions it calls are defined here: each one loads its
// library on its first call (kit/OnDemandLibrary), looks up the real function once and hands the
// call on. A new libav function used anywhere in the studio fails to link until it is added
// here. The definitions are hidden, so nothing outside the program (a library that links libav
// itself) ever binds to them.
//
// When a library cannot be loaded, its functions answer as libav does for a failure: opening a
// file fails with AVERROR(ENOSYS) (so every read reports the file as unreadable), allocations
// give null, and freeing does nothing.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/log.h>
#include <libavutil/mem.h>
#include <libswscale/swscale.h>
}

#include <cerrno>

#include "kit/OnDemandLibrary.h"

namespace {

using kelmora::OnDemandLibrary;

// The libraries a libav dependency of the studio brings in; their file names (the major
// version is the ABI) come from the build.
OnDemandLibrary& avformat() {
    static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBAVFORMAT));
    return library;
}
OnDemandLibrary& avcodec() {
    static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBAVCODEC));
    return library;
}
OnDemandLibrary& avutil() {
    static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBAVUTIL));
    return library;
}
OnDemandLibrary& swscale() {
    static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBSWSCALE));
    return library;
}

constexpr int unavailable = AVERROR(ENOSYS);

}  // namespace

// The real function of this name from `library`, looked up on the first call (thread-safe).
#define KELMORA_REAL(library, name) \
    static decltype(&name) const real = library().function<decltype(name)>(#name)

#define KELMORA_HIDDEN __attribute__((visibility("hidden")))

extern "C" {

// libavformat

KELMORA_HIDDEN int avformat_open_input(AVFormatContext** context, const char* url,
                                       const AVInputFormat* format, AVDictionary** options) {
    KELMORA_REAL(avformat, avformat_open_input);
    return real ? real(context, url, format, options) : unavailable;
}

KELMORA_HIDDEN int avformat_find_stream_info(AVFormatContext* context, AVDictionary** options) {
    KELMORA_REAL(avformat, avformat_find_stream_info);
    return real ? real(context, options) : unavailable;
}

KELMORA_HIDDEN void avformat_close_input(AVFormatContext** context) {
    KELMORA_REAL(avformat, avformat_close_input);
    if (real) real(context);
}

KELMORA_HIDDEN int av_find_best_stream(AVFormatContext* context, enum AVMediaType type, int wanted,
                                       int related, const AVCodec** decoder, int flags) {
    KELMORA_REAL(avformat, av_find_best_stream);
    return real ? real(context, type, wanted, related, decoder, flags) : unavailable;
}

KELMORA_HIDDEN int av_read_frame(AVFormatContext* context, AVPacket* packet) {
    KELMORA_REAL(avformat, av_read_frame);
    return real ? real(context, packet) : unavailable;
}

KELMORA_HIDDEN int av_seek_frame(AVFormatContext* context, int stream, int64_t timestamp,
                                 int flags) {
    KELMORA_REAL(avformat, av_seek_frame);
    return real ? real(context, stream, timestamp, flags) : unavailable;
}

KELMORA_HIDDEN uint8_t* av_stream_get_side_data(const AVStream* stream,
                                                enum AVPacketSideDataType type, size_t* size) {
    KELMORA_REAL(avformat, av_stream_get_side_data);
    return real ? real(stream, type, size) : nullptr;
}

// libavcodec

KELMORA_HIDDEN const AVCodec* avcodec_find_decoder(enum AVCodecID id) {
    KELMORA_REAL(avcodec, avcodec_find_decoder);
    return real ? real(id) : nullptr;
}

KELMORA_HIDDEN AVCodecContext* avcodec_alloc_context3(const AVCodec* codec) {
    KELMORA_REAL(avcodec, avcodec_alloc_context3);
    return real ? real(codec) : nullptr;
}

KELMORA_HIDDEN int avcodec_parameters_to_context(AVCodecContext* codec,
                                                 const AVCodecParameters* parameters) {
    KELMORA_REAL(avcodec, avcodec_parameters_to_context);
    return real ? real(codec, parameters) : unavailable;
}

KELMORA_HIDDEN int avcodec_open2(AVCodecContext* context, const AVCodec* codec,
                                 AVDictionary** options) {
    KELMORA_REAL(avcodec, avcodec_open2);
    return real ? real(context, codec, options) : unavailable;
}

KELMORA_HIDDEN void avcodec_free_context(AVCodecContext** context) {
    KELMORA_REAL(avcodec, avcodec_free_context);
    if (real) real(context);
}

KELMORA_HIDDEN int avcodec_send_packet(AVCodecContext* context, const AVPacket* packet) {
    KELMORA_REAL(avcodec, avcodec_send_packet);
    return real ? real(context, packet) : unavailable;
}

KELMORA_HIDDEN int avcodec_receive_frame(AVCodecContext* context, AVFrame* frame) {
    KELMORA_REAL(avcodec, avcodec_receive_frame);
    return real ? real(context, frame) : unavailable;
}

KELMORA_HIDDEN void avcodec_flush_buffers(AVCodecContext* context) {
    KELMORA_REAL(avcodec, avcodec_flush_buffers);
    if (real) real(context);
}

KELMORA_HIDDEN AVPacket* av_packet_alloc(void) {
    KELMORA_REAL(avcodec, av_packet_alloc);
    return real ? real() : nullptr;
}

KELMORA_HIDDEN void av_packet_free(AVPacket** packet) {
    KELMORA_REAL(avcodec, av_packet_free);
    if (real) real(packet);
}

KELMORA_HIDDEN void av_packet_unref(AVPacket* packet) {
    KELMORA_REAL(avcodec, av_packet_unref);
    if (real) real(packet);
}

// libavutil

KELMORA_HIDDEN AVFrame* av_frame_alloc(void) {
    KELMORA_REAL(avutil, av_frame_alloc);
    return real ? real() : nullptr;
}

KELMORA_HIDDEN void av_frame_free(AVFrame** frame) {
    KELMORA_REAL(avutil, av_frame_free);
    if (real) real(frame);
}

KELMORA_HIDDEN void av_frame_unref(AVFrame* frame) {
    KELMORA_REAL(avutil, av_frame_unref);
    if (real) real(frame);
}

KELMORA_HIDDEN void av_frame_move_ref(AVFrame* destination, AVFrame* source) {
    KELMORA_REAL(avutil, av_frame_move_ref);
    if (real) real(destination, source);
}

KELMORA_HIDDEN double av_display_rotation_get(const int32_t matrix[9]) {
    KELMORA_REAL(avutil, av_display_rotation_get);
    return real ? real(matrix) : 0.0;
}

KELMORA_HIDDEN int64_t av_rescale_q(int64_t value, AVRational from, AVRational to) {
    KELMORA_REAL(avutil, av_rescale_q);
    return real ? real(value, from, to) : 0;
}

KELMORA_HIDDEN int av_image_alloc(uint8_t* pointers[4], int linesizes[4], int width, int height,
                                  enum AVPixelFormat format, int align) {
    KELMORA_REAL(avutil, av_image_alloc);
    return real ? real(pointers, linesizes, width, height, format, align) : unavailable;
}

KELMORA_HIDDEN void av_freep(void* pointer) {
    KELMORA_REAL(avutil, av_freep);
    if (real) real(pointer);
}

KELMORA_HIDDEN void av_log_set_level(int level) {
    KELMORA_REAL(avutil, av_log_set_level);
    if (real) real(level);
}

// libswscale

KELMORA_HIDDEN SwsContext* sws_getContext(int sourceWidth, int sourceHeight,
                                          enum AVPixelFormat sourceFormat, int width, int height,
                                          enum AVPixelFormat format, int flags,
                                          SwsFilter* sourceFilter, SwsFilter* filter,
                                          const double* parameters) {
    KELMORA_REAL(swscale, sws_getContext);
    return real ? real(sourceWidth, sourceHeight, sourceFormat, width, height, format, flags,
                       sourceFilter, filter, parameters)
                : nullptr;
}

KELMORA_HIDDEN int sws_scale(SwsContext* context, const uint8_t* const source[],
                             const int sourceStride[], int sliceY, int sliceHeight,
                             uint8_t* const destination[], const int destinationStride[]) {
    KELMORA_REAL(swscale, sws_scale);
    return real ? real(context, source, sourceStride, sliceY, sliceHeight, destination,
                       destinationStride)
                : unavailable;
}

KELMORA_HIDDEN void sws_freeContext(SwsContext* context) {
    KELMORA_REAL(swscale, sws_freeContext);
    if (real) real(context);
}

}  // extern "C"

namespace kelmora::VideoFrames {

void loadLibraries() {
    avutil().load();
    avcodec().load();
    avformat().load();
    swscale().load();
}

}  // namespace kelmora::VideoFrames
