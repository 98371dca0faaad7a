// The window's picture (its backing store) made as the window is shown and its pages written off
// the window's thread, while the window paints as it would have.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QLinearGradient>
#include <QPainter>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "app/shell/BackingStoreWarmUp.h"
#include "app/shell/KelmoraApp.h"
#include "app/shell/StudioWindow.h"

namespace kelmora {
namespace {

// What the window's picture was at the first paint of any widget in `window`.
class FirstPaintWatch : public QObject {
public:
    explicit FirstPaintWatch(QWidget* window) : m_window(window) { qApp->installEventFilter(this); }
    bool seen = false;
    QSize pictureSize;  // the picture's size in memory at that moment

protected:
    bool eventFilter(QObject* object, QEvent* event) override {
        if (!seen && event->type() == QEvent::Paint && object->isWidgetType() &&
            static_cast<QWidget*>(object)->window() == m_window) {
            seen = true;
            QPaintDevice* device = m_window->backingStore()->paintDevice();
            if (device && device->devType() == QInternal::Image)
                pictureSize = static_cast<QImage*>(device)->size();
        }
        return false;
    }

private:
    QWidget* m_window;
};

QImage pictureOf(QWidget* window) {
    QPaintDevice* device = window->backingStore()->paintDevice();
    if (!device || device->devType() != QInternal::Image) return {};
    return static_cast<QImage*>(device)->copy();
}

// A window with a child that does not fill all of it: the window's own background, a gradient
// and text.
class PaintedWindow : public QWidget {
public:
    PaintedWindow() {
        resize(420, 300);
        auto* child = new QWidget(this);
        child->setGeometry(40, 30, 200, 120);
        child->setAutoFillBackground(true);
        QPalette palette = child->palette();
        palette.setColor(QPalette::Window, QColor(30, 140, 90));
        child->setPalette(palette);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient g(0, 0, width(), height());
        g.setColorAt(0, QColor(20, 20, 60));
        g.setColorAt(1, QColor(200, 120, 40, 180));
        p.fillRect(rect().adjusted(10, 10, -10, -10), g);
        p.setPen(Qt::white);
        p.drawText(rect(), Qt::AlignBottom | Qt::AlignRight, QStringLiteral("Kelmora"));
    }
};

// The window's picture at the moment `window` was first maximised: its size then, or no size
// when it had none yet.
class MaximisedWatch : public QObject {
public:
    explicit MaximisedWatch(QWidget* window) : m_window(window) { window->installEventFilter(this); }
    bool seen = false;
    QSize pictureSize;

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (!seen && event->type() == QEvent::WindowStateChange &&
            m_window->windowState().testFlag(Qt::WindowMaximized)) {
            seen = true;
            if (QBackingStore* store = m_window->backingStore()) pictureSize = store->size();
        }
        return false;
    }

private:
    QWidget* m_window;
};

}  // namespace

// The studio's window is maximised before its picture is made: on X11, maximising a window that
// has its picture waits for the X server to have made it (the server clears a window-sized
// pixmap first). It shows maximised, with its picture made before the first frame as before.
TEST(BackingStoreWarmUp, TheStudioWindowIsMaximisedBeforeItsPictureIsMade) {
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:1"));
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    StudioWindow& window = app.window();
    MaximisedWatch maximised(&window);
    FirstPaintWatch watch(&window);
    app.show();
    ASSERT_TRUE(maximised.seen);
    EXPECT_TRUE(maximised.pictureSize.isEmpty())
        << "the picture was " << maximised.pictureSize.width() << " x "
        << maximised.pictureSize.height() << " when the window was maximised";
    EXPECT_TRUE(window.windowState().testFlag(Qt::WindowMaximized));
    EXPECT_TRUE(window.windowHandle()->windowStates().testFlag(Qt::WindowMaximized));
    EXPECT_EQ(window.backingStore()->size(), window.size());
    EXPECT_FALSE(watch.seen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(watch.seen || QTest::qWaitFor([&] { return watch.seen; }));
    EXPECT_EQ(watch.pictureSize, window.size() * window.devicePixelRatio());
}

// Showing the studio's window makes its picture at the window's size before the first frame (it
// used to be made by the first paint), and the first paint paints into that picture.
TEST(BackingStoreWarmUp, TheStudioWindowsPictureIsMadeAsItIsShownAndTheFirstPaintUsesIt) {
    KelmoraApp::Options options;
    options.engineBase = QUrl(QStringLiteral("http://127.0.0.1:1"));
    options.version = QStringLiteral("0.1.0");
    KelmoraApp app(options);
    StudioWindow& window = app.window();
    FirstPaintWatch watch(&window);
    app.show();
    ASSERT_NE(window.backingStore(), nullptr);
    EXPECT_EQ(window.backingStore()->size(), window.size()) << "made as the window is shown";
    EXPECT_FALSE(watch.seen);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    ASSERT_TRUE(watch.seen || QTest::qWaitFor([&] { return watch.seen; }));
    EXPECT_EQ(watch.pictureSize, window.size() * window.devicePixelRatio());
}

// The first frame of a window whose picture was made and written beforehand is the frame it
// paints without: the same pixels everywhere, the window's own background included.
TEST(BackingStoreWarmUp, TheFirstFrameIsTheSameWithThePictureWrittenBeforehand) {
    PaintedWindow plain, warmed;
    plain.show();
    BackingStoreWarmUp::start(&warmed);
    warmed.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&plain));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&warmed));
    QTest::qWait(50);
    const QImage a = pictureOf(&plain), b = pictureOf(&warmed);
    ASSERT_FALSE(a.isNull());
    EXPECT_EQ(a.size(), b.size());
    EXPECT_TRUE(a == b);
    EXPECT_FALSE(BackingStoreWarmUp::running());

    // A window resized after its picture was made gets a new picture at its first paint, once the
    // old one's pages are written: the same frame again, at the new size.
    PaintedWindow plainResized, warmedResized;
    BackingStoreWarmUp::start(&warmedResized);
    for (PaintedWindow* w : {&plainResized, &warmedResized}) {
        w->resize(520, 340);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    QTest::qWait(50);
    const QImage c = pictureOf(&plainResized), d = pictureOf(&warmedResized);
    EXPECT_EQ(d.size(), QSize(520, 340) * warmedResized.devicePixelRatio());
    EXPECT_TRUE(c == d);
    EXPECT_FALSE(BackingStoreWarmUp::running());

    // Resized right after it is shown, while its picture may still be written: the native
    // window's resize replaces the picture once the thread is done with it.
    PaintedWindow plainMoved, warmedMoved;
    BackingStoreWarmUp::start(&warmedMoved);
    for (PaintedWindow* w : {&plainMoved, &warmedMoved}) {
        w->show();
        w->resize(360, 260);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w));
    }
    QTest::qWait(50);
    const QImage e = pictureOf(&plainMoved), f = pictureOf(&warmedMoved);
    EXPECT_EQ(f.size(), QSize(360, 260) * warmedMoved.devicePixelRatio());
    EXPECT_TRUE(e == f);

    // Nothing is done for a window already shown.
    BackingStoreWarmUp::start(&plain);
    EXPECT_FALSE(BackingStoreWarmUp::running());
}

}  // namespace kelmora
