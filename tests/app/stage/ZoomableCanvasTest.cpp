// The zoomable canvas driven by real mouse and wheel events: the region it reports, resizing
// the generation area by its handles, when it fits, how it reports its magnification, and that
// what it paints is the image at the magnification on screen.
#include <gtest/gtest.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QSaveFile>
#include <QScreen>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QWheelEvent>
#include <cmath>

#include "TestEnv.h"
#include "app/canvas/CanvasGeometry.h"
#include "app/canvas/ZoomableCanvas.h"
#include "app/design/DT.h"
#include "kit/WorkPool.h"

using namespace kelmora;

namespace {

// A shown canvas of a fixed size and a folder for its images.
struct CanvasFixture {
    QTemporaryDir dir;
    ZoomableCanvas canvas;
    QList<std::optional<QRectF>> regions;
    QList<QSizeF> resizes;
    QList<qreal> zooms;

    CanvasFixture() {
        canvas.resize(1200, 800);
        canvas.show();
        QObject::connect(&canvas, &ZoomableCanvas::regionChanged,
                         [this](std::optional<QRectF> r) { regions.append(r); });
        QObject::connect(&canvas, &ZoomableCanvas::resized,
                         [this](QSizeF s) { resizes.append(s); });
        QObject::connect(&canvas, &ZoomableCanvas::zoomed, [this](qreal z) { zooms.append(z); });
    }

    // A PNG of that size: red on the left half, blue on the right.
    QString image(int w, int h, const QString& name = "image.png") {
        QImage img(w, h, QImage::Format_RGB32);
        img.fill(Qt::blue);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w / 2; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
        const QString path = dir.filePath(name);
        img.save(path);
        return path;
    }

    // Applies the inputs and lets the deferred fit run.
    void apply(const ZoomableCanvas::Inputs& in) {
        canvas.apply(in);
        QCoreApplication::processEvents();
    }

    // The screen point over the middle of the area's right edge, `outside` pixels beyond it.
    QPoint rightEdge(qreal outside = 0) const {
        const QRectF g = canvas.genRect();
        return (canvas.fromBoard(QPointF(g.right(), g.center().y())) + QPointF(outside, 0))
            .toPoint();
    }

    static ZoomableCanvas::Inputs area(QSizeF size, std::optional<QString> image = std::nullopt) {
        ZoomableCanvas::Inputs in;
        in.imagePath = image;
        in.genSize = size;
        return in;
    }

