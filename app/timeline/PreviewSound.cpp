/*
 * PreviewSound's three calls each post a lambda to the Worker on the sound thread, so they run
 * there one at a time, in the order they were made. The Worker makes its MediaPlayer on that
 * thread on first use and remembers the file it has loaded in m_path. A new file starts loading
 * and records a Pending time with a timer. apply, called at once and again when the player reports
 * loaded or buffered media, seeks to the asked time plus the time that has passed. A call for the
 * same file seeks directly and drops any pending start.
 */
#include "PreviewSound.h"

#include <QElapsedTimer>
#include <QThread>
#include <QUrl>
#include <cmath>
#include <optional>

#include "app/video/MediaPlayer.h"

namespace kelmora {

// Lives on the sound thread, with the player it makes there on first use.
class PreviewSound::Worker : public QObject {
public:
    ~Worker() override {
        if (m_player) m_player->stop();
    }

    void playFrom(const QString& path, double seconds) {
        // The timer starts before the player is made and the file loaded, so that time is counted
        // too.
        QElapsedTimer asked;
        asked.start();
        MediaPlayer& p = player();
        if (path != m_path) {
            m_path = path;
            m_pending = Pending{seconds, asked};
            p.setSource(QUrl::fromLocalFile(path));
            p.play();
            // Tried at once in case the file is ready already; otherwise the status signal calls
            // it again.
            apply();
            return;
        }
        // The same file: a start still pending is dropped, so a late status change cannot move the
        // player away from this seek.
        m_pending.reset();
        p.setPosition(qint64(std::llround(seconds * 1000.0)));
        if (p.playbackState() != MediaPlayer::PlayingState) p.play();
    }
    void pause() {
        m_pending.reset();
        if (m_player) m_player->pause();
    }
    void stop() {
        m_pending.reset();
        m_path.clear();
        if (!m_player) return;
        m_player->stop();
        // Clearing the source lets the file go; with m_path cleared, the next playFrom loads its
        // file anew.
        m_player->setSource({});
    }

private:
    struct Pending {
        double seconds;
        QElapsedTimer asked;
    };

    MediaPlayer& player() {
        if (!m_player) {
            m_player = new MediaPlayer(MediaPlayer::Audio, this);
            connect(
                m_player, &MediaPlayer::mediaStatusChanged, this,
                [this](MediaPlayer::MediaStatus status) {
                    if (status == MediaPlayer::LoadedMedia || status == MediaPlayer::BufferedMedia)
                        apply();
                });
        }
        return *m_player;
    }
    // Once the file is ready: joins where the clock is now, not where it was when asked.
    void apply() {
        if (!m_pending || !m_player) return;
        const MediaPlayer::MediaStatus status = m_player->mediaStatus();
        if (status == MediaPlayer::LoadingMedia || status == MediaPlayer::NoMedia) return;
        // Asked for 1.5 s and ready 400 ms later, the player seeks to 1.9 s.
        const double at = m_pending->seconds + double(m_pending->asked.elapsed()) / 1000.0;
        m_pending.reset();
        m_player->setPosition(qint64(std::llround(at * 1000.0)));
    }

    MediaPlayer* m_player = nullptr;
    QString m_path;
    std::optional<Pending> m_pending;
};

PreviewSound::PreviewSound(QObject* parent)
    : QObject(parent), m_thread(new QThread(this)), m_worker(new Worker) {
    m_thread->setObjectName(QStringLiteral("timeline preview sound"));
    m_worker->moveToThread(m_thread);
    // The player goes on its own thread, as the thread ends.
    connect(m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
    m_thread->start();
}

PreviewSound::~PreviewSound() {
    // Blocks until the sound thread has ended, so no posted call can reach the Worker after this
    // object is gone.
    m_thread->quit();
    m_thread->wait();
}

void PreviewSound::playFrom(const QString& path, double seconds) {
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker, path, seconds] { worker->playFrom(path, seconds); }, Qt::QueuedConnection);
}

void PreviewSound::pause() {
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->pause(); }, Qt::QueuedConnection);
}

void PreviewSound::stop() {
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->stop(); }, Qt::QueuedConnection);
}

}  // namespace kelmora
