// The media module: a player of Qt Multimedia (a QMediaPlayer with its sound output and its
// video sink) behind the studio's MediaBackend interface. Its reports go to the MediaEvents it
// was made with, as values of MediaPlayer's enums, which follow QMediaPlayer's.
#include <QAudioOutput>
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
    QtMediaBackend(MediaEvents* events, bool audio, bool video) : m_events(events) {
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
        m_player.stop();
        m_player.setVideoSink(nullptr);
        m_player.setAudioOutput(nullptr);
    }

    void setSource(const QUrl& source) override { m_player.setSource(source); }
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
    // Declared before the player, so the player goes first.
    std::unique_ptr<QAudioOutput> m_audio;
    std::unique_ptr<QVideoSink> m_sink;
    // The newest frame not yet turned into a picture.
    QVideoFrame m_pending;
    QMediaPlayer m_player;
};

}  // namespace

}  // namespace kelmora::media

extern "C" __attribute__((visibility("default"))) kelmora::MediaBackend* kelmora_media_player(
    kelmora::MediaEvents* events, bool audio, bool video) {
    return new kelmora::media::QtMediaBackend(events, audio, video);
}
