// A widget's kept layer painted ahead on the work pool: the next paint at that size takes it
// instead of painting on the window's thread; one asked for before a worker began on it is
// painted by the one asking, one a worker is still on is painted afresh rather than waited for,
// and one for another size is dropped.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "app/design/DT.h"
#include "app/design/PaintedLayer.h"
#include "kit/WorkPool.h"

using namespace kelmora;

namespace {

// A layer's paint that fills it with `colour` and counts the paints made on the calling thread
// of the test (the window's) and elsewhere.
struct CountedPaint {
    QColor colour;
    std::atomic<int> here{0}, elsewhere{0};
    QThread* window = QThread::currentThread();

    std::function<void(QPainter&)> paint() {
        return [this](QPainter& p) {
            (QThread::currentThread() == window ? here : elsewhere) += 1;
            p.fillRect(QRect(0, 0, 4096, 4096), colour);
        };
    }
};

// Keeps every thread of the work pool busy until released.
struct WorkPoolHeld {
    QSemaphore started, release;
    int threads = workPool().maxThreadCount();
    WorkPoolHeld() {
        for (int i = 0; i < threads; ++i)
            workPool().start([this] {
                started.release();
                release.acquire();
            });
        started.acquire(threads);
    }
    ~WorkPoolHeld() {
        release.release(threads);
        workPool().waitForDone();
    }
};

}  // namespace

TEST(PaintedLayer, ALayerPaintedAheadIsTakenByThePaintThatAsksForItsSize) {
    const QSize size(200, 40);
    PaintedLayer layer;
    CountedPaint ahead{Qt::red}, onWindow{Qt::blue};
    layer.paintAhead(size, 1, {}, ahead.paint());
    EXPECT_TRUE(layer.hasAhead());
    workPool().waitForDone();
    const QImage& image = layer.get(size, 1, {}, onWindow.paint());
    EXPECT_EQ(ahead.elsewhere, 1);
    EXPECT_EQ(onWindow.here + onWindow.elsewhere, 0);
    EXPECT_EQ(image.size(), size);
    EXPECT_EQ(image.pixelColor(10, 10), QColor(Qt::red));
    EXPECT_FALSE(layer.hasAhead());

    // The layer kept is that size already: nothing is painted ahead, nothing painted again.
    layer.paintAhead(size, 1, {}, ahead.paint());
    EXPECT_FALSE(layer.hasAhead());
    layer.get(size, 1, {}, onWindow.paint());
    EXPECT_EQ(onWindow.here, 0);
}

TEST(PaintedLayer, ALayerPaintedAheadForAnotherSizeOrKeyIsDropped) {
    struct Case {
        QSize size;
        qreal dpr;
        QVariantList key;
    };
    for (const Case& asked : {Case{{201, 40}, 1, {}}, Case{{200, 40}, 2, {}},
                              Case{{200, 40}, 1, {QStringLiteral("lit")}}}) {
        PaintedLayer layer;
        CountedPaint ahead{Qt::red}, onWindow{Qt::blue};
        layer.paintAhead({200, 40}, 1, {}, ahead.paint());
        workPool().waitForDone();
        const QImage& image = layer.get(asked.size, asked.dpr, asked.key, onWindow.paint());
        EXPECT_EQ(onWindow.here, 1);
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
        EXPECT_FALSE(layer.hasAhead());
    }
}

TEST(PaintedLayer, ALayerNoWorkerHasBegunIsPaintedByThePaintThatAsks) {
    const QSize size(120, 50);
    PaintedLayer layer;
    CountedPaint ahead{Qt::green}, onWindow{Qt::blue};
    {
        WorkPoolHeld held;
        layer.paintAhead(size, 1, {}, ahead.paint());
        // Every worker is busy: the paint takes the layer's own work on itself, never waits.
        const QImage& image = layer.get(size, 1, {}, onWindow.paint());
        EXPECT_EQ(ahead.here, 1);
        EXPECT_EQ(onWindow.here, 0);
        EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::green));
    }
    EXPECT_EQ(ahead.elsewhere, 0);
}

TEST(PaintedLayer, ALayerAWorkerIsStillOnIsPaintedAfreshNotWaitedFor) {
    const QSize size(120, 50);
    PaintedLayer layer;
    QSemaphore begun, finish;
    CountedPaint onWindow{Qt::blue};
    layer.paintAhead(size, 1, {}, [&](QPainter& p) {
        begun.release();
        finish.acquire();
        p.fillRect(QRect(0, 0, 4096, 4096), Qt::red);
    });
    begun.acquire();
    const QImage& image = layer.get(size, 1, {}, onWindow.paint());
    EXPECT_EQ(onWindow.here, 1);
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::blue));
    finish.release();
    workPool().waitForDone();
    // What the worker finished later is not taken over the layer painted meanwhile.
    EXPECT_EQ(layer.get(size, 1, {}, onWindow.paint()).pixelColor(5, 5), QColor(Qt::blue));
    EXPECT_EQ(onWindow.here, 1);
}

TEST(PaintedLayer, GlassPaintedAheadOnAWorkerIsThePictureTheWindowWouldPaint) {
    // A bar's glass: the material with its sheen, a fill and a hairline, at two pixel ratios.
    const auto glass = [](QRect r) {
        return [r](QPainter& p) {
            p.setRenderHint(QPainter::Antialiasing);
            Glass::paintBG(p, r, Shape::rounded(16));
            Glass::fillShape(p, r, Shape::rounded(16), DT::white(0.05));
            Glass::paintInnerBorder(p, r, Shape::rounded(16), DT::white(0.14), 1);
        };
    };
    for (const qreal dpr : {1.0, 2.0}) {
        const QSize size(517, 41);
        PaintedLayer ahead, onWindow;
        ahead.paintAhead(size, dpr, {}, glass(QRect(QPoint(0, 0), size)));
        workPool().waitForDone();
        CountedPaint unused{Qt::blue};
        const QImage fromWorker = ahead.get(size, dpr, {}, unused.paint());
        EXPECT_EQ(unused.here, 0);
        const QImage painted = onWindow.get(size, dpr, {}, glass(QRect(QPoint(0, 0), size)));
        EXPECT_EQ(fromWorker, painted) << "at pixel ratio " << dpr;
    }
}
