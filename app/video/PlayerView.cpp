#include "PlayerView.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QSlider>
#include <QVBoxLayout>
#include <algorithm>
#include <utility>

#include "MediaPlayer.h"
#include "VideoFrames.h"
#include "app/design/DT.h"
#include "app/design/ImageCache.h"
#include "app/design/RowBands.h"
#include "app/design/SymbolButton.h"
#include "app/design/Typography.h"
#include "app/design/Unstyled.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace {

QString clock(qint64 ms) {
    const qint64 s = ms / 1000;
    return QStringLiteral("%1:%2").arg(s / 60).arg(s % 60, 2, 10, QLatin1Char('0'));
}

// Paints the player's last frame (or, before the first one, the clip's poster) to fill itself,
// cropped at the edges.
class PlayerScreen : public QWidget {
public:
    // Every pixel is painted (black, then the picture), so what lies under the screen (a
    // tile's ground) is not painted for nothing.
    explicit PlayerScreen(PlayerView* view) : QWidget(view), m_view(view) {
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    bool event(QEvent* e) override { return skipsStylePolish(this, e) || QWidget::event(e); }
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        if (m_view->frame().isNull() && !m_view->poster().isNull()) {
            // The poster stays as it is while the view keeps its size: it is scaled once, and
            // each paint copies the result (a page fading in paints every tile in every frame).
            const QImage& still = stillPicture(p.device()->devicePixelRatioF());
            inRowBands(p, rect(), [&] { p.drawImage(QPointF(0, 0), still); }, pictureBandHeight);
            return;
        }
        m_still = QImage();
        if (m_view->frame().isNull()) {
            // Black until the picture comes.
            inRowBands(p, rect(), [&] { p.fillRect(rect(), Qt::black); });
            return;
        }
        paintPicture(p, m_view->frame());
    }

private:
    // Black, then `frame` filling the screen (cropped at the edges, never letterboxed).
    void paintPicture(QPainter& p, const QImage& frame) const {
        p.fillRect(rect(), Qt::black);
        if (frame.isNull()) return;
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        const QSizeF fill = QSizeF(frame.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - fill.width()) / 2, (height() - fill.height()) / 2,
                            fill.width(), fill.height());
        p.drawImage(target, frame);
    }

    // The poster painted as paintPicture paints it, at the screen's size: the same pixels. Made
    // a band of rows at a time, so that neither its making nor its copies wait for the raster
    // engine's helper threads (see app/design/RowBands.h).
    const QImage& stillPicture(qreal dpr) {
        const QImage& poster = m_view->poster();
        const QSize pixels = (QSizeF(size()) * dpr).toSize();
        if (m_still.isNull() || m_stillOf != poster.cacheKey() || m_still.size() != pixels ||
            m_still.devicePixelRatio() != dpr) {
            m_still = QImage(pixels, QImage::Format_RGB32);
            m_still.setDevicePixelRatio(dpr);
            m_stillOf = poster.cacheKey();
            QPainter p(&m_still);
            inRowBands(p, rect(), [&] { paintPicture(p, poster); });
        }
        return m_still;
    }

    PlayerView* m_view;
    QImage m_still;
    qint64 m_stillOf = 0;
};

}  // namespace

