#pragma once
// A named pipe that notices readers. Opening a pipe for reading waits until something opens it
// for writing, which never happens for a pipe named "x.png" in a user's folder: the reader
// would wait forever. The probe watches from a thread of its own; when anything opens the pipe
// for reading it opens and closes the writing end at once, so that reader sees an empty file
// and goes on, and the probe remembers that the pipe was opened. A test asserts it never was.

#include <QByteArray>
#include <QFile>
#include <QString>
#include <atomic>
#include <chrono>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kelmora::test {

class FifoProbe {
public:
    explicit FifoProbe(const QString& path) : m_path(QFile::encodeName(path)) {
        m_made = ::mkfifo(m_path.constData(), 0600) == 0;
        if (!m_made) return;
        m_watch = std::thread([this] {
            while (!m_stop) {
                // Succeeds only while a reader has the pipe open (or waits in open).
                const int fd = ::open(m_path.constData(), O_WRONLY | O_NONBLOCK);
                if (fd >= 0) {
                    m_opened = true;
                    ::close(fd);
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            }
        });
    }
    ~FifoProbe() {
        m_stop = true;
        if (m_watch.joinable()) m_watch.join();
    }
    FifoProbe(const FifoProbe&) = delete;
    FifoProbe& operator=(const FifoProbe&) = delete;

    bool made() const { return m_made; }
    // True once anything has opened the pipe to read it.
    bool wasOpened() const { return m_opened; }

private:
    QByteArray m_path;
    bool m_made = false;
    std::atomic<bool> m_stop{false};
    std::atomic<bool> m_opened{false};
    std::thread m_watch;
};

}  // namespace kelmora::test
