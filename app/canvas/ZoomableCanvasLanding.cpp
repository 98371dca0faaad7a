// A run's image read and decoded as it lands in the project's folder, before the engine answers.
#include <QDir>
#include <QFile>
#include <QPromise>
#include <QThreadPool>
#include <QtConcurrent>
#include <atomic>
#include <cerrno>
#include <mutex>
#include <utility>

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include "ZoomableCanvas.h"
#include "kit/PoolsAtEnd.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace {

// Watches wait on threads of their own, never behind the shared pool's work. Two: one ending
// its last decode while the next run's watch starts. Left to the process's end, like the
// decode pool; a decode still running there ends before the application does (a watch still
// waiting for its file is not waited for long).
QThreadPool& landingPool() {
    static QThreadPool* pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(2);
        PoolsAtEnd::add(*p, 3000);
        return p;
    }();
    return *pool;
}

bool isPngName(const char* name) {
    return QByteArray(name).toLower().endsWith(".png");
}

// A whole PNG: its signature first and its end chunk last. A file still being written in place
// is not, and is read again when it is closed.
bool isWholePng(const QByteArray& bytes) {
    static const QByteArray signature("\x89PNG\r\n\x1a\n", 8);
    static const QByteArray end("\0\0\0\0IEND\xae\x42\x60\x82", 12);
    return bytes.size() > signature.size() + end.size() && bytes.startsWith(signature) &&
           bytes.endsWith(end);
}

}  // namespace

struct ZoomableCanvas::Landing {
    QString folder;
    int inotify = -1;
    int wake = -1;
    QPromise<Decoded> promise;
    QFuture<Decoded> future;
    std::atomic<bool> landed{false};
    // The run's size (the generation area's): the decode's memory is made ready for it while
    // the engine works.
    QSize expected;
    std::mutex mutex;
    // Guarded by the mutex: the file the run named, once it has; or told to stop; and how the
    // board shows the image now, for the view made with the decode.
    QString named;
    bool stopped = false;
    Shown shown;
    quint64 shownChanges = 0;

    ~Landing() {
        if (inotify >= 0) ::close(inotify);
        if (wake >= 0) ::close(wake);
    }
    void nudge() const {
        const quint64 one = 1;
        if (wake >= 0) (void)!::write(wake, &one, sizeof one);
    }
};

void ZoomableCanvas::watchFolder(const QString& folder) {
    stopWatching();
    if (!isVisible() || folder.isEmpty()) return;
    auto landing = std::make_shared<Landing>();
    landing->folder = QDir::cleanPath(folder);
    landing->shown = shownNow();
    landing->expected = m_genSize.toSize();
    landing->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (landing->wake < 0) return;
    // Watched from now, before the run's request leaves: a file can't land unseen. A folder
    // that can't be watched (not made yet) still reads the named file on the watch's thread.
    landing->inotify = ::inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    if (landing->inotify >= 0 &&
        ::inotify_add_watch(landing->inotify, QFile::encodeName(landing->folder).constData(),
                            IN_CREATE | IN_MOVED_TO | IN_CLOSE_WRITE | IN_ONLYDIR) < 0) {
        ::close(landing->inotify);
        landing->inotify = -1;
    }
    landing->promise.start();
    landing->future = landing->promise.future();
    m_landing = landing;
    landingPool().start([landing] { watchForLanding(landing); });
}

void ZoomableCanvas::prefetchFile(const QString& path) {
    if (!isVisible() || path.isEmpty() || path == m_loadedKey) {
        stopWatching();
        return;
    }
    m_prefetchPath = path;
    m_prefetchChecked = false;
    if (const std::shared_ptr<Landing> landing = std::exchange(m_landing, nullptr)) {
        bool watching = false;
        {
            const std::lock_guard lock(landing->mutex);
            watching = !landing->stopped;
            if (watching) landing->named = path;
        }
        if (watching) {
            // The watch's thread has decoded the file if it landed, else reads it now.
            m_prefetch = landing->future;
            landing->nudge();
            return;
        }
    }
    m_prefetch = QtConcurrent::run(&workPool(),
                                   [path, shown = shownNow()] { return readAhead(path, shown); });
}

