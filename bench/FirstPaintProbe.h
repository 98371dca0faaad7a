#pragma once
// Prints "painted" once a window has painted for the first time, then quits the event loop.
// Shared by the start-up benchmark's two children: the studio and the bare window.
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>

namespace kelmora::bench {

class FirstPaintProbe : public QObject {
public:
    explicit FirstPaintProbe(QWidget* window) : m_window(window) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (event->type() == QEvent::Paint && !m_seen && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == m_window) {
            m_seen = true;
            // After this paint has reached the screen.
            QTimer::singleShot(0, [] {
                std::printf("painted\n");
                std::fflush(stdout);
                QCoreApplication::exit(0);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

}  // namespace kelmora::bench
