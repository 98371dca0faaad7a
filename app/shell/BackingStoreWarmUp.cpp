#include "BackingStoreWarmUp.h"

#include <QBackingStore>
#include <QEvent>
#include <QGuiApplication>
#include <QImage>
#include <QResizeEvent>
#include <QWidget>
#include <QWindow>
#include <atomic>
#include <chrono>

namespace kelmora {
namespace {

// The smallest page size; a larger one is only written more than once.
constexpr qsizetype kStorePageBytes = 4096;

std::atomic<int>& storesWriting() {
    static std::atomic<int> count{0};
    return count;
}

// Events after which the window's thread may free the picture: hiding or closing the window,
// its native window going or moving to another screen.
bool mayFreeThePicture(QEvent::Type type) {
    return type == QEvent::Hide || type == QEvent::Close || type == QEvent::PlatformSurface ||
           type == QEvent::ScreenChangeInternal;
}

// Events after which the window's thread paints, which replaces the picture first when it no
// longer has the window's size.
bool paintsThePicture(QEvent::Type type) {
    return type == QEvent::UpdateRequest || type == QEvent::UpdateLater || type == QEvent::Paint ||
           type == QEvent::Expose;
}

}  // namespace

void BackingStoreWarmUp::start(QWidget* window) {
    if (!window || !window->isWindow() || window->isVisible()) return;
    // On X11 (and off screen, in tests) a picture exists once it has a size; on other platforms
    // it may only exist inside a paint.
    const QString platform = QGuiApplication::platformName();
    if (platform != QLatin1String("xcb") && platform != QLatin1String("offscreen")) return;
    // The native window and its picture: made now, at the size about to be shown, instead of at
    // the first paint (which makes them only when they are missing or of another size).
    window->winId();
    QBackingStore* store = window->backingStore();
    if (!store || !window->windowHandle()) return;
    if (store->size() != window->size()) store->resize(window->size());
    QPaintDevice* device = store->paintDevice();
    if (!device || device->devType() != QInternal::Image) return;
    const auto* image = static_cast<const QImage*>(device);
    // constBits: bits() would copy the picture. The memory itself is writable.
    auto* bytes = const_cast<uchar*>(image->constBits());
    const qsizetype size = image->sizeInBytes();
    if (!bytes || size <= 0) return;
    ++storesWriting();
    std::future<void> writing = std::async(std::launch::async, [bytes, size] {
        // An atomic add of nothing: each page is written, each pixel left as it is.
        for (qsizetype at = 0; at < size; at += kStorePageBytes)
            __atomic_fetch_add(bytes + at, uchar(0), __ATOMIC_RELAXED);
        __atomic_fetch_add(bytes + size - 1, uchar(0), __ATOMIC_RELAXED);
        --storesWriting();
    });
    new BackingStoreWarmUp(window, std::move(writing));
}

bool BackingStoreWarmUp::running() {
    return storesWriting().load() > 0;
}

BackingStoreWarmUp::BackingStoreWarmUp(QWidget* window, std::future<void> writing)
    : QObject(window), m_window(window), m_writing(std::move(writing)) {
    window->installEventFilter(this);
    window->windowHandle()->installEventFilter(this);
}

BackingStoreWarmUp::~BackingStoreWarmUp() {
    // A child of the window: destroyed before the window frees its picture.
    if (m_writing.valid()) m_writing.wait();
}

bool BackingStoreWarmUp::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (m_writing.valid()) {
        // A paint into the picture may run beside the thread: its adds of nothing are atomic, so
        // they never undo a pixel painted meanwhile. Only a picture about to be replaced or freed
        // waits for it.
        QBackingStore* store = m_window->backingStore();
        // The native window's resize repaints at once, replacing the picture when its size
        // differs; a paint does when the window's size no longer is the picture's.
        const bool resized = type == QEvent::Resize && watched != m_window &&
                             (!store || static_cast<QResizeEvent*>(event)->size() != store->size());
        const bool replaced =
            resized || (paintsThePicture(type) && (!store || store->size() != m_window->size()));
        if (mayFreeThePicture(type) || replaced ||
            m_writing.wait_for(std::chrono::seconds(0)) == std::future_status::ready)
            finish();
    }
    return QObject::eventFilter(watched, event);
}

void BackingStoreWarmUp::finish() {
    m_writing.wait();
    m_writing = {};
    m_window->removeEventFilter(this);
    if (QWindow* handle = m_window->windowHandle()) handle->removeEventFilter(this);
    deleteLater();
}

}  // namespace kelmora
