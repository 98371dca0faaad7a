// Local images: decoded off the main thread, cached by path and modification time, and a faint
// placeholder when the file cannot be read.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "Coro.h"
#include "DesignTestEnv.h"
#include "app/design/ImageCache.h"
#include "app/design/LocalImage.h"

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

TEST_F(LocalImageTest, ThumbnailsDecodeAtTheAskedSize) {
    ImageCache cache;
    const QString path = writeImage(u"big.png"_qs, Qt::green, {1200, 600});
    const QImage thumb = test::run(cache.load(path, 256));
    EXPECT_EQ(thumb.size(), QSize(256, 128));
    EXPECT_EQ(test::run(cache.load(path, 0)).size(), QSize(1200, 600));
    // A size-bucketed request reuses one decoded copy for nearby sizes.
    struct Case {
        int pixels, bucket;
    };
    for (Case c : {Case{1, 256}, Case{256, 256}, Case{257, 512}, Case{900, 1024}}) {
        SCOPED_TRACE(c.pixels);
        EXPECT_EQ(ImageCache::bucketFor(c.pixels), c.bucket);
    }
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
