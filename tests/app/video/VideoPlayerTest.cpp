// Players and frame reads on real clips the stand-in engine renders: a clip plays to its end
// offscreen, a still view keeps its player for the same file and replaces it for another, a
// view has its clip's poster before any playback, the tile's player has no menu of its own, and
// pictures come out of a clip and into the private temporary folder.

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QPainter>
#include <QPainterPath>
#include <QProcess>
#include <QSlider>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <atomic>
#include <cstdlib>
#include <gtest/gtest.h>

#include "Coro.h"
#include "StandinEngine.h"
#include "app/video/MediaPlayer.h"
#include "app/video/PlayerView.h"
#include "app/video/VideoFrames.h"
#include "app/design/SymbolButton.h"
#include "engine/core/EngineClient.h"
#include "tests/support/TestEnv.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/PoolHeld.h"

namespace kelmora {
namespace {

// Renders a clip of `frames` frames (16 a second) through the stand-in's local video call.
QString renderClip(test::StandinEngine& standin, int frames, int width = 320, int height = 192) {
    EngineClient client(QUrl(standin.baseUrl()));
    const QJsonObject body{{"model", "ltx_video.ckpt"}, {"project", "Genel"}, {"prompt", "waves"},
                           {"width", width},            {"height", height}, {"frames", frames},
                           {"guidance", 5.0},           {"smooth", true}};
    const QByteArray reply = test::run(client.postLong("/api/generate/video", body));
    const QString file = QJsonDocument::fromJson(reply).object()["file"].toString();
    return QDir(standin.outputRoot()).filePath("Genel/" + file);
}

class VideoPlayerTest : public ::testing::Test {
protected:
    void SetUp() override {
        clip = renderClip(standin, 16);
        portrait = renderClip(standin, 8, 192, 320);
    }
    test::StandinEngine standin;
    QString clip, portrait;
};

TEST_F(VideoPlayerTest, AClipPlaysToItsEndWithControlsAndAutoplay) {
    ASSERT_TRUE(QFileInfo(clip).isFile());
    PlayerView view(clip, true, true);
    view.resize(480, 320);
    view.show();
    ASSERT_NE(view.playButton(), nullptr);
    bool ended = false;
    QObject::connect(&view, &PlayerView::finished, [&] { ended = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended; }, 20000))
        << view.player()->errorString().toStdString();
    EXPECT_GE(view.player()->duration(), 900);
    // Played through the media module, which brought Qt Multimedia with it.
    EXPECT_TRUE(test::isLoaded("/kelmora_media.so"));
    EXPECT_TRUE(test::isLoaded("/libQt6Multimedia.so"));
}

// Play pressed after a clip has ended plays it again to its end, on a clip as long and as large
// as a cloud render (seconds of 1920 × 1080 with sound): a replayed player once stalled part-way.
TEST_F(VideoPlayerTest, PlayAfterTheEndPlaysToTheEndAgain) {
    const QString long1080 = QDir(standin.outputRoot()).filePath("Genel/long1080.mp4");
    ASSERT_EQ(
        QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                     "testsrc2=size=1920x1080:rate=30", "-f", "lavfi", "-i",
                                     "sine=frequency=440:sample_rate=48000", "-t", "6", "-preset",
                                     "ultrafast", "-pix_fmt", "yuv420p", "-shortest", long1080}),
        0);
    PlayerView view(long1080, true, true);
    view.resize(720, 480);
    view.show();
    int ended = 0;
    QObject::connect(&view, &PlayerView::finished, [&] { ++ended; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 30000))
        << view.player()->errorString().toStdString();
    EXPECT_EQ(view.playButton()->symbol(), "play.fill");
    QTest::mouseClick(view.playButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 2; }, 30000))
        << "stalled at " << view.player()->position() << " ms";
    EXPECT_EQ(view.playButton()->symbol(), "play.fill");
    EXPECT_GE(view.positionSlider()->value(), view.positionSlider()->maximum() - 500);
}


