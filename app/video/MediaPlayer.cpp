#include "MediaPlayer.h"

#include <QCoreApplication>
#include <QDebug>
#include <QElapsedTimer>
#include <QPointer>
#include <QThreadPool>
#include <QTimer>
#include <QWidget>
#include <mutex>
#include <utility>
#include <vector>

#include "MediaModule.h"
#include "app/design/ImageCache.h"
#include "kit/WorkPool.h"
#include "kit/StudioModule.h"

namespace kelmora {

namespace {

StudioModule& mediaModule() {
    static StudioModule media(QStringLiteral("kelmora_media"));
    return media;
}

const MediaModule* media() {
    static const MediaModule* const module = [] {
        auto* entry = mediaModule().entry<decltype(kelmora_media_module)>("kelmora_media_module");
        if (!entry) qWarning().noquote() << "Playback is unavailable:" << mediaModule().error();
        return entry ? entry() : nullptr;
    }();
    return module;
}

// How long a visit's page has shown before playback is readied: the workspace switch fades the
// studio in over 0.3 s, its first paints coming meanwhile, and setting Qt Multimedia up beside
// those paints stretched them by tens of milliseconds (its libraries loaded, GStreamer's plugin
// registry checked, at times by a helper process forked for a plugin that changed).
constexpr int kSettleMs = 300;
// How often it looks again while the page's pictures are still being decoded.
constexpr int kPicturesWaitMs = 50;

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
    // Pictures still being decoded (the video studio's posters, on the work pool) come first: Qt
    // Multimedia's set-up (its libraries loaded, GStreamer's plugins checked) would share the
    // cores with them and hold them back.
    if (!w.started && (ImageCache::decodePool().activeThreadCount() > 0 ||
                       workPool().activeThreadCount() > 0)) {
        QTimer::singleShot(kPicturesWaitMs, w.page, &continueWarmUp);
        return;
    }
    if (!w.prepared) {
        startPreparing();
        return;
    }
    w.ready = true;
    MediaPlayer::prepareWindowThread();
}

}  // namespace

// Turns the backend's reports into the player's signals; silent once the player is going.
class MediaPlayer::Events final : public MediaEvents {
public:
    explicit Events(MediaPlayer* player) : m_player(player) {}
    void mute() { m_player = nullptr; }

    void mediaStatusChanged(int status) override {
        if (m_player) emit m_player->mediaStatusChanged(MediaStatus(status));
    }
    void playbackStateChanged(int state) override {
        if (m_player) emit m_player->playbackStateChanged(PlaybackState(state));
    }
    void positionChanged(qint64 ms) override {
        if (m_player) emit m_player->positionChanged(ms);
    }
    void durationChanged(qint64 ms) override {
        if (m_player) emit m_player->durationChanged(ms);
    }
    void errorOccurred(const QString& message) override {
        if (m_player) emit m_player->errorOccurred(message);
    }
    void frameChanged(const QImage& frame) override {
        if (m_player) emit m_player->frameChanged(frame);
    }

private:
    MediaPlayer* m_player;
};

MediaPlayer::MediaPlayer(Outputs outputs, QObject* parent)
    : QObject(parent), m_events(std::make_unique<Events>(this)) {
    if (const MediaModule* module = media())
        m_backend.reset(
            module->player(m_events.get(), outputs.testFlag(Audio), outputs.testFlag(Video)));
}

MediaPlayer::~MediaPlayer() {
    m_events->mute();
    m_backend.reset();
}

bool MediaPlayer::available() {
    return media() != nullptr;
}

void MediaPlayer::prepare() {
    static std::once_flag once;
    std::call_once(once, [] {
        if (const MediaModule* module = media()) module->prepare();
    });
}

void MediaPlayer::prepareWindowThread() {
    if (const MediaModule* module = media()) module->prepareWindowThread();
}

void MediaPlayer::warmUp(QWidget* page) {
    WarmUp& w = warmUpState();
    if (w.ready) return;
    w.page = page;
    w.shown.start();
    QTimer::singleShot(kSettleMs, page, &continueWarmUp);
}

bool MediaPlayer::prepared() {
    return warmUpState().prepared;
}

void MediaPlayer::whenPrepared(QObject* context, std::function<void()> then) {
    WarmUp& w = warmUpState();
    if (w.prepared) {
        then();
        return;
    }
    w.waiting.emplace_back(context, std::move(then));
    startPreparing();
}

QString MediaPlayer::unavailableText() {
    return QStringLiteral("Playback couldn't be loaded (%1)").arg(mediaModule().error());
}

void MediaPlayer::setSource(const QUrl& source) {
    if (m_backend) {
        m_backend->setSource(source);
        return;
    }
    m_source = source;
    const MediaStatus status = source.isEmpty() ? NoMedia : InvalidMedia;
    if (status != m_status) {
        m_status = status;
        emit mediaStatusChanged(status);
    }
    if (status == InvalidMedia) emit errorOccurred(unavailableText());
}

QUrl MediaPlayer::source() const {
    return m_backend ? m_backend->source() : m_source;
}

void MediaPlayer::play() {
    if (m_backend) m_backend->play();
}

void MediaPlayer::pause() {
    if (m_backend) m_backend->pause();
}

void MediaPlayer::stop() {
    if (m_backend) m_backend->stop();
}

qint64 MediaPlayer::position() const {
    return m_backend ? m_backend->position() : 0;
}

qint64 MediaPlayer::duration() const {
    return m_backend ? m_backend->duration() : 0;
}

void MediaPlayer::setPosition(qint64 ms) {
    if (m_backend) m_backend->setPosition(ms);
}

MediaPlayer::MediaStatus MediaPlayer::mediaStatus() const {
    return m_backend ? MediaStatus(m_backend->mediaStatus()) : m_status;
}

MediaPlayer::PlaybackState MediaPlayer::playbackState() const {
    return m_backend ? PlaybackState(m_backend->playbackState()) : StoppedState;
}

QString MediaPlayer::errorString() const {
    if (m_backend) return m_backend->errorString();
    return m_status == InvalidMedia ? unavailableText() : QString();
}

}  // namespace kelmora
