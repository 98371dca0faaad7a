#pragma once
// The preview's sound: a player on a thread of its own, so loading a file (which takes the
// playback pipeline a good part of a second) never holds up the window or the pictures. The
// preview says which file plays from which time; the player joins at the time the clock has
// reached by the moment the file is ready.
//
//     sound.playFrom(path, 1.5);   // plays `path` from 1.5 s (plus however long loading took)
//     sound.pause();

#include <QObject>
#include <QString>

class QThread;

namespace kelmora {

class PreviewSound : public QObject {
    Q_OBJECT
public:
    explicit PreviewSound(QObject* parent = nullptr);
    ~PreviewSound() override;

    // Plays `path` from `seconds` of the file.
    void playFrom(const QString& path, double seconds);
    void pause();
    // Lets the file go (the running order has no clips).
    void stop();

private:
    class Worker;
    QThread* m_thread;
    Worker* m_worker;
};

}  // namespace kelmora