// Setting Qt Multimedia up (its libraries, GStreamer and its plugin registry) held the window's
// thread for up to half a second as the first clip played in the sheet. A view that plays, made
// before playback is readied, leaves that to a worker: while no worker can take it, the window's
// thread loads nothing of playback however long it waits, and the view shows as it will play
// (Pause showing; Pause and Play pressed meanwhile are kept); once one can, its player is made
// and the clip plays to its end. In a fresh process, where nothing of playback is loaded yet.
TEST_F(VideoPlayerTest, PlaybackIsReadiedOnAWorkerAndAViewThatPlaysMeanwhileStartsOnceItIs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            if (test::isLoaded("/kelmora_media.so")) std::_Exit(2);
            // Every worker of the pool busy until released.
            static std::atomic<bool> released{false};
            test::holdThePool(released);
            // Low enough that no paint of it hands rows to the blocked pool (Qt's raster fills
            // split taller areas between the pool's workers and wait for them).
            PlayerView view(clip, true, true);
            view.resize(240, 90);
            view.show();
            if (view.playButton()->symbol() != QStringLiteral("pause.fill")) std::_Exit(3);
            // Well past the time a player takes to be made.
            QTest::qWait(1000);
            if (test::isLoaded("/kelmora_media.so") || test::isLoaded("/libQt6Multimedia.so")) std::_Exit(4);
            if (view.player()) std::_Exit(5);
            QTest::mouseClick(view.playButton(), Qt::LeftButton);
            if (view.playButton()->symbol() != QStringLiteral("play.fill")) std::_Exit(6);
            QTest::mouseClick(view.playButton(), Qt::LeftButton);
            if (view.playButton()->symbol() != QStringLiteral("pause.fill")) std::_Exit(7);
            bool ended = false;
            QObject::connect(&view, &PlayerView::finished, [&] { ended = true; });
            released = true;
            if (!test::waitUntil([&] { return ended; }, 60000)) std::_Exit(8);
            std::_Exit(test::isLoaded("/kelmora_media.so") ? 0 : 9);
        },
        ::testing::ExitedWithCode(0), "");
}

// Turning a clip's frames into pictures sets Qt's conversion up on the thread that does it,
// trying the graphics stack first: that held the window's thread over half a second before the
// first picture, and each picture after took it 10-30 ms. Frames are turned into pictures on a
// thread of their own: Qt's notice of that set-up (where the platform gives one) comes from
// there, never from the window's thread, and the pictures reach the view. In a fresh process,
// where no thread has set its conversion up yet.
TEST_F(VideoPlayerTest, FramesAreTurnedIntoPicturesOffTheWindowsThread) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            static std::atomic<bool> setUpOnWindowThread{false};
            qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) {
                if (text.contains(QStringLiteral("RHI")) &&
                    QThread::currentThread() == QCoreApplication::instance()->thread())
                    setUpOnWindowThread = true;
            });
            PlayerView view(clip, true, true);
            view.resize(480, 320);
            view.show();
            int pictures = 0;
            bool ended = false;
            QObject::connect(&view, &PlayerView::finished, [&] { ended = true; });
            if (!test::waitUntil([&] { return view.player() != nullptr; }, 30000)) std::_Exit(2);
            QObject::connect(view.player(), &MediaPlayer::frameChanged, [&] { ++pictures; });
            if (!test::waitUntil([&] { return ended; }, 60000)) std::_Exit(3);
            if (pictures == 0 || view.frame().isNull()) std::_Exit(4);
            std::_Exit(setUpOnWindowThread ? 5 : 0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST_F(VideoPlayerTest, SameFileKeepsThePlayerAnotherReplacesIt) {
    // With controls and without autoplay: a player that waits for Play.
    PlayerView view(clip, true, false);
    view.resize(300, 200);
    view.show();
    // Made once playback is readied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return view.player() != nullptr; }, 30000));
    MediaPlayer* first = view.player();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return first->mediaStatus() == MediaPlayer::LoadedMedia ||
                     first->mediaStatus() == MediaPlayer::BufferedMedia; }, 10000));
    EXPECT_NE(first->playbackState(), MediaPlayer::PlayingState);
    // It shows the clip's first picture.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.frame().isNull(); }, 10000));
    EXPECT_EQ(view.frame().size(), QSize(320, 192));
    view.setPath(clip);
    EXPECT_EQ(view.player(), first);
    view.setPath(portrait);
    EXPECT_NE(view.player(), first);
    EXPECT_EQ(view.player()->source(), QUrl::fromLocalFile(portrait));
    EXPECT_NE(view.player()->playbackState(), MediaPlayer::PlayingState);
}