    QImage render() {
        QImage out(canvas.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(Qt::transparent);
        canvas.render(&out);
        return out;
    }

    // A 512 × 512 area showing a picture of its own, settled: what a run's new image replaces.
    void showAnImage() {
        apply(area({512, 512}, image(512, 512, "shown.png")));
        canvas.settle();
    }

    // Shows `path` as a 512 × 512 area and gives the colours on screen in the middle of the
    // picture's left and right halves (none when it is not shown at that size).
    std::pair<QColor, QColor> shownHalves(const QString& path) {
        apply(area({512, 512}, path));
        canvas.settle();
        if (canvas.imageSize() != QSize(512, 512) || !canvas.imageRect()) return {};
        const QPointF topLeft = canvas.imageRect()->topLeft();
        const QImage frame = render();
        const auto colourAt = [&](QPointF imagePoint) {
            return QColor(frame.pixel(canvas.fromBoard(topLeft + imagePoint).toPoint()));
        };
        return {colourAt({128, 256}), colourAt({384, 256})};
    }
};

// A square picture of one colour, as the PNG bytes a run hands over ahead of its file.
QByteArray greenPngBytes(int side) {
    QImage green(side, side, QImage::Format_RGB32);
    green.fill(Qt::green);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    if (!buffer.open(QIODevice::WriteOnly) || !green.save(&buffer, "PNG")) return {};
    return bytes;
}

// A view prepared from the green bytes handed over: green from corner to corner.
void expectGreenCornerToCorner(const CanvasView& shown) {
    ASSERT_FALSE(shown.isNull());
    const QImage pixels = shown.pixels.convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(QColor(pixels.pixel(0, 0)), QColor(Qt::green));
    EXPECT_EQ(QColor(pixels.pixel(pixels.width() - 1, pixels.height() - 1)), QColor(Qt::green));
}

bool writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Every worker of the studio's work pool kept busy from its making until release() (or its end),
// so work asked of the pool meanwhile does not run.
class HeldPool {
public:
    HeldPool() {
        QThreadPool& pool = workPool();
        pool.waitForDone();
        for (int i = 0; i < m_workers; ++i)
            pool.start([this] {
                m_started.release();
                m_release.acquire();
            });
        m_started.acquire(m_workers);
    }
    ~HeldPool() { release(); }
    void release() {
        if (m_held) m_release.release(m_workers);
        m_held = false;
        workPool().waitForDone();
    }

private:
    const int m_workers = workPool().maxThreadCount();
    QSemaphore m_started, m_release;
    bool m_held = true;
};

}  // namespace

TEST(ZoomableCanvas, ReportsTheRegionTheAreaSelects) {
    struct Case {
        const char* what;
        std::optional<QSize> image;
        QSizeF area;
        std::optional<QRectF> expected;
    };
    const std::vector<Case> cases = {
        {"no image", std::nullopt, {768, 1024}, std::nullopt},
        {"the whole image", QSize(1024, 1024), {1024, 1024}, std::nullopt},
        {"an area larger than the image", QSize(800, 600), {1024, 1024}, std::nullopt},
        {"92 % of the image", QSize(1000, 1000), {1000, 920}, std::nullopt},
        {"91 % of the image", QSize(1000, 1000), {1000, 910}, QRectF(0, 45, 1000, 910)},
        {"a quarter of an image twice the size",
         QSize(2048, 2048),
         {1024, 1024},
         QRectF(512, 512, 1024, 1024)},
        {"an overlap 31 wide", QSize(31, 2048), {1024, 1024}, std::nullopt},
        {"an overlap 32 wide", QSize(32, 2048), {1024, 1024}, QRectF(0, 512, 32, 1024)},
    };
    for (const Case& c : cases) {
        CanvasFixture f;
        ZoomableCanvas::Inputs in;
        if (c.image) in.imagePath = f.image(c.image->width(), c.image->height());
        in.genSize = c.area;
        f.apply(in);
        ASSERT_FALSE(f.regions.isEmpty()) << c.what;
        EXPECT_EQ(f.regions.last(), c.expected) << c.what;
        // The decoded image does not change the report.
        f.canvas.settle();
        EXPECT_EQ(f.regions.last(), c.expected) << c.what;
    }
}

TEST(ZoomableCanvas, AnUnreadableImageShowsAsNoImage) {
    CanvasFixture f;
    const QString path = f.dir.filePath("broken.png");
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("not a picture");
    file.close();
    f.apply(CanvasFixture::area({512, 512}, path));
    f.canvas.settle();
    EXPECT_FALSE(f.canvas.imageSize());
    ASSERT_FALSE(f.regions.isEmpty());
    EXPECT_EQ(f.regions.last(), std::nullopt);
}

// While another studio shows, the canvas only notes the image it is handed; shown again, it
// shows the last one handed over: a project without images after a run's image shows none.
TEST(ZoomableCanvas, AHiddenCanvasShowsOnlyTheLastImageHandedOverWhenShownAgain) {
    struct Case {
        const char* name;
        bool thenAnother;  // another image after the run's, or none
    };
    for (const Case c : {Case{"then none", false}, Case{"then another", true}}) {
        SCOPED_TRACE(c.name);
        CanvasFixture f;
        f.showAnImage();
        f.canvas.hide();
        f.apply(CanvasFixture::area({512, 512}, f.image(640, 480, "run.png")));
        const QString other = f.image(320, 240, "other.png");
        f.apply(
            CanvasFixture::area({512, 512}, c.thenAnother ? std::optional(other) : std::nullopt));
        f.canvas.show();
        f.canvas.settle();
        if (c.thenAnother) {
            EXPECT_EQ(f.canvas.imageSize(), QSize(320, 240));
            EXPECT_EQ(f.canvas.imagePath(), other);
        } else {
            EXPECT_EQ(f.canvas.imageSize(), std::nullopt);
            EXPECT_EQ(f.canvas.imagePath(), QString());
        }
    }
}

// The size an image's history entry records lays it out at once, the file not read on the
// window's thread; should the picture decoded turn out another size, its own size wins. Without
// a recorded size the file's header gives it.
TEST(ZoomableCanvas, AnImageIsLaidOutAtItsRecordedSizeUntilItsDecodeSaysOtherwise) {
    CanvasFixture f;
    const QString path = f.image(800, 600);
    ZoomableCanvas::Inputs in = CanvasFixture::area({1024, 1024}, path);
    in.imageSize = QSize(1024, 1024);
    f.apply(in);
    EXPECT_EQ(f.canvas.imageSize(), QSize(1024, 1024));
    f.canvas.settle();
    EXPECT_EQ(f.canvas.imageSize(), QSize(800, 600));
    ASSERT_FALSE(f.regions.isEmpty());
    EXPECT_EQ(f.regions.last(), std::nullopt);

    const QString other = f.image(640, 480, "other.png");
    f.apply(CanvasFixture::area({1024, 1024}, other));
    EXPECT_EQ(f.canvas.imageSize(), QSize(640, 480));
}

// A run's image handed over as its bytes arrived is shown from those bytes once its path comes,
// without reading the file; the next path is read from its file as ever.
TEST(ZoomableCanvas, AnImageHandedOverAheadIsShownFromItsBytes) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({512, 512}));
    // On disk the picture is red and blue; the bytes handed over are green, so the test tells
    // which one the canvas shows.
    const QString path = f.image(512, 512, "new.png");
    const QByteArray bytes = greenPngBytes(512);
    ASSERT_FALSE(bytes.isEmpty());
    f.canvas.prefetch(path, bytes);

    const auto colourAt = [&f](QPointF imagePoint) {
        const QRectF image = *f.canvas.imageRect();
        const QPoint at = f.canvas.fromBoard(image.topLeft() + imagePoint).toPoint();
        return QColor(f.render().pixel(at));
    };
    f.apply(CanvasFixture::area({512, 512}, path));
    f.canvas.settle();
    ASSERT_EQ(f.canvas.imageSize(), QSize(512, 512));
    EXPECT_EQ(colourAt({128, 256}), QColor(Qt::green));
    EXPECT_EQ(colourAt({384, 256}), QColor(Qt::green));

    const QString other = f.image(512, 512, "other.png");
    f.apply(CanvasFixture::area({512, 512}, other));
    f.canvas.settle();
    EXPECT_EQ(colourAt({128, 256}), QColor(Qt::red));
    EXPECT_EQ(colourAt({384, 256}), QColor(Qt::blue));
}

// A widget over the canvas that counts its paints, as the canvas area's bars and cards do.
class CountsPaints : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override {
        ++paints;
        QPainter(this).fillRect(rect(), QColor(10, 20, 30));
    }
};

