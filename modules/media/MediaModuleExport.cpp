// The media module: a player of Qt Multimedia (a QMediaPlayer with its sound output and its
// video sink) behind the studio's MediaBackend interface, and the setting up that players share.
// A player's reports go to the MediaEvents it was made with, as values of MediaPlayer's enums,
// which follow QMediaPlayer's.
#include <QAudioDevice>
#include <QAudioOutput>
#include <QCoreApplication>
#include <QFile>
#include <QMediaDevices>
#include <QMediaFormat>
#include <QMediaPlayer>
#include <QThreadPool>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>
#include <cstring>
#include <memory>
#include <mutex>
#include <utility>

#include <dlfcn.h>

#include "app/video/MediaModule.h"
#include "app/video/MediaPlayer.h"

namespace kelmora::media {

// The reports go over as plain numbers: MediaPlayer's enums must keep QMediaPlayer's values.
static_assert(int(MediaPlayer::NoMedia) == int(QMediaPlayer::NoMedia) &&
              int(MediaPlayer::LoadedMedia) == int(QMediaPlayer::LoadedMedia) &&
              int(MediaPlayer::EndOfMedia) == int(QMediaPlayer::EndOfMedia) &&
              int(MediaPlayer::InvalidMedia) == int(QMediaPlayer::InvalidMedia));
static_assert(int(MediaPlayer::StoppedState) == int(QMediaPlayer::StoppedState) &&
              int(MediaPlayer::PlayingState) == int(QMediaPlayer::PlayingState) &&
              int(MediaPlayer::PausedState) == int(QMediaPlayer::PausedState));

namespace {

// Turns frames into pictures: one thread, which every player shares. The first frame a thread
// turns into a picture sets Qt's conversion up for that thread: it tries the graphics stack first
// (an OpenGL context, with its drivers loaded), which took the window's thread over half a second
// before the first picture of the first clip played, and each picture after that took it
// 10-30 ms. The thread is kept for the life of the process (the pool never ends it), so that is
// done once, as the first player with pictures is made (see warmUpPictures).
QThreadPool& pictureThread() {
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setObjectName(QStringLiteral("video pictures"));
        p->setMaxThreadCount(1);
        p->setExpiryTimeout(-1);
        // A picture being made when the application goes is finished first, while what it uses
        // of the application is still there.
        qAddPostRoutine([] { pictureThread().waitForDone(); });
        return p;
    }();
    return *pool;
}

// Sets the picture thread's conversion up, once, by turning a small frame into a picture there,
// while the first player's pipeline starts: its frames wait behind it. Not done ahead with the
// rest of the setting up (prepare): loading the graphics drivers beside the studio's opening
// stretched its paints.
void warmUpPictures() {
    static std::once_flag once;
    std::call_once(once, [] {
        pictureThread().start([] {
            QVideoFrame frame(
                QVideoFrameFormat(QSize(16, 16), QVideoFrameFormat::Format_BGRA8888));
            if (frame.map(QVideoFrame::WriteOnly)) {
                std::memset(frame.bits(0), 0, size_t(frame.mappedBytes(0)));
                frame.unmap();
            }
            (void)frame.toImage();
        });
    });
}

class QtMediaBackend final : public MediaBackend {
public:
    QtMediaBackend(MediaEvents* events, bool audio, bool video)
        : m_events(events), m_soundOnly(audio && !video) {
        m_pictures->events = events;
        if (audio) {
            m_audio = std::make_unique<QAudioOutput>();
            m_player.setAudioOutput(m_audio.get());
        }
        if (video) {
            warmUpPictures();
            m_sink = std::make_unique<QVideoSink>();
            m_player.setVideoSink(m_sink.get());
            // A frame arrives while the pipeline's streaming thread waits for it, and that
            // wait has a short deadline: a frame handed over after it fails the stream for
            // good (it stops where it is, still "playing"). So the frame is only kept here and
            // turned into a picture on the picture thread (see pictureThread), one at a time:
            // that can take a while (a large frame, a loaded machine), and the window's thread
            // stays free meanwhile. Frames that come in the meantime replace the kept one.
            QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                             [this](const QVideoFrame& frame) {
                                 if (!frame.isValid()) return;
                                 m_pictures->pending = frame;
                                 if (!m_pictures->converting) convertFrame(m_pictures);
                             });
        }
        QObject::connect(&m_player, &QMediaPlayer::mediaStatusChanged, &m_player,
                         [this](QMediaPlayer::MediaStatus status) {
                             m_events->mediaStatusChanged(int(status));
                         });
        QObject::connect(&m_player, &QMediaPlayer::playbackStateChanged, &m_player,
                         [this](QMediaPlayer::PlaybackState state) {
                             m_events->playbackStateChanged(int(state));
                         });
        QObject::connect(&m_player, &QMediaPlayer::positionChanged, &m_player,
                         [this](qint64 ms) { m_events->positionChanged(ms); });
        QObject::connect(&m_player, &QMediaPlayer::durationChanged, &m_player,
                         [this](qint64 ms) { m_events->durationChanged(ms); });
        QObject::connect(&m_player, &QMediaPlayer::errorOccurred, &m_player,
                         [this](QMediaPlayer::Error error, const QString& message) {
                             if (error != QMediaPlayer::NoError) m_events->errorOccurred(message);
                         });
    }

