#pragma once
// Prints "painted" once a window has painted for the first time; the child then runs on (the
// benchmark watches the screen until its pixels settle, then ends it). Shared by the start-up
// benchmark's two children: the studio and the bare window. Before it,
// the child prints its marks ("marks main=12.1 qapp=30.4 ..."): milliseconds from the moment
// the benchmark started it (KELMORA_BENCH_T0, nanoseconds on the monotonic clock) to each step,
// then the processor time the child had spent by its first frame ("cpu": the window's thread;
// "allcpu": every thread), which a busy machine sways far less than the times from its start,
// and a line of the window's thread's processor time at each step ("cpumarks ...").
#include <QApplication>
#include <QBackingStore>
#include <QImage>
#include <QByteArray>
#include <QEvent>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <time.h>

namespace kelmora::bench {

// Nanoseconds on the monotonic clock, the same in every process.
inline qint64 monotonicNs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

// The child's steps to its first frame, each timed from the benchmark's start of the child.
class StartMarks {
public:
    static StartMarks& instance() {
        static StartMarks marks;
        return marks;
    }
    void mark(const char* step) {
        static const qint64 t0 = qgetenv("KELMORA_BENCH_T0").toLongLong();
        if (t0 == 0) return;
        m_line += ' ';
        m_line += step;
        m_line += '=';
        m_line += QByteArray::number(double(monotonicNs() - t0) / 1e6, 'f', 1);
        m_cpuLine += ' ';
        m_cpuLine += step;
        m_cpuLine += '=';
        m_cpuLine += QByteArray::number(threadMs(), 'f', 1);
    }
    // The processor time spent so far, on this thread and by the whole process.
    void markProcessorTime() {
        m_line += " cpu=" + QByteArray::number(threadMs(), 'f', 1);
        m_line += " allcpu=" + QByteArray::number(ms(CLOCK_PROCESS_CPUTIME_ID), 'f', 1);
    }
    QByteArray line() const { return "marks" + m_line; }
    // The window's thread's processor time at each step ("cpumarks main=3.1 qapp=20.4 ..."),
    // which says where its work went with far less of the machine's noise than the times.
    QByteArray cpuLine() const { return "cpumarks" + m_cpuLine; }

private:
    static double ms(clockid_t clock) {
        timespec ts{};
        clock_gettime(clock, &ts);
        return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
    }
    static double threadMs() { return ms(CLOCK_THREAD_CPUTIME_ID); }

    QByteArray m_line;
    QByteArray m_cpuLine;
};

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
            StartMarks::instance().mark("paint");
            // After this paint has reached the screen.
            QTimer::singleShot(0, [window = m_window] {
                // For comparing builds: the first frame's pixels, as the window's picture holds
                // them (KELMORA_BENCH_FIRST_FRAME names the PNG file).
                const QString frameFile = qEnvironmentVariable("KELMORA_BENCH_FIRST_FRAME");
                if (!frameFile.isEmpty() && window->backingStore()) {
                    QPaintDevice* device = window->backingStore()->paintDevice();
                    if (device && device->devType() == QInternal::Image)
                        static_cast<const QImage*>(device)->save(frameFile);
                }
                StartMarks::instance().mark("painted");
                StartMarks::instance().markProcessorTime();
                std::printf("%s\n", StartMarks::instance().line().constData());
                std::printf("%s\n", StartMarks::instance().cpuLine().constData());
                std::printf("painted\n");
                std::fflush(stdout);
                // For profiling the start alone (perf record on the child): end right here.
                if (qEnvironmentVariableIsSet("KELMORA_BENCH_EXIT_AT_FIRST_FRAME")) std::_Exit(0);
            });
        }
        return false;
    }

private:
    QWidget* m_window;
    bool m_seen = false;
};

}  // namespace kelmora::bench