// A new image in the place of the last repaints that place only: the views over the rest of the
// canvas are left as they are. One of another size or place repaints the whole canvas. Either
// way the screen shows the new picture.
TEST(ZoomableCanvas, AnImageInThePlaceOfTheLastRepaintsOnlyThatPlace) {
    CanvasFixture f;
    auto* bar = new CountsPaints(&f.canvas);
    bar->setGeometry(0, 0, 1200, 40);
    bar->show();
    f.showAnImage();
    ASSERT_TRUE(test::waitUntil([&] { return !f.canvas.isLoading(); }));
    QCoreApplication::processEvents();
    // The image's place on screen.
    const auto place = [&f] {
        const QRectF image = *f.canvas.imageRect();
        return QRectF(f.canvas.fromBoard(image.topLeft()), f.canvas.fromBoard(image.bottomRight()))
            .toAlignedRect();
    };
    ASSERT_TRUE(f.canvas.imageRect());
    ASSERT_FALSE(place().intersects(bar->geometry()));

    struct Case {
        const char* name;
        QSize size;
        QColor colour;
        bool barRepainted;
    };
    const QList<Case> cases = {
        {"the same size", {512, 512}, Qt::green, false},
        {"the same size again", {512, 512}, Qt::magenta, false},
        {"another size", {640, 400}, Qt::cyan, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage picture(c.size, QImage::Format_RGB32);
        picture.fill(c.colour);
        const QString path = f.dir.filePath(QStringLiteral("%1.png").arg(c.colour.name()));
        ASSERT_TRUE(picture.save(path));
        bar->paints = 0;
        f.apply(CanvasFixture::area({512, 512}, path));
        ASSERT_TRUE(test::waitUntil(
            [&] { return !f.canvas.isLoading() && f.canvas.imageSize() == c.size; }));
        QCoreApplication::processEvents();
        EXPECT_EQ(bar->paints > 0, c.barRepainted) << bar->paints << " paints";
        // What the window's backing store holds in the middle of the image.
        const QImage screen = f.canvas.screen()
                                  ->grabWindow(f.canvas.winId())
                                  .toImage()
                                  .convertToFormat(QImage::Format_RGB32);
        const QPoint middle = place().center();
        EXPECT_EQ(QColor(screen.pixel(middle)), c.colour);
        EXPECT_EQ(QColor(screen.pixel(QPoint(600, 20))), QColor(10, 20, 30));
    }
}

// An image decoded before its view for the board as shown is made is not painted first scaled
// on the fly and then again from the view: its place is painted once, from the view, and shows
// the picture. Every worker is held from the decode's end until the check, so the view waits.
TEST(ZoomableCanvas, ADecodedImageWaitingForItsViewPaintsOnceFromTheView) {
    CanvasFixture f;
    f.showAnImage();
    QCoreApplication::processEvents();
    struct Paints : QObject {
        int count = 0;
        bool eventFilter(QObject*, QEvent* event) override {
            if (event->type() == QEvent::Paint) ++count;
            return false;
        }
    } paints;
    f.canvas.installEventFilter(&paints);
    const QString path = f.image(512, 512, "next.png");
    f.apply(CanvasFixture::area({512, 512}, path));
    workPool().waitForDone();
    {
        HeldPool held;
        paints.count = 0;
        // The decode's end is delivered and any repaint it asked for is done.
        for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
        EXPECT_TRUE(f.canvas.isLoading());
        EXPECT_TRUE(f.canvas.preparedView().isNull());
        EXPECT_EQ(paints.count, 0);
    }
    ASSERT_TRUE(test::waitUntil([&] { return !f.canvas.isLoading(); }));
    QCoreApplication::processEvents();
    EXPECT_EQ(paints.count, 1);
    ASSERT_TRUE(f.canvas.imageRect());
    const QRectF image = *f.canvas.imageRect();
    const QImage screen = f.canvas.screen()
                              ->grabWindow(f.canvas.winId())
                              .toImage()
                              .convertToFormat(QImage::Format_RGB32);
    const auto colourAt = [&](QPointF imagePoint) {
        return QColor(screen.pixel(f.canvas.fromBoard(image.topLeft() + imagePoint).toPoint()));
    };
    EXPECT_EQ(colourAt({128, 256}), QColor(Qt::red));
    EXPECT_EQ(colourAt({384, 256}), QColor(Qt::blue));
}

// A run's image handed over ahead at the size on screen comes with its view: once decoded it is
// painted at the magnification on screen without waiting for a view to be made. The worker pool
// is kept busy meanwhile, so only a view made with the decode can be there.
TEST(ZoomableCanvas, AnImageHandedOverAheadAtTheSizeShownPaintsAsItsDecodeEnds) {
    CanvasFixture f;
    f.showAnImage();
    ASSERT_FALSE(f.canvas.preparedView().isNull());
    const CanvasView before = f.canvas.preparedView();

    const QByteArray bytes = greenPngBytes(512);
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = f.image(512, 512, "new.png");
    f.canvas.prefetch(path, bytes);
    workPool().waitForDone();

    // Every worker held until the check: a view asked for now would not be made.
    HeldPool held;
    f.apply(CanvasFixture::area({512, 512}, path));
    const bool settled = test::waitUntil([&] { return f.canvas.isSettled(); }, 500);
    const CanvasView shown = f.canvas.preparedView();
    held.release();

    EXPECT_TRUE(settled);
    expectGreenCornerToCorner(shown);
    EXPECT_EQ(shown.scale, before.scale);
    EXPECT_EQ(shown.region, before.region);
    f.canvas.settle();
    EXPECT_EQ(f.canvas.preparedView().region, before.region);
}

// A run's file named before its bytes arrive is read and decoded at once: when the bytes then
// match what was read, the image is shown with no further work on the pool. Every worker is held
// from the bytes' arrival until the check, so only the decode made from the file can be there.
TEST(ZoomableCanvas, ARunsFileNamedAheadIsDecodedBeforeItsBytesArrive) {
    CanvasFixture f;
    f.showAnImage();
    const QByteArray bytes = greenPngBytes(512);
    ASSERT_FALSE(bytes.isEmpty());
    const QString path = f.dir.filePath("new.png");
    ASSERT_TRUE(writeBytes(path, bytes));
    f.canvas.prefetchFile(path);
    workPool().waitForDone();

    HeldPool held;
    f.canvas.prefetch(path, bytes);
    f.apply(CanvasFixture::area({512, 512}, path));
    const bool settled = test::waitUntil([&] { return f.canvas.isSettled(); }, 500);
    const CanvasView shown = f.canvas.preparedView();
    held.release();

    EXPECT_TRUE(settled);
    expectGreenCornerToCorner(shown);
}

// Bytes that arrive while the named file is still waiting to be read are checked against what
// it is read to hold: here the file changes before it is read, so what the canvas shows is the
// bytes handed over, decoded from them, however the file reads when the path is shown.
TEST(ZoomableCanvas, BytesArrivingBeforeTheNamedFileIsReadAreCheckedAgainstIt) {
    CanvasFixture f;
    f.showAnImage();
    const QByteArray green = greenPngBytes(512);
    ASSERT_FALSE(green.isEmpty());
    const QString path = f.dir.filePath("new.png");
    ASSERT_TRUE(writeBytes(path, green));
    HeldPool held;
    f.canvas.prefetchFile(path);
    f.canvas.prefetch(path, green);
    f.apply(CanvasFixture::area({512, 512}, path));
    QFile::remove(path);
    f.image(512, 512, "new.png");  // red and blue from now on
    held.release();
    f.canvas.settle();

    ASSERT_EQ(f.canvas.imageSize(), QSize(512, 512));
    const QRectF image = *f.canvas.imageRect();
    const QImage frame = f.render();
    for (QPointF at : {QPointF(128, 256), QPointF(384, 256)})
        EXPECT_EQ(QColor(frame.pixel(f.canvas.fromBoard(image.topLeft() + at).toPoint())),
                  QColor(Qt::green));
}

// What was read ahead from a named file is shown only when it is the bytes the run handed over:
// a file missing or other than those bytes gives way to the bytes, and a file whose bytes never
// came is read again when it is shown.
TEST(ZoomableCanvas, AFileReadAheadIsShownOnlyWhenItIsTheBytesHandedOver) {
    enum class Disk { green, redAndBlue, missing };
    struct Case {
        const char* name;
        Disk whenNamed;
        bool bytesHandedOver;  // green
        Disk whenShown;
        QColor left, right;
    };
    const Case cases[] = {
        {"the same bytes", Disk::green, true, Disk::green, Qt::green, Qt::green},
        {"a file other than the bytes", Disk::redAndBlue, true, Disk::redAndBlue, Qt::green,
         Qt::green},
        {"no file yet when named", Disk::missing, true, Disk::green, Qt::green, Qt::green},
        {"no bytes, the file changed since", Disk::green, false, Disk::redAndBlue, Qt::red,
         Qt::blue},
    };
    const QByteArray green = greenPngBytes(512);
    ASSERT_FALSE(green.isEmpty());
    for (const Case& c : cases) {
        CanvasFixture f;
        f.showAnImage();
        const QString path = f.dir.filePath("new.png");
        const auto put = [&](Disk disk) {
            QFile::remove(path);
            if (disk == Disk::redAndBlue) f.image(512, 512, "new.png");
            if (disk == Disk::green) writeBytes(path, green);
        };
        put(c.whenNamed);
        f.canvas.prefetchFile(path);
        workPool().waitForDone();
        put(c.whenShown);
        if (c.bytesHandedOver) f.canvas.prefetch(path, green);
        EXPECT_EQ(f.shownHalves(path), std::pair(c.left, c.right)) << c.name;
    }
}

// A run's file is decoded as it lands in the watched folder, on the watch's own thread, with the
// view for the board as it shows then (the board may have moved since the watch began): here
// the file is gone again before the run names it, and the shared pool is held from the naming
// on, so only the decode and view made as it landed can be shown.
TEST(ZoomableCanvas, ARunsFileIsDecodedAsItLandsInTheWatchedFolder) {
    for (const bool zoomedSinceTheWatch : {false, true}) {
        SCOPED_TRACE(zoomedSinceTheWatch ? "zoomed since the watch" : "as it was");
        CanvasFixture f;
        f.showAnImage();
        const QByteArray green = greenPngBytes(512);
        ASSERT_FALSE(green.isEmpty());
        const QString path = f.dir.filePath("new.png");
        f.canvas.watchFolder(f.dir.path());
        if (zoomedSinceTheWatch) f.canvas.zoomTo(f.canvas.zoom() * 1.5);
        QSaveFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(green);
        ASSERT_TRUE(file.commit());
        ASSERT_TRUE(test::waitUntil([&] { return f.canvas.hasLandedImage(); }, 10000));
        QFile::remove(path);

        f.canvas.prefetchFile(path);
        ASSERT_TRUE(test::waitUntil([&] { return f.canvas.isDecodedAhead(); }, 10000));
        // No frame meanwhile: one with no view ready would scale the image on the held pool.
        f.canvas.setUpdatesEnabled(false);
        HeldPool held;
        f.canvas.prefetch(path, green);
        // Its size as its history entry records it: the file isn't read for it.
        ZoomableCanvas::Inputs in = CanvasFixture::area({512, 512}, path);
        in.imageSize = QSize(512, 512);
        f.apply(in);
        const bool settled = test::waitUntil([&] { return f.canvas.isSettled(); }, 500);
        const CanvasView shown = f.canvas.preparedView();
        held.release();
        f.canvas.setUpdatesEnabled(true);

        EXPECT_TRUE(settled);
        expectGreenCornerToCorner(shown);
    }
}

// Whatever lands in the watched folder, what the canvas shows is the bytes handed over, or
// without them the named file as it reads when shown.
TEST(ZoomableCanvas, AWatchedFolderShowsOnlyTheBytesHandedOver) {
    enum class Put { green, redAndBlue, nothing };
    struct Case {
        const char* name;
        Put before;            // new.png before the watch starts
        Put other;             // another PNG landing first
        Put lands;             // new.png landing (moved in whole)
        bool inPlace;          // new.png written in place, its first half before the rest
        bool stopped;          // the watch ends before the run names its file
        Put whenShown;         // new.png when shown
        bool bytesHandedOver;  // green
        QColor left, right;
    };
    const Case cases[] = {
        {"the named file landed", Put::nothing, Put::nothing, Put::green, false, false, Put::green,
         true, Qt::green, Qt::green},
        {"another file landed first", Put::nothing, Put::redAndBlue, Put::green, false, false,
         Put::green, true, Qt::green, Qt::green},
        {"a file other than the bytes landed", Put::nothing, Put::nothing, Put::redAndBlue, false,
         false, Put::redAndBlue, true, Qt::green, Qt::green},
        {"written in place", Put::nothing, Put::nothing, Put::nothing, true, false, Put::green,
         true, Qt::green, Qt::green},
        {"there before the watch", Put::green, Put::nothing, Put::nothing, false, false, Put::green,
         true, Qt::green, Qt::green},
        {"the watch ended", Put::nothing, Put::nothing, Put::green, false, true, Put::green, true,
         Qt::green, Qt::green},
        {"no bytes, the file changed since it landed", Put::nothing, Put::nothing, Put::green,
         false, false, Put::redAndBlue, false, Qt::red, Qt::blue},
    };
    const QByteArray green = greenPngBytes(512);
    ASSERT_FALSE(green.isEmpty());
    for (const Case& c : cases) {
        CanvasFixture f;
        f.showAnImage();
        const QString path = f.dir.filePath("new.png");
        // Moved in whole, as the engine stores its files.
        const auto land = [&](Put put, const QString& name) {
            if (put == Put::nothing) return;
            QByteArray bytes = green;
            if (put == Put::redAndBlue) {
                f.image(512, 512, "scratch.png");
                QFile scratch(f.dir.filePath("scratch.png"));
                ASSERT_TRUE(scratch.open(QIODevice::ReadOnly));
                bytes = scratch.readAll();
                scratch.remove();
            }
            QSaveFile file(f.dir.filePath(name));
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(bytes);
            ASSERT_TRUE(file.commit());
        };
        land(c.before, "new.png");
        f.canvas.watchFolder(f.dir.path());
        land(c.other, "other.png");
        land(c.lands, "new.png");
        if (c.inPlace) {
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::WriteOnly));
            file.write(green.left(green.size() / 2));
            file.flush();
            QTest::qWait(50);
            file.write(green.mid(green.size() / 2));
            file.close();
        }
        if (c.lands != Put::nothing || c.other != Put::nothing || c.inPlace) {
            ASSERT_TRUE(test::waitUntil([&] { return f.canvas.hasLandedImage(); }, 10000))
                << c.name;
        }
        if (c.stopped) f.canvas.stopWatching();
        f.canvas.prefetchFile(path);
        ASSERT_TRUE(test::waitUntil([&] { return f.canvas.isDecodedAhead(); }, 10000)) << c.name;
        QFile::remove(path);
        land(c.whenShown, "new.png");
        if (c.bytesHandedOver) f.canvas.prefetch(path, green);
        EXPECT_EQ(f.shownHalves(path), std::pair(c.left, c.right)) << c.name;
    }
}

