#pragma once
// Plays one audio or video file: the studio's player over the media module (MediaModule.h),
// which is loaded when the first player is made. Its enums and signals follow QMediaPlayer's;
// pictures arrive as QImages through `frameChanged` (players made with `Video`).
//
// When the module cannot be loaded, a player takes any source as unplayable: the status becomes
// `InvalidMedia` and `errorOccurred` gives unavailableText().
//
//     auto* player = new MediaPlayer(MediaPlayer::Audio, this);
//     connect(player, &MediaPlayer::mediaStatusChanged, this, ...);
//     player->setSource(QUrl::fromLocalFile(path));
//     player->play();

#include <QImage>
#include <QObject>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

namespace kelmora {

class MediaBackend;

class MediaPlayer : public QObject {
    Q_OBJECT
public:
    enum Output { Audio = 1, Video = 2 };
    Q_DECLARE_FLAGS(Outputs, Output)

    enum MediaStatus {
        NoMedia,
        LoadingMedia,
        LoadedMedia,
        StalledMedia,
        BufferingMedia,
        BufferedMedia,
        EndOfMedia,
        InvalidMedia
    };
    Q_ENUM(MediaStatus)
    enum PlaybackState { StoppedState, PlayingState, PausedState };
    Q_ENUM(PlaybackState)

    explicit MediaPlayer(Outputs outputs, QObject* parent = nullptr);
    ~MediaPlayer() override;

    void setSource(const QUrl& source);
    QUrl source() const;
    void play();
    void pause();
    void stop();
    qint64 position() const;
    qint64 duration() const;
    void setPosition(qint64 ms);
    MediaStatus mediaStatus() const;
    PlaybackState playbackState() const;
    QString errorString() const;

    // Whether the media module could be loaded (loading it on the first call).
    static bool available();
    // Sets up what the first player would otherwise set up as it is made, as far as any thread
    // may (MediaModule::prepare), loading the module first: takes long, for a worker thread.
    // Thread-safe; the work is done once, and a later call returns once it is done.
    static void prepare();
    // The rest, which only the window's thread may set up (MediaModule::prepareWindowThread):
    // quick. After prepare(), so that the module is loaded.
    static void prepareWindowThread();

    // Readies playback so that the first clip played does not wait for it, once `page` (a
    // studio's page, just shown) has shown long enough for its opening to have settled and only
    // while it still shows (else a later visit goes on): prepare() on a worker thread, then
    // prepareWindowThread(). No player is made for it. Returns at once; once playback is ready,
    // later calls do nothing. Window's thread only, as the two below.
    static void warmUp(QWidget* page);
    // Whether prepare() has finished on the worker, so that a player made now sets up nothing
    // of Qt Multimedia on the window's thread.
    static bool prepared();
    // Runs `then` once prepared(): at once when it is, else on the window's thread when it is
    // (the worker started now if it had not been), unless `context` has gone by then. A player
    // to be made on the window's thread is made in `then`, so that the thread never sets Qt
    // Multimedia up itself.
    static void whenPrepared(QObject* context, std::function<void()> then);
    // Why nothing plays when the module cannot be loaded.
    static QString unavailableText();

signals:
    void mediaStatusChanged(kelmora::MediaPlayer::MediaStatus status);
    void playbackStateChanged(kelmora::MediaPlayer::PlaybackState state);
    void positionChanged(qint64 ms);
    void durationChanged(qint64 ms);
    void errorOccurred(const QString& message);
    void frameChanged(const QImage& frame);

private:
    class Events;
    std::unique_ptr<Events> m_events;
    std::unique_ptr<MediaBackend> m_backend;
    // Without a backend: what was asked for.
    QUrl m_source;
    MediaStatus m_status = NoMedia;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(MediaPlayer::Outputs)

}  // namespace kelmora
