#pragma once
// Work put off until the window has painted what a widget's showing asked for.

#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <functional>
#include <utility>

namespace kelmora {

namespace afterpaint {

// Waits for the window's next update (the paint of everything pending, a widget just shown
// among it) and calls the work once that paint is done; at the latest after `latestMs`.
class Waiter : public QObject {
public:
    Waiter(QObject* owner, QWidget* window, std::function<void()> work, int latestMs)
        : QObject(owner), m_window(window), m_work(std::move(work)) {
        window->installEventFilter(this);
        QTimer::singleShot(latestMs, this, [this] { run(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_window && event->type() == QEvent::UpdateRequest && !m_queued) {
            m_queued = true;
            // Queued before the paint runs: called once it is done.
            QMetaObject::invokeMethod(
                this, [this] { run(); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void run() {
        if (m_done) return;
        m_done = true;
        if (m_window) m_window->removeEventFilter(this);
        std::function<void()> work = std::move(m_work);
        deleteLater();
        work();
    }

    QPointer<QWidget> m_window;
    std::function<void()> m_work;
    bool m_queued = false;
    bool m_done = false;
};

}  // namespace afterpaint

// Calls `work` right after `widget`'s window has painted what is pending (a widget shown on a
// window already on screen is painted in its next update), so the work stays out of that frame's
// way; at once when the window is not on screen, and at the latest after `latestMs` when no
// paint comes. Nothing is called once `widget` is gone.
inline void afterWindowPaint(QWidget* widget, std::function<void()> work, int latestMs = 250) {
    QWidget* window = widget->window();
    const QWindow* handle = window->windowHandle();
    if (!handle || !handle->isExposed()) {
        work();
        return;
    }
    new afterpaint::Waiter(widget, window, std::move(work), latestMs);
}

}  // namespace kelmora