TEST(ZoomableCanvas, DraggingAnEdgeResizesInSnappedStepsAndNotBefore) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({1024, 1024}));
    f.canvas.zoomTo(1, f.rightEdge());
    const QPoint start = f.rightEdge();
    QTest::mousePress(&f.canvas, Qt::LeftButton, {}, start);
    // 10 pixels widen the area by 20 on both sides together: short of the next step of 64.
    QTest::mouseMove(&f.canvas, start + QPoint(10, 0));
    EXPECT_TRUE(f.resizes.isEmpty());
    EXPECT_EQ(f.canvas.genSize(), QSizeF(1024, 1024));
    // 20 pixels are 40 wider: 1064 snaps to 1088.
    QTest::mouseMove(&f.canvas, start + QPoint(20, 0));
    ASSERT_EQ(f.resizes.size(), 1);
    EXPECT_EQ(f.resizes.last(), QSizeF(1088, 1024));
    // Another step inside the same snapped size reports nothing more.
    QTest::mouseMove(&f.canvas, start + QPoint(24, 0));
    EXPECT_EQ(f.resizes.size(), 1);
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, start + QPoint(24, 0));
    EXPECT_EQ(f.resizes.size(), 1);
    EXPECT_EQ(f.canvas.genSize(), QSizeF(1088, 1024));
    // Dragging the top edge down shrinks the height.
    const QRectF g = f.canvas.genRect();
    const QPoint top = f.canvas.fromBoard(QPointF(g.center().x(), g.top())).toPoint();
    QTest::mousePress(&f.canvas, Qt::LeftButton, {}, top);
    QTest::mouseMove(&f.canvas, top + QPoint(0, 100));
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, top + QPoint(0, 100));
    ASSERT_EQ(f.resizes.size(), 2);
    EXPECT_EQ(f.resizes.last(), QSizeF(1088, 832));
}

