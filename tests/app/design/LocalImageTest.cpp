// Local images: decoded off the main thread, cached by path and modification time, and a faint
// placeholder when the file cannot be read.
#include <gtest/gtest.h>

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <atomic>

#include "Coro.h"
#include "DesignTestEnv.h"
#include "ImageDifference.h"
#include "app/design/ImageCache.h"
#include "app/design/LocalImage.h"
#include "app/home/Posters.h"

using namespace kelmora;

namespace {

class LocalImageTest : public ::testing::Test {
protected:
    QTemporaryDir dir;

    QString writeImage(const QString& name, QColor color, QSize size = {64, 40}) {
        QImage img(size, QImage::Format_RGB32);
        img.fill(color);
        const QString path = dir.filePath(name);
        EXPECT_TRUE(img.save(path));
        return path;
    }
    // Same size and name, other content and a later modification time.
    void rewrite(const QString& path, QColor color, int secondsLater) {
        QImage img(64, 40, QImage::Format_RGB32);
        img.fill(color);
        ASSERT_TRUE(img.save(path));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::ReadWrite));
        ASSERT_TRUE(f.setFileTime(QDateTime::currentDateTime().addSecs(secondsLater),
                                  QFileDevice::FileModificationTime));
    }
    static void waitLoaded(LocalImage& image) {
        if (!image.isLoading()) return;
        QSignalSpy spy(&image, &LocalImage::loaded);
        ASSERT_TRUE(spy.wait(5000));
    }
};

}  // namespace

TEST_F(LocalImageTest, MissingOrUnreadableFileGivesANullImage) {
    ImageCache cache;
    QFile junk(dir.filePath(u"junk.png"_qs));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not an image");
    junk.close();
    for (const QString& path :
         {dir.filePath(u"nope.png"_qs), junk.fileName(), dir.path(), QString()}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_TRUE(test::run(cache.load(path, 0)).isNull());
    }
    EXPECT_EQ(cache.count(), 0);
}

