#pragma once
// Plays one clip of the audio studio at a time, streamed from its file. A clip is known by its
// file name alone (all clips lie in one folder). Each clip gets a player of its own, and every
// report (end of playback, an error) is taken only from the current clip's player, so a late
// report of an earlier clip never clears a newer one.

#include <QObject>
#include <QString>
#include <optional>

namespace kelmora {

class MediaPlayer;

class SoundPlayer : public QObject {
    Q_OBJECT
public:
    explicit SoundPlayer(QObject* parent = nullptr);
    ~SoundPlayer() override;

    // The file name of the clip playing, none when nothing plays.
    std::optional<QString> playing() const { return m_playing; }

    // Starts the clip, or stops it when it is the one playing. Until playback has been readied
    // (MediaPlayer::warmUp) the clip shows as playing at once and starts once it is.
    void toggle(const QString& path);
    // Stops whatever plays.
    void stop();

signals:
    void playingChanged();
    // A clip that could not be played (its file name); playback has been cleared.
    void failed(const QString& fileName);

private:
    void clear();
    void start(const QString& path);
    void setPlaying(std::optional<QString> name);

    MediaPlayer* m_player = nullptr;
    // Advances as playback is cleared, so a clip waiting to start knows it was stopped.
    quint64 m_turn = 0;
    std::optional<QString> m_playing;
};

}  // namespace kelmora