TEST(ZoomableCanvas, HandlesAreEasierToGrabWhenZoomedOut) {
    // The grab distance is 14 board units but never under 8: 14 pixels on screen up to a
    // magnification of 1.75, 8 × the magnification beyond.
    struct Case {
        qreal zoom;
        int outside;
        bool grabs;
    };
    const std::vector<Case> cases = {
        {0.25, 13, true}, {0.25, 16, false}, {1, 13, true}, {1, 16, false},
        {4, 30, true},    {4, 34, false},    {8, 60, true}, {8, 68, false},
    };
    for (const Case& c : cases) {
        CanvasFixture f;
        f.apply(CanvasFixture::area({1024, 1024}));
        f.canvas.zoomTo(c.zoom, f.rightEdge());
        const QPoint press = f.rightEdge(c.outside);
        // Far enough to widen the area by a step at any magnification.
        const QPoint end = press + QPoint(int(40 * std::max<qreal>(1, c.zoom)), 0);
        QTest::mousePress(&f.canvas, Qt::LeftButton, {}, press);
        QTest::mouseMove(&f.canvas, end);
        QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, end);
        EXPECT_EQ(!f.resizes.isEmpty(), c.grabs) << "zoom " << c.zoom << ", " << c.outside;
    }
}

TEST(ZoomableCanvas, FitsOnTheFirstUpdateAndWhenEitherCounterMoves) {
    CanvasFixture f;
    const QString first = f.image(2048, 1024, "first.png");
    const QString second = f.image(600, 400, "second.png");
    ZoomableCanvas::Inputs in = CanvasFixture::area({1024, 1024}, first);
    const qreal fit = CanvasGeometry::fitZoom(
        CanvasGeometry::fitTarget(
            f.canvas.genRect(),
            CanvasGeometry::centred(CanvasGeometry::boardSize(QSizeF(2048, 1024), {1024, 1024}),
                                    {2048, 1024})),
        f.canvas.size(), CanvasGeometry::contentInsets);
    f.apply(in);
    EXPECT_NEAR(f.canvas.zoom(), fit, 1e-9);
    ASSERT_EQ(f.zooms.size(), 1);
    // The fit frames the image and area between the bars.
    const QRectF shown(f.canvas.fromBoard(f.canvas.imageRect()->topLeft()),
                       f.canvas.imageRect()->size() * f.canvas.zoom());
    EXPECT_GE(shown.top(), CanvasGeometry::contentInsets.top());
    EXPECT_LE(shown.bottom(), f.canvas.height() - CanvasGeometry::contentInsets.bottom());
    EXPECT_NEAR(shown.center().x(), f.canvas.width() / 2.0, 1);

    f.canvas.zoomTo(3);
    // A new image alone keeps the view.
    in.imagePath = second;
    f.apply(in);
    EXPECT_EQ(f.canvas.zoom(), 3);
    // So does an update with the same counters.
    f.apply(in);
    EXPECT_EQ(f.canvas.zoom(), 3);
    const qreal secondFit =
        CanvasGeometry::fitZoom(CanvasGeometry::fitTarget(f.canvas.genRect(), f.canvas.imageRect()),
                                f.canvas.size(), CanvasGeometry::contentInsets);
    in.fitToken = 1;
    f.apply(in);
    EXPECT_NEAR(f.canvas.zoom(), secondFit, 1e-9);
    f.canvas.zoomTo(3);
    in.centerToken = 7;
    f.apply(in);
    EXPECT_NEAR(f.canvas.zoom(), secondFit, 1e-9);
}

