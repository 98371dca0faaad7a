#pragma once
// Lets a window's next frame wait for a turn of the event loop. Work that changes much of the
// window at once (another project's history arriving: the canvas's image, its bars, a new fit)
// posts the frame that shows it, and Qt paints a frame posted during an event right after that
// event, ahead of the timers and input due meanwhile. Held, the frame comes once those have run:
// one frame still paints everything that changed, nothing is lost or painted twice, and no
// event of the window's thread is the work and its frame back to back. Work waiting for the
// window's next frame (`afterWindowPaint`) waits for the held one: nothing sees the window's
// request for a frame before the hold ends.
//
//     m_frameHold.hold(this);   // after changing the views; the frame follows a turn later

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <utility>

namespace kelmora {

class FrameHold : public QObject {
public:
    explicit FrameHold(QObject* parent = nullptr) : QObject(parent) {
        m_release.setSingleShot(true);
        // A timer of its own rather than a posted call: posted calls run before the timers due.
        m_release.setInterval(0);
        connect(&m_release, &QTimer::timeout, this, &FrameHold::release);
    }
    // A frame asked for is never left behind: the window asks for none again until it has had
    // the one it asked for.
    ~FrameHold() override { release(); }

    // Holds the frame of `widget`'s window (painting and putting it on screen) until the event
    // loop's next turn.
    void hold(QWidget* widget) {
        QWidget* window = widget ? widget->window() : nullptr;
        if (!window || !window->isVisible()) return;
        if (m_window != window) {
            release();
            m_window = window;
            // On the application, whose filters see an event before the window's own do.
            QCoreApplication::instance()->installEventFilter(this);
            m_filtering = true;
        }
        m_release.start();
    }
    bool isHolding() const { return m_filtering; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::UpdateRequest) {
            m_owed = true;
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    void release() {
        m_release.stop();
        QWidget* window = m_window;
        m_window = nullptr;
        if (std::exchange(m_filtering, false) && QCoreApplication::instance())
            QCoreApplication::instance()->removeEventFilter(this);
        if (std::exchange(m_owed, false) && window)
            QCoreApplication::postEvent(window, new QEvent(QEvent::UpdateRequest),
                                        Qt::LowEventPriority);
    }

    QPointer<QWidget> m_window;
    QTimer m_release;
    // A frame was asked for while held.
    bool m_owed = false;
    bool m_filtering = false;
};

}  // namespace kelmora
