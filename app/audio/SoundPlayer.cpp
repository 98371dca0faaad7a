#include "SoundPlayer.h"

#include <QFileInfo>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <atomic>

#include "app/video/MediaPlayer.h"

namespace kelmora {

namespace {
// Long enough for the studio's first frame to be painted before playback is set up.
constexpr int kWarmUpDelayMs = 150;
}  // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

// The player, a child, falls silent as it goes.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::warmUp(QWidget* page) {
    static std::atomic_bool loading{false};
    // Loading is thread-safe and happens once; whoever needs the module first waits for it.
    if (!loading.exchange(true))
        QThreadPool::globalInstance()->start([] { (void)MediaPlayer::available(); });
    // Qt Multimedia sets itself up (its sound output, the device list) when its first player is
    // made, on the thread that makes it, which must be the window's: one player made and dropped
    // just after the page shows keeps that out of the first Play's click. Only for a user still
    // on the page; a later visit tries again.
    static bool ready = false;
    if (ready) return;
    QTimer::singleShot(kWarmUpDelayMs, page, [page] {
        if (ready || !page->isVisible()) return;
        ready = true;
        delete new MediaPlayer(MediaPlayer::Audio);
    });
}

void SoundPlayer::setPlaying(std::optional<QString> name) {
    if (m_playing == name) return;
    m_playing = std::move(name);
    emit playingChanged();
}

void SoundPlayer::clear() {
    if (m_player) {
        m_player->disconnect(this);
        // Paused, not stopped: stopping seeks back to the start, which can hang in Qt's player
        // while the pipeline is still setting itself up (see the media module). The player is
        // dropped anyway.
        m_player->pause();
        m_player->deleteLater();
        m_player = nullptr;
    }
    setPlaying(std::nullopt);
}

void SoundPlayer::stop() {
    clear();
}

void SoundPlayer::toggle(const QString& path) {
    const QString name = QFileInfo(path).fileName();
    if (m_playing && *m_playing == name) {
        clear();
        return;
    }
    clear();
    auto* player = new MediaPlayer(MediaPlayer::Audio, this);
    m_player = player;
    connect(player, &MediaPlayer::mediaStatusChanged, this,
            [this, player](MediaPlayer::MediaStatus status) {
                if (player != m_player) return;
                if (status == MediaPlayer::EndOfMedia) clear();
                if (status == MediaPlayer::InvalidMedia) {
                    const QString failedName = m_playing.value_or(QString());
                    clear();
                    emit failed(failedName);
                }
            });
    connect(player, &MediaPlayer::errorOccurred, this, [this, player] {
        if (player != m_player) return;
        const QString failedName = m_playing.value_or(QString());
        clear();
        emit failed(failedName);
    });
    setPlaying(name);
    player->setSource(QUrl::fromLocalFile(path));
    // The player may have reported the file unreadable while taking it.
    if (m_player == player) player->play();
}

}  // namespace kelmora