PlayerView::PlayerView(const QString& path, bool controls, bool autoplay, QWidget* parent)
    : QWidget(parent), m_path(path), m_controls(controls), m_autoplay(autoplay) {
    setObjectName(QStringLiteral("playerView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_screen = new PlayerScreen(this);
    m_screen->setObjectName(QStringLiteral("playerScreen"));
    m_screen->setAttribute(Qt::WA_TransparentForMouseEvents, !controls);
    column->addWidget(m_screen, 1);
    if (controls) {
        m_bar = new QWidget(this);
        m_bar->setObjectName(QStringLiteral("playerControls"));
        auto* row = new QHBoxLayout(m_bar);
        row->setContentsMargins(12, 6, 12, 6);
        row->setSpacing(10);
        m_play = new SymbolButton(QStringLiteral("play.fill"), 14, DT::text, m_bar);
        m_play->setToolTip(QStringLiteral("Play"));
        row->addWidget(m_play);
        m_position = new QSlider(Qt::Horizontal, m_bar);
        m_position->setObjectName(QStringLiteral("playerPosition"));
        row->addWidget(m_position, 1);
        m_time = new QLabel(m_bar);
        m_time->setFont(Typography::font(TextStyle::caption));
        m_time->setStyleSheet(QStringLiteral("color: %1;").arg(DT::textDim.name(QColor::HexArgb)));
        row->addWidget(m_time);
        column->addWidget(m_bar);
        connect(m_play, &QAbstractButton::clicked, this, [this] {
            if (m_waiting) {
                m_waitPlay = !m_waitPlay;
                syncControls();
                return;
            }
            if (!m_player) return;
            if (playing())
                m_player->pause();
            else if (m_player->mediaStatus() == MediaPlayer::EndOfMedia)
                restart(0, true);
            else if (m_player->mediaStatus() == MediaPlayer::InvalidMedia)
                restart(m_player->position(), true);  // a stream that failed part-way
            else
                m_player->play();
        });
        connect(m_position, &QSlider::sliderMoved, this, [this](int ms) {
            if (m_waiting) m_waitFrom = ms;
            if (!m_player) return;
            if (m_player->mediaStatus() == MediaPlayer::EndOfMedia)
                restart(ms, false);
            else
                m_player->setPosition(ms);
        });
    }
    makePlayer();
}

PlayerView::~PlayerView() {
    if (m_player) m_player->stop();
}

void PlayerView::setPath(const QString& path) {
    if (path == m_path) return;
    m_path = path;
    makePlayer();
}

QImage PlayerView::readPoster(const QString& path, int maxSide) {
    // Made at the poster's size as it is decoded: no full-size copy on the way.
    return VideoFrames::read(path, 0, std::max(0, maxSide)).value_or(QImage());
}

QThreadPool& PlayerView::posterPool() {
    return workPool();
}

int PlayerView::posterSideFor(int pixels) {
    int side = 256;
    while (side < pixels && side < (1 << 14))
        side = (side & (side - 1)) == 0 ? side / 2 * 3 : side / 3 * 4;
    return side;
}

int PlayerView::posterSideToFill() const {
    // None before a poster, or when the one there is the whole frame already.
    if (m_poster.isNull() || std::max(m_poster.width(), m_poster.height()) < m_posterSide) return 0;
    const QSizeF view = QSizeF(size()) * devicePixelRatioF();
    const QSizeF fill = QSizeF(m_poster.size()).scaled(view, Qt::KeepAspectRatioByExpanding);
    return posterSideFor(qCeil(std::max(fill.width(), fill.height()) / 1.25));
}

void PlayerView::loadPoster() {
    if (!isVisible() || size().isEmpty()) return;
    const int pixels = int(std::max(width(), height()) * devicePixelRatioF());
    const int side = std::max(posterSideFor(pixels), posterSideToFill());
    if (side <= m_posterSide) return;
    m_posterSide = side;
    const quint64 generation = ++m_posterGeneration;
    if (auto hit = ImageCache::shared().cached(m_path, side, &readPoster)) {
        m_poster = *hit;
        m_screen->update();
        emit posterLoaded();
        loadPoster();  // a larger one, when its shape needs it to fill the view
        return;
    }
    auto task = [](QPointer<PlayerView> self, QString path, int side,
                   quint64 generation) -> QCoro::Task<> {
        const QImage poster = co_await ImageCache::shared().load(path, side, &readPoster, &posterPool());
        // The view may be gone, or showing another file by now.
        if (!self || self->m_posterGeneration != generation) co_return;
        self->m_poster = poster;
        self->m_screen->update();
        emit self->posterLoaded();
        if (self) self->loadPoster();
    };
    task(this, m_path, side, generation);
}

bool PlayerView::event(QEvent* event) {
    // A still view is all picture (see app/design/Unstyled.h); a view with controls is styled.
    return (!m_controls && skipsStylePolish(this, event)) || QWidget::event(event);
}

void PlayerView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    loadPoster();
}

void PlayerView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    loadPoster();
}

void PlayerView::makePlayer() {
    // A new file: its own poster, and its own first frame.
    m_poster = QImage();
    m_frame = QImage();
    m_posterSide = 0;
    ++m_posterGeneration;
    loadPoster();
    startPlayer(m_autoplay, 0);
}