    ~QtMediaBackend() override {
        // Nothing is reported while going, a picture on its way included.
        m_pictures->gone = true;
        m_pictures->pending = QVideoFrame();
        m_player.disconnect();
        if (m_sink) m_sink->disconnect();
        // The source is dropped while the player is whole: Qt's player leaves its handlers on the
        // pipeline's decoder, and a decoder reading a handed file (see setSource) calls them as
        // its pads go, which would otherwise be as the pipeline goes, after the player. Dropping
        // the source also takes the pipeline down without the seek that stopping makes.
        m_player.setSource(QUrl());
        m_player.setVideoSink(nullptr);
        m_player.setAudioOutput(nullptr);
    }

    // Qt's GStreamer player seeks its new pipeline as it takes a source, right after setting it
    // going. Given a file's address, the pipeline reads the file on threads of its own, and may
    // add its first pad while that seek is under way; connecting the sound output then waits on
    // a lock the seek holds, while the seek waits for the thread adding the pad: both hang, the
    // window's thread with them. A player with sound only is therefore given the open file
    // instead, whose data the pipeline receives only from this thread's events: nothing reaches
    // it before the source is taken. (Players with pictures keep the address: a video's demuxer
    // jumps about in its file, its index often at the end, and each jump would then wait for
    // this thread's events.)
    void setSource(const QUrl& source) override {
        std::unique_ptr<QFile> file;
        if (m_soundOnly && source.isLocalFile()) {
            file = std::make_unique<QFile>(source.toLocalFile());
            if (!file->open(QIODevice::ReadOnly)) file.reset();
        }
        // A file that can't be opened goes by its address, so Qt tells why it can't be played.
        if (file)
            m_player.setSourceDevice(file.get(), source);
        else
            m_player.setSource(source);
        // The file given before is let go once the player has taken the new source.
        m_file = std::move(file);
    }
    QUrl source() const override { return m_player.source(); }
    void play() override { m_player.play(); }
    void pause() override { m_player.pause(); }
    void stop() override { m_player.stop(); }
    qint64 position() const override { return m_player.position(); }
    qint64 duration() const override { return m_player.duration(); }
    void setPosition(qint64 ms) override { m_player.setPosition(ms); }
    int mediaStatus() const override { return int(m_player.mediaStatus()); }
    int playbackState() const override { return int(m_player.playbackState()); }
    QString errorString() const override { return m_player.errorString(); }

private:
    // The frames on their way to pictures; the window's thread's alone. The picture thread
    // holds it weakly: a picture that comes back once the player has gone is dropped.
    struct Pictures {
        MediaEvents* events = nullptr;
        // The newest frame not yet sent to the picture thread.
        QVideoFrame pending;
        // A frame is on the picture thread.
        bool converting = false;
        // The player has gone: nothing more is reported or sent.
        bool gone = false;
    };

    // Sends the pending frame to the picture thread; its picture comes back through the
    // application object's events, then the next pending frame goes.
    static void convertFrame(const std::shared_ptr<Pictures>& pictures) {
        pictures->converting = true;
        const std::weak_ptr<Pictures> back = pictures;
        pictureThread().start([back, frame = std::exchange(pictures->pending, QVideoFrame())] {
            const QImage image = frame.toImage();
            QMetaObject::invokeMethod(QCoreApplication::instance(), [back, image] {
                const std::shared_ptr<Pictures> pictures = back.lock();
                if (!pictures || pictures->gone) return;
                pictures->converting = false;
                if (!image.isNull()) pictures->events->frameChanged(image);
                // The events may have dropped the player meanwhile.
                if (!pictures->gone && pictures->pending.isValid()) convertFrame(pictures);
            });
        });
    }

