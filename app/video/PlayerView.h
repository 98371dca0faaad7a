#pragma once
// The video surfaces of the video studio: a clip's picture through the studio's MediaPlayer (its
// frames painted here), filling the view while keeping its aspect (cropped at the edges, never
// letterboxed). Painting the frames ourselves, rather than through QVideoWidget's native child
// window, lets a tile clip the picture to its rounded corners and scroll with the gallery. A
// view without controls and without autoplay is still (the clip tiles): it shows the clip's
// first frame, read once, and holds no player at all. One with controls shows play/pause and a
// position slider under the picture (the player sheet). The player is replaced only when the
// view is given another file; the same file keeps it, its position and its play state.
//
// MenulessPlayerView is the tiles' variant: it has no context menu of its own, so a right click
// reaches the tile and opens the clip menu.
//
// A view that plays never sets Qt Multimedia up on the window's thread: until playback has been
// readied on a worker (MediaPlayer::whenPrepared), it shows its poster and its controls as they
// will be (a view that autoplays shows as playing, and Play and the slider are taken), and its
// player is made once playback is ready.

#include <QString>
#include <QImage>
#include <QUrl>
#include <QWidget>

class QLabel;
class QSlider;
class QThreadPool;

namespace kelmora {

class MediaPlayer;
class SymbolButton;

class PlayerView : public QWidget {
    Q_OBJECT
public:
    PlayerView(const QString& path, bool controls, bool autoplay, QWidget* parent = nullptr);
    ~PlayerView() override;

    QString path() const { return m_path; }
    bool controls() const { return m_controls; }
    bool autoplay() const { return m_autoplay; }
    // Shows another file; the same file changes nothing. A new player starts at once only when
    // the view autoplays.
    void setPath(const QString& path);

    // None for a still view, and none while waiting for playback to be readied.
    MediaPlayer* player() const { return m_player; }
    // The area the picture is painted in (above the controls).
    QWidget* screen() const { return m_screen; }
    // The picture last shown; null before the first frame.
    const QImage& frame() const { return m_frame; }
    // The clip's first frame as read for this view's size; null until it is read or when the
    // file holds no picture.
    const QImage& poster() const { return m_poster; }
    // The poster read: the clip's first frame at most `maxSide` pixels on its longer side
    // (0 = full size). Blocks.
    static QImage readPoster(const QString& path, int maxSide);
    // Where posters are decoded: the work pool, a thread a core at the lower priority (a
    // gallery's tiles in view ask for a few dozen at once).
    static QThreadPool& posterPool();
    // The poster size read for a view `pixels` device pixels on its longer side: the next of
    // 256, 384, 512, 768, 1024, … at or above it, so small size changes reuse one poster and a
    // tile's poster is not much larger than the tile.
    static int posterSideFor(int pixels);
    SymbolButton* playButton() const { return m_play; }
    QSlider* positionSlider() const { return m_position; }

signals:
    // The player reached the clip's end.
    void finished();
    // The poster has been read (or found missing).
    void posterLoaded();

protected:
    bool event(QEvent* event) override;
    void showEvent(QShowEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    // A new file: its poster, and a player when the view plays.
    void makePlayer();
    // A fresh player for the same file, from `from` ms, playing or waiting.
    void restart(qint64 from, bool play);
    void startPlayer(bool play, qint64 from);
    void makeMediaPlayer(bool play, qint64 from);
    // Playing and going: a stream that failed counts as stopped.
    bool playing() const;
    void syncControls();
    // Reads the poster when the view is shown larger than the one it has, or when the poster's
    // shape (a portrait clip in a landscape view) would enlarge it by more than a quarter to fill
    // the view.
    void loadPoster();
    // The poster side that shape needs, once a poster is there; 0 before, or when the poster is
    // the whole frame already.
    int posterSideToFill() const;

    QString m_path;
    bool m_controls;
    bool m_autoplay;
    MediaPlayer* m_player = nullptr;
    // Waiting for playback to be readied before the player is made: whether it is to play, and
    // from where. A later player (another file, a restart) supersedes a waiting one.
    bool m_waiting = false;
    bool m_waitPlay = false;
    qint64 m_waitFrom = 0;
    quint64 m_playerTurn = 0;
    QWidget* m_screen = nullptr;
    QImage m_frame;
    QImage m_poster;
    int m_posterSide = 0;
    quint64 m_posterGeneration = 0;
    QWidget* m_bar = nullptr;
    SymbolButton* m_play = nullptr;
    QSlider* m_position = nullptr;
    QLabel* m_time = nullptr;
};

// A tile's player: silent, still, and without a context menu of its own.
class MenulessPlayerView : public PlayerView {
    Q_OBJECT
public:
    explicit MenulessPlayerView(const QString& path, QWidget* parent = nullptr);
};

}  // namespace kelmora