// A very large image (an upscale, a big imported file) or a very wide or tall one, fitted on the
// canvases of the smallest window and a large one while the job cards cover the top-right corner:
// the whole image lies between the bars and clear of the cards, however low the magnification
// must go for that. An image of the usual size fits the same way.
TEST(ZoomableCanvas, AVeryLargeImageFitsWholeClearOfTheBarsAndTheCard) {
    const QMarginsF bars(0, 56, 0, 263);
    const QSizeF card(179, 226);
    struct Case {
        QSize view;
        QSize image;
    };
    const std::vector<Case> cases = {
        {{603, 675}, {4096, 4096}},  {{603, 675}, {4096, 512}},   {{603, 675}, {512, 4096}},
        {{323, 675}, {4096, 4096}},  {{323, 675}, {512, 4096}},   {{1163, 1035}, {4096, 4096}},
        {{1163, 1035}, {4096, 512}}, {{1163, 1035}, {512, 4096}}, {{603, 675}, {1024, 1024}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("%1x%2 view, %3x%4 image")
                         .arg(c.view.width())
                         .arg(c.view.height())
                         .arg(c.image.width())
                         .arg(c.image.height())
                         .toStdString());
        CanvasFixture f;
        f.canvas.resize(c.view);
        f.canvas.setCover(bars, card);
        QImage pixels(c.image, QImage::Format_RGB32);
        pixels.fill(Qt::darkCyan);
        const QString path = f.dir.filePath("large.png");
        ASSERT_TRUE(pixels.save(path));
        f.apply(CanvasFixture::area({1024, 1024}, path));
        f.canvas.zoomTo(1);
        f.canvas.fitToGenArea();

        const QRectF shown(f.canvas.fromBoard(f.canvas.imageRect()->topLeft()),
                           f.canvas.imageRect()->size() * f.canvas.zoom());
        const QRectF between(0, bars.top(), c.view.width(),
                             c.view.height() - bars.top() - bars.bottom());
        const QRectF cardOnScreen(c.view.width() - card.width(), 0, card.width(), card.height());
        EXPECT_TRUE(between.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(shown))
            << shown.x() << "," << shown.y() << " " << shown.width() << "×" << shown.height();
        EXPECT_FALSE(shown.adjusted(1e-6, 1e-6, -1e-6, -1e-6).intersects(cardOnScreen))
            << shown.x() << "," << shown.y() << " " << shown.width() << "×" << shown.height();
    }
}

TEST(ZoomableCanvas, ReportsTheMagnificationOnlyWhenItMovesMoreThanAHalfPercent) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({1024, 1024}));
    f.zooms.clear();
    f.canvas.zoomTo(1);
    ASSERT_EQ(f.zooms, QList<qreal>{1});
    f.canvas.zoomTo(1.004);
    f.canvas.zoomTo(0.996);
    EXPECT_EQ(f.zooms.size(), 1);
    f.canvas.zoomTo(1.0051);
    ASSERT_EQ(f.zooms.size(), 2);
    EXPECT_DOUBLE_EQ(f.zooms.last(), 1.0051);
    // Panning leaves the magnification alone and reports nothing.
    f.canvas.panBy({40, 25});
    EXPECT_EQ(f.zooms.size(), 2);
    // The bounds.
    f.canvas.zoomTo(100);
    EXPECT_EQ(f.zooms.last(), CanvasGeometry::maxZoom);
    f.canvas.zoomTo(0.01);
    EXPECT_EQ(f.zooms.last(), CanvasGeometry::minZoom);
}

TEST(ZoomableCanvas, TheWheelZoomsAboutThePointer) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({1024, 1024}));
    f.canvas.zoomTo(1);
    const QPointF at(300, 200);
    const QPointF before = f.canvas.toBoard(at);
    QWheelEvent up(at, f.canvas.mapToGlobal(at), QPoint(), QPoint(0, 120 * 4), Qt::NoButton,
                   Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(&f.canvas, &up);
    EXPECT_NEAR(f.canvas.zoom(), 2, 1e-9);
    const QPointF after = f.canvas.toBoard(at);
    EXPECT_NEAR(after.x(), before.x(), 1e-6);
    EXPECT_NEAR(after.y(), before.y(), 1e-6);
    EXPECT_EQ(f.zooms.last(), 2);
}

TEST(ZoomableCanvas, DraggingTheBoardPans) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({1024, 1024}));
    f.canvas.zoomTo(1);
    const QPointF origin = f.canvas.origin();
    // Well inside the area, away from its edges.
    const QPoint start = f.canvas.fromBoard(f.canvas.genRect().center()).toPoint();
    QTest::mousePress(&f.canvas, Qt::LeftButton, {}, start);
    QTest::mouseMove(&f.canvas, start + QPoint(-50, 30));
    QTest::mouseRelease(&f.canvas, Qt::LeftButton, {}, start + QPoint(-50, 30));
    EXPECT_EQ(f.canvas.origin(), origin + QPointF(50, -30));
    EXPECT_TRUE(f.resizes.isEmpty());
}

