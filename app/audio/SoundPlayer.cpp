#include "SoundPlayer.h"

#include <QFileInfo>
#include <QUrl>
#include <utility>

#include "app/video/MediaPlayer.h"

namespace kelmora {

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

// The player, a child, falls silent as it goes.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::setPlaying(std::optional<QString> name) {
    if (m_playing == name) return;
    m_playing = std::move(name);
    emit playingChanged();
}

void SoundPlayer::clear() {
    // A clip still waiting for playback to be readied is not started.
    ++m_turn;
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
    setPlaying(name);
    // Before playback is readied, the clip shows as playing at once and starts once it is: the
    // window's thread never sets Qt Multimedia up itself.
    MediaPlayer::whenPrepared(this, [this, path, turn = m_turn] {
        if (turn == m_turn) start(path);
    });
}

void SoundPlayer::start(const QString& path) {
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
    player->setSource(QUrl::fromLocalFile(path));
    // The player may have reported the file unreadable while taking it.
    if (m_player == player) player->play();
}

}  // namespace kelmora
