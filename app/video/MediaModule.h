#pragma once
// Playback of audio and video files goes through Qt Multimedia, which lives in a module of its
// own (modules/media, kelmora_media.so) loaded the first time something plays: Qt Multimedia
// and what it brings (PulseAudio, libsndfile and its codecs, GStreamer's glue) stay out of every
// start-up. The application reaches it only through `MediaPlayer` (MediaPlayer.h), which owns a
// `MediaBackend` made by the module and turns its reports into signals.
//
// A backend lives on the thread that made it and reports on that thread, from inside its own
// event handling or from a call made on it.

#include <QImage>
#include <QString>
#include <QUrl>

namespace kelmora {

// The reports of one backend, as values of MediaPlayer's enums.
class MediaEvents {
public:
    virtual ~MediaEvents() = default;
    virtual void mediaStatusChanged(int status) = 0;
    virtual void playbackStateChanged(int state) = 0;
    virtual void positionChanged(qint64 ms) = 0;
    virtual void durationChanged(qint64 ms) = 0;
    virtual void errorOccurred(const QString& message) = 0;
    // A decoded picture (players made with video only); never null.
    virtual void frameChanged(const QImage& frame) = 0;
};

// One player: a file, its position and its play state.
class MediaBackend {
public:
    virtual ~MediaBackend() = default;
    virtual void setSource(const QUrl& source) = 0;
    virtual QUrl source() const = 0;
    virtual void play() = 0;
    virtual void pause() = 0;
    virtual void stop() = 0;
    virtual qint64 position() const = 0;
    virtual qint64 duration() const = 0;
    virtual void setPosition(qint64 ms) = 0;
    virtual int mediaStatus() const = 0;
    virtual int playbackState() const = 0;
    virtual QString errorString() const = 0;
};

// What the module offers, through its one export.
class MediaModule {
public:
    virtual ~MediaModule() = default;

    // A new player reporting to `events` (which outlives it), with sound when `audio`, with
    // pictures when `video`.
    virtual MediaBackend* player(MediaEvents* events, bool audio, bool video) const = 0;

    // Sets up, on the calling thread, what the first player would otherwise set up as it is made
    // and any thread may: Qt Multimedia's media back end (GStreamer, its plugin registry, its
    // device monitor) and the plugins of the elements a player with sound is made of, its
    // automatic sound output tried once. Takes long (about 0.1-0.5 s): for a worker thread.
    // Players may be made meanwhile; they wait only for what they need of it.
    virtual void prepare() const = 0;

    // What only the window's thread may set up: Qt's list of sound devices, whose connection to
    // the sound server stays with the thread that first asks for it. Quick (a few ms).
    virtual void prepareWindowThread() const = 0;
};

}  // namespace kelmora

// The module's one export, valid for as long as the module is loaded.
extern "C" const kelmora::MediaModule* kelmora_media_module();
