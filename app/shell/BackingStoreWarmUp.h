#pragma once
// A window's picture (its backing store: at 1920 × 1080, 8 MB of shared memory the X server
// reads) is fresh memory when the window first paints, and the first write to each of its pages
// is a page fault, about 12 µs apiece on a virtual machine: a thousand or two of them inside the
// first frame, on the window's thread. BackingStoreWarmUp makes the window's native window and
// its picture just before the window is shown, at the size it is about to show at, and writes
// every page of the picture on a thread of its own while the window lays itself out and shows,
// leaving each pixel as it was.
//
// Each write is an atomic add of nothing, so the window may paint while the thread runs: no
// pixel it paints is undone. The picture is never freed or replaced under the thread: the
// window's hiding or closing, its native window going or changing screens, a resize or paint
// that replaces the picture (the window's size changed) and the window's destruction wait for the
// thread first. What the
// window paints and when is unchanged.

#include <QObject>
#include <future>

class QWidget;

namespace kelmora {

class BackingStoreWarmUp : public QObject {
public:
    // Call just before showing `window`, a top-level widget, with its size set. Does nothing when
    // the window is shown already, on platforms other than X11, or when the window keeps no
    // picture in memory of its own (an OpenGL window).
    static void start(QWidget* window);

    // True while some picture's pages are being written (tests).
    static bool running();

    ~BackingStoreWarmUp() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    BackingStoreWarmUp(QWidget* window, std::future<void> writing);
    void finish();

    QWidget* m_window;
    std::future<void> m_writing;
};

}  // namespace kelmora