void ZoomableCanvas::stopWatching() {
    if (!m_landing) return;
    {
        const std::lock_guard lock(m_landing->mutex);
        // A watch told the run's file finishes by itself: its decode is the one read ahead.
        if (m_landing->named.isEmpty()) m_landing->stopped = true;
    }
    m_landing->nudge();
    m_landing.reset();
}

void ZoomableCanvas::noteShown() {
    if (!m_landing) return;
    const Shown shown = shownNow();
    const std::lock_guard lock(m_landing->mutex);
    m_landing->shown = shown;
    ++m_landing->shownChanges;
}

ZoomableCanvas::Decoded ZoomableCanvas::decodeLanded(QByteArray bytes, Landing& landing) {
    Decoded decoded{CanvasImage::fromBytes(bytes), {}, std::move(bytes)};
    // The view for the board as it shows now: made again should the board change meanwhile
    // (a fit as the run's card appears), a few times at most.
    for (int round = 0; round < 3; ++round) {
        Shown shown;
        quint64 changes = 0;
        {
            const std::lock_guard lock(landing.mutex);
            shown = landing.shown;
            changes = landing.shownChanges;
        }
        decoded.view = viewAhead(decoded.image, shown);
        const std::lock_guard lock(landing.mutex);
        if (changes == landing.shownChanges) break;
    }
    return decoded;
}

bool ZoomableCanvas::hasLandedImage() const {
    return m_landing && m_landing->landed;
}

void ZoomableCanvas::watchForLanding(std::shared_ptr<Landing> landing) {
    // A session's first run (or the first at a new size) finds no memory written before: it is
    // written now, while the engine works, rather than by the decode. Files landing meanwhile
    // wait in the watch's queue.
    CanvasImage::prepareDecode(landing->expected);
    std::optional<Decoded> landed;
    QString landedPath;
    QString named;
    for (;;) {
        {
            const std::lock_guard lock(landing->mutex);
            if (landing->stopped) {
                landing->future.cancel();
                landing->promise.finish();
                return;
            }
            named = landing->named;
        }
        if (!named.isEmpty()) break;
        pollfd waits[2] = {{landing->wake, POLLIN, 0}, {landing->inotify, POLLIN, 0}};
        // Once a file has landed, only the run's naming it (or the end) is waited for.
        const nfds_t count = landed || landing->inotify < 0 ? 1 : 2;
        if (::poll(waits, count, -1) < 0 && errno != EINTR) {
            // Nothing more can be watched: the named file is read when the run names it.
            const std::lock_guard lock(landing->mutex);
            landing->stopped = landing->named.isEmpty();
            continue;
        }
        if (waits[0].revents & POLLIN) {
            quint64 counter = 0;
            (void)!::read(landing->wake, &counter, sizeof counter);
        }
        if (count < 2 || !(waits[1].revents & POLLIN)) continue;
        alignas(inotify_event) char events[16 * 1024];
        const ssize_t got = ::read(landing->inotify, events, sizeof events);
        for (ssize_t at = 0; got > 0 && at < got && !landed;) {
            const auto* event = reinterpret_cast<const inotify_event*>(events + at);
            at += ssize_t(sizeof(inotify_event) + event->len);
            if (event->len == 0 || (event->mask & IN_ISDIR) || !isPngName(event->name)) continue;
            const QString path =
                landing->folder + QLatin1Char('/') + QFile::decodeName(event->name);
            QByteArray bytes = fileBytesAhead(path);
            if (!isWholePng(bytes)) continue;
            landed = decodeLanded(std::move(bytes), *landing);
            landedPath = path;
            landing->landed = true;
        }
    }
    // The run named its file: what landed if that was it, else the file as it reads now.
    Decoded result = landed && landedPath == QDir::cleanPath(named)
                         ? std::move(*landed)
                         : decodeLanded(fileBytesAhead(named), *landing);
    landing->promise.addResult(std::move(result));
    landing->promise.finish();
}

}  // namespace kelmora