TEST(ZoomableCanvas, PaintsTheImageAtEveryMagnification) {
    for (qreal zoom : {0.25, 0.6, 1.0, 4.0}) {
        CanvasFixture f;
        f.apply(CanvasFixture::area({512, 512}, f.image(1600, 1000)));
        f.canvas.zoomTo(zoom);
        f.canvas.settle();
        ASSERT_TRUE(f.canvas.isSettled());
        const QImage shot = f.render();
        const QRectF image(f.canvas.fromBoard(f.canvas.imageRect()->topLeft()),
                           f.canvas.imageRect()->size() * zoom);
        // A quarter in from the left is red, a quarter in from the right blue; outside the
        // image is the dark board.
        const auto probe = [&](QPointF p) { return QColor(shot.pixel(p.toPoint())); };
        const QRectF shown = image.intersected(QRectF(f.canvas.rect()).adjusted(30, 30, -30, -30));
        const QPointF left(shown.left() + 10, shown.top() + 10);
        const QPointF right(shown.right() - 10, shown.bottom() - 10);
        if (left.x() < image.center().x() - 5) {
            EXPECT_EQ(probe(left), QColor(Qt::red)) << zoom;
        }
        if (right.x() > image.center().x() + 5) {
            EXPECT_EQ(probe(right), QColor(Qt::blue)) << zoom;
        }
        if (image.left() > 40) {
            const QColor board = probe(QPointF(image.left() - 20, image.center().y() + 40));
            EXPECT_LT(board.lightness(), 80) << zoom;
        }
    }
}

// The board around the image is painted alike whether the paint's clip is one rectangle (copied
// whole) or many (copied a few dozen rows at a time), and nothing outside the clip is touched.
TEST(ZoomableCanvas, TheBoardIsPaintedAlikeUnderEveryClip) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({512, 512}, f.image(1600, 1000)));
    f.canvas.zoomTo(0.3);
    f.canvas.settle();
    ASSERT_TRUE(f.canvas.isSettled());
    const QColor untouched(1, 2, 3);
    const auto paint = [&](const QRegion& clip) {
        QImage out(f.canvas.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(untouched);
        QPainter p(&out);
        if (!clip.isEmpty()) p.setClipRegion(clip);
        f.canvas.paintFrame(p);
        return out;
    };
    const QImage whole = paint({});
    const QRect view = f.canvas.rect();
    QRegion stripes;
    for (int y = 0; y < view.height(); y += 50) stripes += QRect(0, y, view.width(), 30);
    for (const QRegion& clip : {QRegion(view.adjusted(40, 30, -40, -30)), stripes}) {
        SCOPED_TRACE(clip.rectCount());
        const QImage shot = paint(clip);
        int inside = 0, wrong = 0;
        for (int y = 0; y < view.height(); y += 2)
            for (int x = 0; x < view.width(); x += 2) {
                const bool clipped = clip.contains(QPoint(x, y));
                inside += clipped;
                if (shot.pixel(x, y) != (clipped ? whole.pixel(x, y) : untouched.rgb())) ++wrong;
            }
        EXPECT_GT(inside, 10000);
        EXPECT_EQ(wrong, 0);
    }
}

// At a new magnification the dots' layer is laid on the work pool; until it is, the frame copies
// the same dots from their tile, under one clip or many.
TEST(ZoomableCanvas, ANewMagnificationsDotsPaintAlikeWhileTheirLayerIsLaid) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({512, 512}));
    f.render();
    f.canvas.settle();
    const QRect view = f.canvas.rect();
    QRegion stripes;
    for (int y = 0; y < view.height(); y += 50) stripes += QRect(0, y, view.width(), 30);
    const auto paint = [&](const QRegion& clip) {
        QImage out(f.canvas.size(), QImage::Format_ARGB32_Premultiplied);
        out.fill(QColor(1, 2, 3));
        QPainter p(&out);
        if (!clip.isEmpty()) p.setClipRegion(clip);
        f.canvas.paintFrame(p);
        return out;
    };
    const auto differing = [](const QImage& a, const QImage& b) {
        int wrong = 0;
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x) wrong += a.pixel(x, y) != b.pixel(x, y);
        return wrong;
    };
    for (qreal zoom : {0.13, 0.6, 1.37, 2.6}) {
        SCOPED_TRACE(zoom);
        QImage whole, striped;
        {
            HeldPool held;
            f.canvas.zoomTo(zoom);
            f.canvas.panBy(QPointF(37, -23));
            whole = paint({});
            striped = paint(stripes);
            EXPECT_FALSE(f.canvas.isSettled());
        }
        f.canvas.settle();
        ASSERT_TRUE(f.canvas.isSettled());
        EXPECT_EQ(differing(whole, paint({})), 0);
        EXPECT_EQ(differing(striped, paint(stripes)), 0);
    }
}

// The dots' layer is made again at each magnification in the memory of the last: a canvas that
// went through other magnifications and a taller view paints what a fresh one paints there.
TEST(ZoomableCanvas, TheBoardAfterOtherMagnificationsIsAFreshCanvasOwn) {
    CanvasFixture used;
    used.apply(CanvasFixture::area({512, 512}, used.image(1600, 1000)));
    for (qreal zoom : {4.0, 0.13, 1.7}) {
        used.canvas.zoomTo(zoom);
        used.render();
    }
    const auto same = [](CanvasFixture& a, CanvasFixture& b) {
        a.canvas.settle();
        b.canvas.settle();
        ASSERT_EQ(a.canvas.origin(), b.canvas.origin());
        ASSERT_EQ(a.canvas.zoom(), b.canvas.zoom());
        const QImage x = a.render(), y = b.render();
        int wrong = 0;
        for (int r = 0; r < x.height(); ++r)
            for (int c = 0; c < x.width(); ++c) wrong += x.pixel(c, r) != y.pixel(c, r);
        EXPECT_EQ(wrong, 0);
    };
    // Painted at one height, then taller at the same magnification: the dots reach further
    // down, as on a canvas first painted at that height.
    {
        used.canvas.fitToGenArea();
        used.canvas.zoomTo(0.45);
        used.render();
        used.canvas.resize(1200, 1000);
        CanvasFixture fresh;
        fresh.apply(CanvasFixture::area({512, 512}, fresh.image(1600, 1000)));
        fresh.canvas.fitToGenArea();
        fresh.canvas.zoomTo(0.45);
        fresh.canvas.resize(1200, 1000);
        same(used, fresh);
    }
    for (const auto& [size, zoom] :
         {std::pair{QSize(1300, 1100), 0.45}, {QSize(1300, 1100), 2.6}, {QSize(900, 700), 0.2}}) {
        SCOPED_TRACE(zoom);
        used.canvas.resize(size);
        used.canvas.fitToGenArea();
        used.canvas.zoomTo(zoom);
        CanvasFixture fresh;
        fresh.canvas.resize(size);
        fresh.apply(CanvasFixture::area({512, 512}, fresh.image(1600, 1000)));
        fresh.canvas.fitToGenArea();
        fresh.canvas.zoomTo(zoom);
        same(used, fresh);
    }
}

