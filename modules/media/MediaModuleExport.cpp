// The media module: a player of Qt Multimedia (a QMediaPlayer with its sound output and its
// video sink) behind the studio's MediaBackend interface. Its reports go to the MediaEvents it
// was made with, as values of MediaPlayer's enums, which follow QMediaPlayer's.
#include <QAudioOutput>
#include <QFile>
#include <QMediaPlayer>
#include <QVideoFrame>
#include <QVideoSink>
#include <memory>
#include <utility>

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

class QtMediaBackend final : public MediaBackend {
public:
    QtMediaBackend(MediaEvents* events, bool audio, bool video)
        : m_events(events), m_soundOnly(audio && !video) {
        if (audio) {
            m_audio = std::make_unique<QAudioOutput>();
            m_player.setAudioOutput(m_audio.get());
        }
        if (video) {
            m_sink = std::make_unique<QVideoSink>();
            m_player.setVideoSink(m_sink.get());
            // A frame arrives while the pipeline's streaming thread waits for it, and that
            // wait has a short deadline: a frame handed over after it fails the stream for
            // good (it stops where it is, still "playing"). So the frame is only kept here and
            // turned into a picture, which can take a while (a large frame, a loaded machine,
            // the first one setting up the graphics stack), once the pipeline has gone on.
            // Frames that come in the meantime replace the kept one.
            QObject::connect(m_sink.get(), &QVideoSink::videoFrameChanged, m_sink.get(),
                             [this](const QVideoFrame& frame) {
                                 if (!frame.isValid()) return;
                                 const bool queued = m_pending.isValid();
                                 m_pending = frame;
                                 if (!queued)
                                     QMetaObject::invokeMethod(
                                         m_sink.get(), [this] { deliverFrame(); },
                                         Qt::QueuedConnection);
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
        // Nothing is reported while going.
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
    void deliverFrame() {
        const QVideoFrame frame = std::exchange(m_pending, QVideoFrame());
        if (!frame.isValid()) return;
        const QImage image = frame.toImage();
        if (!image.isNull()) m_events->frameChanged(image);
    }

    MediaEvents* m_events;
    const bool m_soundOnly;
    // Declared before the player, so the player goes first.
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    // The newest frame not yet turned into a picture.
    QVideoFrame m_pending;
    // The file a player with sound only reads (see setSource).
    std::unique_ptr<QFile> m_file;
    QMediaPlayer m_player;
};

}  // namespace

}  // namespace kelmora::media

extern "C" __attribute__((visibility("default"))) kelmora::MediaBackend* kelmora_media_player(
    kelmora::MediaEvents* events, bool audio, bool video) {
    return new kelmora::media::QtMediaBackend(events, audio, video);
}