    MediaEvents* m_events;
    const bool m_soundOnly;
    std::shared_ptr<Pictures> m_pictures = std::make_shared<Pictures>();
    // Declared before the player, so the player goes first.
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    // The file a player with sound only reads (see setSource).
    std::unique_ptr<QFile> m_file;
    QMediaPlayer m_player;
};

// GStreamer loads a plugin when the first element it provides is made, and an automatic sound
// output loads each sound output it tries (ALSA, PulseAudio, JACK, OSS…) the first time it
// starts. Qt's player makes those on the thread that makes it. Made here once, they are loaded
// beforehand; each player still makes and tries its own, loaded.
//
// Only when Qt's media back end brought GStreamer in (the module itself does not link it): it is
// reached through the library Qt already loaded, by its stable C interface.
void loadGStreamerPlugins() {
    void* gst = dlopen("libgstreamer-1.0.so.0", RTLD_LAZY | RTLD_LOCAL | RTLD_NOLOAD);
    if (!gst) return;
    using Make = void* (*)(const char* factory, const char* name);
    using SetState = int (*)(void* element, int state);
    using Ref = void* (*)(void* object);
    using Unref = void (*)(void* object);
    const auto make = reinterpret_cast<Make>(dlsym(gst, "gst_element_factory_make"));
    const auto setState = reinterpret_cast<SetState>(dlsym(gst, "gst_element_set_state"));
    const auto refSink = reinterpret_cast<Ref>(dlsym(gst, "gst_object_ref_sink"));
    const auto unref = reinterpret_cast<Unref>(dlsym(gst, "gst_object_unref"));
    if (make && setState && refSink && unref) {
        constexpr int kNull = 1, kReady = 2;  // GST_STATE_NULL, GST_STATE_READY
        // What Qt 6.4's player, its video output and its sound output are made of, and the source
        // of a file handed to a player with sound only.
        for (const char* factory :
             {"input-selector", "decodebin", "uridecodebin", "queue", "identity", "fakesink",
              "videoconvert", "videoscale", "audioconvert", "audioresample", "volume", "appsrc",
              "autoaudiosink"}) {
            void* element = make(factory, nullptr);
            if (!element) continue;
            refSink(element);
            // Ready, it has tried the sound outputs in turn and kept the first that opened.
            if (std::strcmp(factory, "autoaudiosink") == 0) {
                setState(element, kReady);
                setState(element, kNull);
            }
            unref(element);
        }
    }
    dlclose(gst);
}

class QtMediaModule final : public MediaModule {
public:
    MediaBackend* player(MediaEvents* events, bool audio, bool video) const override {
        return new QtMediaBackend(events, audio, video);
    }

    // Qt Multimedia makes its media back end, under a lock of its own, when first asked for
    // anything of it (here, the formats it decodes): its plugin is loaded, GStreamer initialised
    // with its plugin registry read, and a GStreamer device monitor started for Qt's list of
    // cameras. A player made on another thread meanwhile waits for that lock. Qt moves its
    // plugin objects to the application's thread; news of cameras plugged in later would come
    // through this thread's events, which a worker does not run, and nothing here uses a camera.
    // Qt's list of sound devices is left alone (see prepareWindowThread).
    void prepare() const override {
        (void)QMediaFormat().supportedFileFormats(QMediaFormat::Decode);
        loadGStreamerPlugins();
    }

    // Qt keeps its list of sound devices in an object of the thread that first asks for it,
    // which reconnects to the sound server and hears of devices coming and going through that
    // thread's events: it must be the window's. Every sound output asks for it as it is made.
    void prepareWindowThread() const override { (void)QMediaDevices::defaultAudioOutput(); }
};

}  // namespace

}  // namespace kelmora::media

extern "C" __attribute__((visibility("default"))) const kelmora::MediaModule*
kelmora_media_module() {
    static const kelmora::media::QtMediaModule module;
    return &module;
}
