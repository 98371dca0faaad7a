#include "MediaPlayer.h"

#include <QDebug>
#include <mutex>

#include "MediaModule.h"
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
