#pragma once
// The window's frame beat: everything that moves every frame without a Qt animation of its own
// (the busy spinners, the springs) redraws on it. Each member's repaint then falls in the same
// pass of the event loop as every other member's and as Qt's running animations (the beat is one
// of them), and the window paints the frame once. With a timer of their own each, four spinners
// on screen while a run works made the window paint four times a frame, each time through every
// translucent layer under them, and the X server copy each result to the screen.
//
//     FrameBeat::shared().join(this, [this] { update(); });   // on show
//     FrameBeat::shared().leave(this);                         // on hide
//
// A member leaves by itself when it is destroyed. The beat runs only while it has members.

#include <QAbstractAnimation>
#include <QHash>
#include <functional>

namespace kelmora {

class FrameBeat : public QAbstractAnimation {
    Q_OBJECT
public:
    explicit FrameBeat(QObject* parent = nullptr);

    // The application's beat, made on first use (a child of the application).
    static FrameBeat& shared();

    // Calls `onBeat` on every frame from now on; joining again replaces the call.
    void join(QObject* member, std::function<void()> onBeat);
    void leave(QObject* member);
    bool has(const QObject* member) const { return m_members.contains(member); }
    int memberCount() const { return int(m_members.size()); }

    int duration() const override { return -1; }

protected:
    void updateCurrentTime(int) override;

private:
    struct Member {
        std::function<void()> onBeat;
        QMetaObject::Connection gone;
    };
    QHash<const QObject*, Member> m_members;
};

}  // namespace kelmora