// At 1:1 every pixel of the image on screen is the file's own pixel, wherever the view was
// panned to (whole and half pixels) and whether the frame is painted from the prepared view or,
// before it arrives, from the image itself.
TEST(ZoomableCanvas, AtOneToOneTheFrameShowsTheImagesOwnPixels) {
    CanvasFixture f;
    QImage noise(1600, 1000, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) & 255, (x * y) & 255, (x ^ y) & 255));
    const QString path = f.dir.filePath("noise.png");
    ASSERT_TRUE(noise.save(path));
    f.apply(CanvasFixture::area({64, 64}, path));
    f.canvas.zoomTo(1);
    f.canvas.settle();
    const auto check = [&](const char* what, QPointF pan) {
        const QImage shot = f.render();
        const QPointF at = f.canvas.fromBoard(f.canvas.imageRect()->topLeft());
        const QPoint origin(int(std::round(at.x())), int(std::round(at.y())));
        // Clear of the generation area's frame, handles and label.
        const QRectF area(f.canvas.fromBoard(f.canvas.genRect().topLeft()), QSizeF(64, 64));
        const QRect frame = area.toAlignedRect().adjusted(-300, -60, 300, 20);
        int compared = 0, wrong = 0;
        for (int y = 0; y < shot.height(); y += 3)
            for (int x = 0; x < shot.width(); x += 5) {
                const QPoint p(x - origin.x(), y - origin.y());
                if (frame.contains(x, y) || !noise.rect().contains(p)) continue;
                ++compared;
                if (shot.pixel(x, y) != noise.pixel(p)) ++wrong;
            }
        EXPECT_GT(compared, 20000) << what << " " << pan.x();
        EXPECT_EQ(wrong, 0) << what << " " << pan.x();
    };
    for (const QPointF pan : {QPointF(0, 0), QPointF(7, -3), QPointF(-40.5, 23.25),
                              QPointF(333, -171), QPointF(-2, 0.5)}) {
        f.canvas.panBy(pan);
        check("before the view", pan);
        f.canvas.settle();
        ASSERT_TRUE(f.canvas.isSettled());
        check("from the view", pan);
    }
}

// The area's frame: a dark band two pixels wide just outside it and a light line on its edge,
// each blended once over the image, along every side.
TEST(ZoomableCanvas, TheAreasFrameIsBlendedOnceOverTheImage) {
    CanvasFixture f;
    QImage flat(2000, 1500, QImage::Format_RGB32);
    flat.fill(QColor(100, 110, 120));
    const QString path = f.dir.filePath("flat.png");
    ASSERT_TRUE(flat.save(path));
    f.apply(CanvasFixture::area({512, 384}, path));
    f.canvas.zoomTo(1);
    f.canvas.panBy({3.5, -7.25});
    f.canvas.settle();
    const QImage shot = f.render();
    const auto over = [](QColor colour) {
        QImage px(1, 1, QImage::Format_ARGB32_Premultiplied);
        px.fill(QColor(100, 110, 120));
        QPainter p(&px);
        p.fillRect(px.rect(), colour);
        p.end();
        return px.pixel(0, 0);
    };
    const QRgb image = qRgb(100, 110, 120), dark = over(DT::black(0.3)),
               light = over(DT::white(0.55));
    const QPointF topLeft = f.canvas.fromBoard(f.canvas.genRect().topLeft());
    const int l = int(std::round(topLeft.x())), t = int(std::round(topLeft.y()));
    const int r = l + 512, b = t + 384;
    struct Probe {
        QPoint at;
        QRgb expected;
    };
    const int mid = t + 100, across = l + 400;
    const std::vector<Probe> probes = {
        {{l - 3, mid}, image},    {{l - 2, mid}, dark},     {{l - 1, mid}, dark},
        {{l, mid}, light},        {{l + 1, mid}, image},    {{r - 2, mid}, image},
        {{r - 1, mid}, light},    {{r, mid}, dark},         {{r + 1, mid}, dark},
        {{r + 2, mid}, image},    {{across, t - 3}, image}, {{across, t - 2}, dark},
        {{across, t - 1}, dark},  {{across, t}, light},     {{across, t + 1}, image},
        {{across, b - 1}, light}, {{across, b}, dark},      {{across, b + 1}, dark},
        {{across, b + 2}, image}, {{l, t + 6}, light},      {{l - 2, b - 6}, dark},
        {{l + 6, b - 1}, light},  {{r - 1, b - 6}, light},
    };
    for (const Probe& p : probes) {
        EXPECT_EQ(QColor(shot.pixel(p.at)), QColor(p.expected))
            << p.at.x() - l << "," << p.at.y() - t;
    }
}

TEST(ZoomableCanvas, TheZoomKeysZoomAboutTheMiddle) {
    CanvasFixture f;
    f.apply(CanvasFixture::area({1024, 1024}));
    f.canvas.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.canvas));
    f.canvas.zoomTo(1);
    const QPointF middle(f.canvas.width() / 2.0, f.canvas.height() / 2.0);
    const QPointF before = f.canvas.toBoard(middle);
    QTest::keyClick(&f.canvas, Qt::Key_Equal, Qt::ControlModifier);
    EXPECT_NEAR(f.canvas.zoom(), std::sqrt(2.0), 1e-9);
    EXPECT_NEAR(f.canvas.toBoard(middle).x(), before.x(), 1e-6);
    QTest::keyClick(&f.canvas, Qt::Key_Minus, Qt::ControlModifier);
    QTest::keyClick(&f.canvas, Qt::Key_Minus, Qt::ControlModifier);
    EXPECT_NEAR(f.canvas.zoom(), 1 / std::sqrt(2.0), 1e-9);
}
