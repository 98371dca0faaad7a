#include "SoundPlayer.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <utility>
#include <vector>

#include "app/video/MediaPlayer.h"

namespace kelmora {

namespace {

// How long a visit's page has shown before playback is readied: the workspace switch fades the
// studio in over 0.3 s, its first paints coming meanwhile, and setting Qt Multimedia up beside
// those paints stretched them by tens of milliseconds (its libraries loaded, GStreamer's plugin
// registry checked, at times by a helper process forked for a plugin that changed).
constexpr int kSettleMs = 300;

// Where readying playback stands; window's thread only.
struct WarmUp {
    bool started = false;   // the worker's share has been started
    bool prepared = false;  // ... and has finished
    bool ready = false;     // the window thread's share is done too
    // The page of the latest visit, and since when it shows.
    QPointer<QWidget> page;
    QElapsedTimer shown;
    // What waits for the worker's share, each with the object it belongs to.
    std::vector<std::pair<QPointer<QObject>, std::function<void()>>> waiting;
};

WarmUp& warmUpState() {
    static WarmUp state;
    return state;
}

void continueWarmUp();

// Starts the worker's share (MediaPlayer::prepare) unless it has been; what waits for it runs
// on the window's thread once it is done.
void startPreparing() {
    WarmUp& w = warmUpState();
    if (w.started) return;
    w.started = true;
    // The worker's word comes back through an object of the window's thread that outlives the
    // pool's tasks (the application waits for them before its children go).
    auto* reply = new QObject(QCoreApplication::instance());
    QThreadPool::globalInstance()->start([reply] {
        MediaPlayer::prepare();
        QMetaObject::invokeMethod(reply, [reply] {
            reply->deleteLater();
            WarmUp& w = warmUpState();
            w.prepared = true;
            for (auto& [context, then] : std::exchange(w.waiting, {}))
                if (context) then();
            continueWarmUp();
        });
    });
}

// The next step, once the latest visit's page has shown for kSettleMs and only while it still
// shows (a later visit goes on from where this one stopped): the worker's share, then the
// window thread's.
void continueWarmUp() {
    WarmUp& w = warmUpState();
    if (w.ready || !w.page || !w.page->isVisible() || w.shown.elapsed() < kSettleMs) return;
    if (!w.prepared) {
        startPreparing();
        return;
    }
    w.ready = true;
    MediaPlayer::prepareWindowThread();
}

// Runs `then` once the worker's share is done: at once when it is, else on the window's thread
// when it is (started now if it had not been), unless `context` has gone by then.
void whenPrepared(QObject* context, std::function<void()> then) {
    WarmUp& w = warmUpState();
    if (w.prepared) {
        then();
        return;
    }
    w.waiting.emplace_back(context, std::move(then));
    startPreparing();
}

}  // namespace

SoundPlayer::SoundPlayer(QObject* parent) : QObject(parent) {}

// The player, a child, falls silent as it goes.
SoundPlayer::~SoundPlayer() = default;

void SoundPlayer::warmUp(QWidget* page) {
    WarmUp& w = warmUpState();
    if (w.ready) return;
    w.page = page;
    w.shown.start();
    QTimer::singleShot(kSettleMs, page, &continueWarmUp);
}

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
    whenPrepared(this, [this, path, turn = m_turn] {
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