void PlayerView::restart(qint64 from, bool play) {
    // After the end, or after a stream that failed part-way, a fresh player starts from a clean
    // pipeline. The last picture stays until the new one comes.
    startPlayer(play, from);
}

void PlayerView::startPlayer(bool play, qint64 from) {
    if (m_player) {
        m_player->disconnect(this);
        m_player->stop();
        m_player->deleteLater();
        m_player = nullptr;
    }
    const quint64 turn = ++m_playerTurn;
    m_waiting = false;
    // A still view (the tiles) shows its poster, the clip's first frame: a player, with the
    // decoding pipeline and threads it brings, is made only for a view that plays.
    if (!m_controls && !m_autoplay) return;
    if (!MediaPlayer::prepared()) {
        m_waiting = true;
        m_waitPlay = play;
        m_waitFrom = from;
        MediaPlayer::whenPrepared(this, [this, turn] {
            if (turn != m_playerTurn || !m_waiting) return;
            m_waiting = false;
            makeMediaPlayer(m_waitPlay, m_waitFrom);
        });
        syncControls();
        return;
    }
    makeMediaPlayer(play, from);
}

void PlayerView::makeMediaPlayer(bool play, qint64 from) {
    // The sheet plays the clip's sound.
    m_player = new MediaPlayer(m_controls ? MediaPlayer::Audio | MediaPlayer::Video
                                          : MediaPlayer::Outputs(MediaPlayer::Video),
                               this);
    MediaPlayer* player = m_player;
    connect(player, &MediaPlayer::frameChanged, this, [this, player](const QImage& frame) {
        if (player != m_player) return;
        m_frame = frame;
        m_screen->update();
    });
    connect(player, &MediaPlayer::mediaStatusChanged, this,
            [this, player, play, seek = from](MediaPlayer::MediaStatus status) mutable {
                if (player != m_player) return;
                syncControls();
                if (status == MediaPlayer::EndOfMedia) emit finished();
                if (status != MediaPlayer::LoadedMedia) return;
                // A player that waits shows the picture it starts from.
                if (!play && player->playbackState() == MediaPlayer::StoppedState) player->pause();
                if (seek > 0) player->setPosition(std::exchange(seek, 0));
            });
    if (m_controls) {
        connect(player, &MediaPlayer::playbackStateChanged, this, &PlayerView::syncControls);
        connect(player, &MediaPlayer::durationChanged, this, &PlayerView::syncControls);
        connect(player, &MediaPlayer::positionChanged, this, &PlayerView::syncControls);
    }
    player->setSource(QUrl::fromLocalFile(m_path));
    if (play) player->play();
    syncControls();
}

bool PlayerView::playing() const {
    if (m_waiting) return m_waitPlay;
    // A stream that failed part-way stays "playing" in the player, going nowhere.
    return m_player && m_player->playbackState() == MediaPlayer::PlayingState &&
           m_player->mediaStatus() != MediaPlayer::InvalidMedia;
}

void PlayerView::syncControls() {
    if (!m_controls || (!m_player && !m_waiting)) return;
    const bool playing = this->playing();
    m_play->setSymbol(playing ? QStringLiteral("pause.fill") : QStringLiteral("play.fill"));
    m_play->setToolTip(playing ? QStringLiteral("Pause") : QStringLiteral("Play"));
    // Before the player, the length is not known yet.
    if (m_waiting) {
        m_time->setText(clock(m_waitFrom) + QStringLiteral(" / ") + clock(0));
        return;
    }
    // At the end the clip has played through, though the last position the player reported
    // can fall short of it (pictures dropped on a busy machine).
    const qint64 duration = m_player->duration();
    const qint64 at =
        m_player->mediaStatus() == MediaPlayer::EndOfMedia ? duration : m_player->position();
    if (!m_position->isSliderDown()) {
        m_position->setRange(0, int(duration));
        m_position->setValue(int(at));
    }
    m_time->setText(clock(at) + QStringLiteral(" / ") + clock(duration));
}


MenulessPlayerView::MenulessPlayerView(const QString& path, QWidget* parent)
    : PlayerView(path, false, false, parent) {
    setObjectName(QStringLiteral("menulessPlayerView"));
    // No menu here: the context click goes on to the tile.
    setContextMenuPolicy(Qt::NoContextMenu);
    screen()->setContextMenuPolicy(Qt::NoContextMenu);
}

}  // namespace kelmora