// A still view (a tile's) shows its clip's first frame and holds no player: no decoding
// pipeline, no threads of its own.
TEST_F(VideoPlayerTest, AStillViewShowsItsClipsFirstFrameWithoutAPlayer) {
    PlayerView view(clip, false, false);
    EXPECT_EQ(view.player(), nullptr);
    EXPECT_EQ(view.playButton(), nullptr);
    EXPECT_TRUE(view.poster().isNull());  // read only once the view shows
    view.resize(300, 150);
    view.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.poster().isNull(); }, 10000));
    const std::optional<QImage> first = VideoFrames::read(clip, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(view.poster(), *first);  // small enough to keep its own size
    EXPECT_EQ(view.player(), nullptr);

    // Another file brings its own poster, never the old one; a file without a picture none.
    view.setPath(portrait);
    EXPECT_NE(view.poster(), *first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.poster().isNull(); }, 10000));
    EXPECT_EQ(view.poster().size(), QSize(192, 320));
    EXPECT_EQ(view.player(), nullptr);
    // A portrait clip in a landscape view fills it, cropped: no black bars at the sides.
    const QImage shot = view.screen()->grab().toImage();
    for (const QPoint& at :
         {QPoint(2, shot.height() / 2), QPoint(shot.width() - 3, shot.height() / 2)})
        EXPECT_NE(shot.pixelColor(at), QColor(Qt::black)) << at.x();
    const QString notVideo = QDir(standin.outputRoot()).filePath("broken.mp4");
    QFile f(notVideo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a clip");
    f.close();
    bool read = false;
    QObject::connect(&view, &PlayerView::posterLoaded, [&] { read = true; });
    view.setPath(notVideo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return read; }, 10000));
    EXPECT_TRUE(view.poster().isNull());

    // The poster read scales down to the size asked for.
    EXPECT_EQ(PlayerView::readPoster(clip, 160).size(), QSize(160, 96));
}

// A tile's poster is read at about the size the tile shows it, made straight from the decoded
// frame: a poster much larger than its tile is memory held for nothing (a studio of clips keeps
// dozens), and its pixels are those of the whole frame scaled down.
TEST_F(VideoPlayerTest, APosterIsReadAtAboutTheSizeItsViewShowsIt) {
    const struct {
        int pixels, side;
    } sides[] = {{1, 256},   {256, 256}, {257, 384},  {330, 384},   {384, 384},
                 {385, 512}, {513, 768}, {769, 1024}, {1025, 1536}, {3000, 3072}};
    for (const auto& c : sides) EXPECT_EQ(PlayerView::posterSideFor(c.pixels), c.side) << c.pixels;

    const QString big = renderClip(standin, 4, 832, 448);
    PlayerView tile(big, false, false);
    tile.resize(330, 150);
    tile.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile.poster().isNull(); }, 10000));
    const QSize size = QSize(832, 448).scaled(384, 384, Qt::KeepAspectRatio);
    EXPECT_EQ(tile.poster().size(), size);

    const std::optional<QImage> whole = VideoFrames::read(big, 0);
    ASSERT_TRUE(whole);
    const QImage scaled = whole->scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGB32);
    const QImage poster = tile.poster().convertToFormat(QImage::Format_RGB32);
    ASSERT_EQ(poster.size(), scaled.size());
    double difference = 0;
    for (int y = 0; y < poster.height(); ++y)
        for (int x = 0; x < poster.width(); ++x) {
            const QRgb a = poster.pixel(x, y), b = scaled.pixel(x, y);
            difference += std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) +
                          std::abs(qBlue(a) - qBlue(b));
        }
    EXPECT_LT(difference / (3.0 * poster.width() * poster.height()), 6.0);

    // A portrait clip fills the landscape tile by its width, so its poster is read larger, until
    // filling the tile enlarges it by at most a quarter.
    PlayerView portraitTile(renderClip(standin, 4, 448, 832), false, false);
    portraitTile.resize(330, 150);
    portraitTile.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return portraitTile.poster().height() == 512; }, 10000))
        << portraitTile.poster().height();
    EXPECT_LE(330.0 / portraitTile.poster().width(), 1.25);
}