TEST_F(LocalImageTest, CacheServesUnchangedFilesAndRefreshesChangedOnes) {
    ImageCache cache;
    const QString path = writeImage(u"a.png"_qs, Qt::red);
    EXPECT_EQ(test::run(cache.load(path, 0)).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(test::run(cache.load(path, 0)).pixelColor(1, 1), QColor(Qt::red));
    EXPECT_EQ(cache.decodeCount(), 1);
    ASSERT_TRUE(cache.cached(path, 0).has_value());

    rewrite(path, Qt::blue, 5);
    EXPECT_FALSE(cache.cached(path, 0).has_value());
    EXPECT_EQ(test::run(cache.load(path, 0)).pixelColor(1, 1), QColor(Qt::blue));
    EXPECT_EQ(cache.decodeCount(), 2);

    // Deleted: nothing, even though an older version is still in memory.
    QFile::remove(path);
    EXPECT_TRUE(test::run(cache.load(path, 0)).isNull());
    EXPECT_FALSE(cache.cached(path, 0).has_value());
}

// A picture is known by its file's time to the millisecond and its size, through a link too:
// the same bytes touched a millisecond later are read again.
TEST_F(LocalImageTest, AFileTouchedAMillisecondLaterIsReadAgain) {
    ImageCache cache;
    const QString path = writeImage(u"t.png"_qs, Qt::green);
    const QString link = QFileInfo(path).dir().filePath(u"link.png"_qs);
    ASSERT_TRUE(QFile::link(path, link));
    EXPECT_EQ(test::run(cache.load(link, 0)).pixelColor(1, 1), QColor(Qt::green));
    ASSERT_TRUE(cache.cached(link, 0).has_value());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    const QDateTime was = file.fileTime(QFileDevice::FileModificationTime);
    ASSERT_TRUE(file.setFileTime(was.addMSecs(1), QFileDevice::FileModificationTime));
    file.close();
    EXPECT_FALSE(cache.cached(link, 0).has_value());
    EXPECT_FALSE(cache.cached(path, 0).has_value());
    test::run(cache.load(link, 0));
    EXPECT_EQ(cache.decodeCount(), 2);
}

// A picture built into the program (the home page's posters) is served as a file is.
TEST_F(LocalImageTest, APictureBuiltIntoTheProgramIsServed) {
    ImageCache cache;
    const QString poster = posters::path(posters::names().first());
    ASSERT_TRUE(QFile::exists(poster));
    const QImage read = test::run(cache.load(poster, ImageCache::bucketFor(64)));
    EXPECT_FALSE(read.isNull());
    EXPECT_TRUE(cache.cached(poster, ImageCache::bucketFor(64)).has_value());
}

TEST_F(LocalImageTest, ThumbnailsDecodeAtTheAskedSize) {
    ImageCache cache;
    const QString path = writeImage(u"big.png"_qs, Qt::green, {1200, 600});
    const QImage thumb = test::run(cache.load(path, 256));
    EXPECT_EQ(thumb.size(), QSize(256, 128));
    EXPECT_EQ(test::run(cache.load(path, 0)).size(), QSize(1200, 600));
    // A strip far longer than wide keeps a pixel of width, whatever kind of file it is.
    for (const QString& name : {u"strip.png"_qs, u"strip.jpg"_qs, u"wide.bmp"_qs}) {
        SCOPED_TRACE(name.toStdString());
        const QSize side = name.startsWith(u"wide") ? QSize(4000, 1) : QSize(1, 4000);
        const QString strip = writeImage(name, Qt::gray, side);
        const QImage small = test::run(cache.load(strip, 256));
        ASSERT_FALSE(small.isNull());
        EXPECT_EQ(small.size(), side.scaled(256, 256, Qt::KeepAspectRatio).expandedTo({1, 1}));
    }
    // A size-bucketed request reuses one decoded copy for nearby sizes.
    struct Case {
        int pixels, bucket;
    };
    for (Case c : {Case{1, 256}, Case{256, 256}, Case{257, 512}, Case{900, 1024}}) {
        SCOPED_TRACE(c.pixels);
        EXPECT_EQ(ImageCache::bucketFor(c.pixels), c.bucket);
    }
}

// A picture in four coloured quarters; the thumbnail keeps them where they were.
TEST_F(LocalImageTest, ThumbnailsKeepThePictureAtEveryScale) {
    struct Case {
        QSize full;
        QSize thumb;
        bool alpha;
    };
    for (Case c : {Case{{1024, 512}, {256, 128}, false}, Case{{1000, 600}, {256, 153}, false},
                   Case{{600, 1000}, {153, 256}, true}, Case{{300, 200}, {256, 170}, false}}) {
        SCOPED_TRACE(
            QStringLiteral("%1x%2").arg(c.full.width()).arg(c.full.height()).toStdString());
        QImage img(c.full, c.alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        const int w = c.full.width() / 2, h = c.full.height() / 2;
        const QColor quarters[4] = {QColor(220, 30, 30), QColor(30, 200, 40), QColor(20, 40, 230),
                                    c.alpha ? QColor(250, 250, 250, 128) : QColor(250, 250, 250)};
        QPainter(&img).fillRect(QRect(0, 0, w, h), quarters[0]);
        QPainter(&img).fillRect(QRect(w, 0, w, h), quarters[1]);
        QPainter(&img).fillRect(QRect(0, h, w, h), quarters[2]);
        {
            QPainter p(&img);
            p.setCompositionMode(QPainter::CompositionMode_Source);
            p.fillRect(QRect(w, h, w, h), quarters[3]);
        }
        const QString path = dir.filePath(QStringLiteral("q%1.png").arg(c.full.width()));
        ASSERT_TRUE(img.save(path));
        ImageCache cache;
        const QImage thumb = test::run(cache.load(path, 256));
        const QSize expected = c.full.width() > 256 || c.full.height() > 256 ? c.thumb : c.full;
        ASSERT_EQ(thumb.size(), expected);
        EXPECT_EQ(thumb.format(),
                  c.alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
        const int tw = thumb.width() / 4, th = thumb.height() / 4;
        const QPoint centres[4] = {{tw, th}, {3 * tw, th}, {tw, 3 * th}, {3 * tw, 3 * th}};
        for (int q = 0; q < 4; ++q) {
            const QColor got = thumb.pixelColor(centres[q]);
            EXPECT_NEAR(got.red(), quarters[q].red(), 2) << q;
            EXPECT_NEAR(got.green(), quarters[q].green(), 2) << q;
            EXPECT_NEAR(got.blue(), quarters[q].blue(), 2) << q;
            EXPECT_NEAR(got.alpha(), quarters[q].alpha(), 2) << q;
        }
    }
}

namespace {

std::atomic<int> decodesOnSharedPool{0};
std::atomic<int> decodesRun{0};

QImage noteWhereDecoded(const QString& path, int maxSide) {
    ++decodesRun;
    if (QThreadPool::globalInstance()->contains(QThread::currentThread())) ++decodesOnSharedPool;
    return ImageCache::decode(path, maxSide);
}

}  // namespace

// Qt's raster engine hands pieces of big fills to its shared pool while the window paints and
// waits for them: decodes never hold that pool's threads.
TEST_F(LocalImageTest, DecodesRunOutsideQtsSharedPool) {
    ImageCache cache;
    decodesOnSharedPool = 0;
    decodesRun = 0;
    QList<QString> paths;
    for (int i = 0; i < 6; ++i)
        paths << writeImage(QStringLiteral("d%1.png").arg(i), QColor::fromHsv(i * 50, 200, 200),
                            {512, 512});
    for (const QString& path : paths)
        EXPECT_FALSE(test::run(cache.load(path, 256, &noteWhereDecoded)).isNull());
    EXPECT_EQ(decodesRun.load(), 6);
    EXPECT_EQ(decodesOnSharedPool.load(), 0);
}

TEST_F(LocalImageTest, ViewShowsThePlaceholderForAMissingFile) {
    ImageCache cache;
    LocalImage view;
    view.setCache(&cache);
    view.resize(40, 40);
    view.setPath(dir.filePath(u"missing.png"_qs));
    waitLoaded(view);
    EXPECT_FALSE(view.hasImage());
    // White at 6 % over nothing.
    const QColor px = test::snapshot(&view).pixelColor(20, 20);
    EXPECT_GT(px.red(), 230);
    EXPECT_GT(px.blue(), 230);
    EXPECT_NEAR(px.alphaF(), 0.06, 0.01);
}

TEST_F(LocalImageTest, ViewFollowsTheFileOnReload) {
    ImageCache cache;
    const QString path = writeImage(u"shown.png"_qs, Qt::red);
    LocalImage view;
    view.setCache(&cache);
    view.resize(64, 40);
    view.setPath(path);
    waitLoaded(view);
    ASSERT_TRUE(view.hasImage());
    EXPECT_EQ(test::snapshot(&view).pixelColor(32, 20), QColor(Qt::red));

    rewrite(path, Qt::blue, 5);
    view.reload();
    waitLoaded(view);
    EXPECT_EQ(test::snapshot(&view).pixelColor(32, 20), QColor(Qt::blue));

    // Deleted while shown: the next rebuild shows the placeholder.
    QFile::remove(path);
    view.reload();
    waitLoaded(view);
    EXPECT_FALSE(view.hasImage());
}

TEST_F(LocalImageTest, ALateDecodeNeverOverwritesANewerPath) {
    ImageCache cache;
    const QString first = writeImage(u"first.png"_qs, Qt::red, {900, 900});
    const QString second = writeImage(u"second.png"_qs, Qt::green);
    LocalImage view;
    view.setCache(&cache);
    view.resize(64, 40);
    view.setPath(first);
    view.setPath(second);
    waitLoaded(view);
    // Let any decode of the first file land too.
    for (int i = 0; i < 20; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    test::run(cache.load(first, ImageCache::bucketFor(64)));
    QCoreApplication::processEvents();
    EXPECT_EQ(view.image().pixelColor(1, 1), QColor(Qt::green));
}

// A picture told to wait, hidden in a window on screen (a panel of a studio not showing), reads
// nothing until it is shown; then it loads as any other.
TEST_F(LocalImageTest, AHiddenViewInAShownWindowDecodesOnlyOnceShown) {
    ImageCache cache;
    const QString path = writeImage(u"hidden.png"_qs, Qt::red);
    QWidget window;
    window.resize(200, 200);
    auto* view = new LocalImage(&window);
    view->setCache(&cache);
    view->setWaitsUntilShown(true);
    view->setGeometry(0, 0, 64, 40);
    view->hide();
    window.show();
    view->setPath(path);
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(cache.decodeCount(), 0);
    EXPECT_FALSE(view->isLoading());
    EXPECT_FALSE(view->hasImage());

    QSignalSpy loaded(view, &LocalImage::loaded);
    view->show();
    ASSERT_TRUE(!loaded.isEmpty() || loaded.wait(5000));
    EXPECT_EQ(cache.decodeCount(), 1);
    EXPECT_EQ(view->image().pixelColor(1, 1), QColor(Qt::red));
}

// A generation's kind of PNG (8-bit RGB, nothing that changes its colours) takes a quicker decode
// than Qt's reader: at full size it gives the reader's pixels, and scaled down, those of the same
// picture in a file of another kind. A PNG it doesn't take (colour-tagged, translucent) is read,
// and scaled, by Qt's reader as before.
TEST_F(LocalImageTest, APlainPngDecodesToTheReadersPixelsAtEverySize) {
    QImage noisy(300, 200, QImage::Format_RGB32);
    for (int y = 0; y < noisy.height(); ++y)
        for (int x = 0; x < noisy.width(); ++x)
            noisy.setPixel(x, y, qRgb((x * 7 + y) % 256, (y * 13) % 256, (x * y) % 256));
    const QString bmp = dir.filePath(u"plain.bmp"_qs);
    ASSERT_TRUE(noisy.save(bmp, "BMP"));
    QImage tagged = noisy;
    tagged.setColorSpace(QColorSpace::SRgb);
    QImage translucent = noisy.convertToFormat(QImage::Format_ARGB32);
    translucent.setPixel(5, 5, qRgba(10, 20, 30, 40));
    for (const auto& [name, picture] :
         {std::pair{u"plain.png"_qs, noisy}, std::pair{u"tagged.png"_qs, tagged},
          std::pair{u"translucent.png"_qs, translucent}}) {
        const QString path = dir.filePath(name);
        ASSERT_TRUE(picture.save(path, "PNG"));
        for (int side : {0, 64, 256, 1000}) {
            SCOPED_TRACE(QStringLiteral("%1 at %2").arg(name).arg(side).toStdString());
            const bool scaled = side > 0 && side < 300;
            QImage expected;
            if (scaled && name == u"plain.png"_qs) {
                expected = ImageCache::decode(bmp, side);
            } else {
                QImageReader reader(path);
                if (scaled)
                    reader.setScaledSize(QSize(300, 200).scaled(side, side, Qt::KeepAspectRatio));
                expected = reader.read();
                expected = expected.convertToFormat(expected.hasAlphaChannel()
                                                        ? QImage::Format_ARGB32_Premultiplied
                                                        : QImage::Format_RGB32);
            }
            const QImage got = ImageCache::decode(path, side);
            ASSERT_EQ(got.size(), scaled ? QSize(300, 200).scaled(side, side, Qt::KeepAspectRatio)
                                         : QSize(300, 200));
            EXPECT_EQ(test::largestChannelDifference(got, expected), 0);
        }
    }
}

// An opaque picture offered as the one just written to a file gives every size without reading
// the file, what reading it gives; a translucent one is not taken, and a file rewritten since is
// read again.
TEST_F(LocalImageTest, AnOfferedPictureServesItsFileWithoutReadingIt) {
    QImage photo(301, 173, QImage::Format_RGB32);
    for (int y = 0; y < photo.height(); ++y)
        for (int x = 0; x < photo.width(); ++x)
            photo.setPixel(x, y, qRgb((x * 7) % 256, (y * 13) % 256, (x * y) % 256));
    QImage translucent = photo.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < translucent.height(); ++y)
        for (int x = 0; x < translucent.width(); ++x) {
            const QRgb p = translucent.pixel(x, y);
            translucent.setPixel(x, y,
                                 qPremultiply(qRgba(qRed(p), qGreen(p), qBlue(p), (x + y) % 256)));
        }
    for (const QImage& picture : {photo, translucent}) {
        SCOPED_TRACE(picture.hasAlphaChannel() ? "translucent" : "opaque");
        ImageCache cache;
        const QString path = dir.filePath(picture.hasAlphaChannel() ? u"t.png"_qs : u"o.png"_qs);
        ASSERT_TRUE(picture.save(path, "PNG"));
        cache.offer(path, picture);
        for (int side : {0, 64, 256, 512}) {
            SCOPED_TRACE(side);
            const QImage served = test::run(cache.load(path, side));
            const QImage read = ImageCache::decode(path, side);
            ASSERT_EQ(served.format(), read.format());
            ASSERT_EQ(served.size(), read.size());
            // Full size exactly; scaled, but for the PNG reader's own rounding.
            EXPECT_LE(test::largestChannelDifference(served, read), side == 0 ? 0 : 1);
        }
        // A translucent picture is read from its file, each size once.
        const int reads = picture.hasAlphaChannel() ? 4 : 0;
        EXPECT_EQ(cache.decodeCount(), reads);

        rewrite(path, Qt::blue, 5);
        EXPECT_EQ(test::run(cache.load(path, 64)).pixelColor(1, 1), QColor(Qt::blue));
        EXPECT_EQ(cache.decodeCount(), reads + 1);
    }
}