// A page fading in repaints every tile in every frame: a still view paints its poster without
// waiting for Qt's shared pool, in a tile's rounded mask too, and shows the same picture as ever
// (black, then the poster filling the view, cropped), at each size it is given.
TEST_F(VideoPlayerTest, AStillViewPaintsItsPosterWithoutQtsPool) {
    const QString big = renderClip(standin, 4, 832, 448);
    for (const QSize size : {QSize(330, 150), QSize(300, 220), QSize(361, 151)}) {
        QWidget tile;
        tile.resize(size);
        auto& view = *new PlayerView(big, false, false, &tile);
        view.resize(size);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(size)), 14, 14);
        const QRegion mask(rounded.toFillPolygon().toPolygon());
        view.setMask(mask);
        tile.show();
        ASSERT_TRUE(QTest::qWaitFor([&] { return !view.poster().isNull(); }, 10000));
        QImage expected(size, QImage::Format_RGB32);
        expected.fill(Qt::white);
        {
            QPainter p(&expected);
            p.setClipRegion(mask);
            p.fillRect(expected.rect(), Qt::black);
            p.setRenderHint(QPainter::SmoothPixmapTransform);
            const QSizeF fill =
                QSizeF(view.poster().size()).scaled(QSizeF(size), Qt::KeepAspectRatioByExpanding);
            p.drawImage(QRectF((size.width() - fill.width()) / 2,
                               (size.height() - fill.height()) / 2, fill.width(), fill.height()),
                        view.poster());
        }
        // Twice: as it is first painted, and as it is painted again.
        for (int round = 0; round < 2; ++round) {
            QImage shot(size, QImage::Format_RGB32);
            shot.fill(Qt::white);
            EXPECT_TRUE(test::paintsWithThePoolHeld(
                [&] { view.render(&shot, {}, {}, QWidget::DrawChildren); }))
                << size.width() << "x" << size.height() << " round " << round;
            EXPECT_EQ(shot, expected) << size.width() << "x" << size.height() << " round " << round;
        }
    }
}

TEST_F(VideoPlayerTest, TilePlayerLeavesTheContextMenuToItsParent) {
    QWidget tile;
    bool asked = false;
    struct Catcher : QObject {
        bool* asked;
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::ContextMenu) *asked = true;
            return false;
        }
    } catcher;
    catcher.asked = &asked;
    tile.installEventFilter(&catcher);
    auto* player = new MenulessPlayerView(clip, &tile);
    tile.resize(300, 150);
    player->resize(300, 150);
    tile.show();
    EXPECT_EQ(player->contextMenuPolicy(), Qt::NoContextMenu);
    QContextMenuEvent event(QContextMenuEvent::Mouse, QPoint(10, 10),
                            player->screen()->mapToGlobal(QPoint(10, 10)));
    QApplication::sendEvent(player->screen(), &event);
    EXPECT_TRUE(asked);
}

TEST_F(VideoPlayerTest, FramesComeOutOfAClipAndGoToThePrivateFolder) {
    const std::optional<QImage> first = test::run(VideoFrames::readAsync(clip, 0));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->size(), QSize(320, 192));
    const std::optional<QImage> last = VideoFrames::read(clip, VideoFrames::lastFrame);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->size(), QSize(320, 192));
    // The clip zooms in, so its last picture differs from its first.
    EXPECT_NE(*first, *last);
    const std::optional<double> seconds = VideoFrames::duration(clip);
    ASSERT_TRUE(seconds);
    EXPECT_NEAR(*seconds, 1.0, 0.2);

    const std::optional<QString> a = VideoFrames::writeTemp(*first, "vstart_");
    const std::optional<QString> b = VideoFrames::writeTemp(*first, "vstart_");
    ASSERT_TRUE(a && b);
    EXPECT_NE(*a, *b);
    EXPECT_TRUE(QFileInfo(*a).fileName().startsWith("vstart_"));
    EXPECT_EQ(QImage(*a).size(), QSize(320, 192));
    EXPECT_EQ(QFileInfo(*a).permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup), 0);
    QFile::remove(*a);
    QFile::remove(*b);

    // Nothing to read or write gives none.
    EXPECT_FALSE(VideoFrames::read(QDir(standin.outputRoot()).filePath("missing.mp4"), 0));
    const QString notVideo = QDir(standin.outputRoot()).filePath("note.mp4");
    QFile f(notVideo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not a clip");
    f.close();
    EXPECT_FALSE(VideoFrames::read(notVideo, 0));
    EXPECT_FALSE(VideoFrames::writeTemp(QImage(), "vstart_"));
}

}  // namespace
}  // namespace kelmora
