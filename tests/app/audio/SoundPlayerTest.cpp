// The clip player against Qt Multimedia with real WAV files: one clip at a time, a second press
// stops, another clip takes over, a finished clip clears itself and an unreadable file is told;
// playback is readied on a worker, never on the window's thread.

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/inotify.h>
#include <unistd.h>
#include <QDataStream>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <QDir>
#include <QSettings>
#include <QThreadPool>
#include <QWidget>
#include <atomic>
#include <cstdlib>

#include "SilentWav.h"
#include "app/audio/AudioStudio.h"
#include "app/audio/SoundPlayer.h"
#include "app/video/MediaPlayer.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "tests/support/TestEnv.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/PoolHeld.h"

namespace kelmora {
namespace {

QString writeWav(const QTemporaryDir& dir, const QString& name, double seconds) {
    return test::writeSilentWav(dir.filePath(name), seconds);
}

TEST(SoundPlayer, OneClipAtATime) {
    QTemporaryDir dir;
    const QString a = writeWav(dir, "a.wav", 5), b = writeWav(dir, "b.wav", 5);
    SoundPlayer player;
    player.toggle(a);
    EXPECT_EQ(player.playing(), "a.wav");
    player.toggle(b);
    EXPECT_EQ(player.playing(), "b.wav");
    player.toggle(b);
    EXPECT_FALSE(player.playing());
    player.toggle(a);
    player.stop();
    EXPECT_FALSE(player.playing());
}

TEST(SoundPlayer, AFinishedClipClearsAndAStaleOneDoesNot) {
    QTemporaryDir dir;
    const QString shortClip = writeWav(dir, "short.wav", 0.3);
    const QString longClip = writeWav(dir, "long.wav", 10);
    SoundPlayer player;
    player.toggle(shortClip);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.playing(); }, 10000));

    // The short clip's end comes after the long one took over: it must not clear it.
    player.toggle(shortClip);
    player.toggle(longClip);
    QTest::qWait(800);
    EXPECT_EQ(player.playing(), "long.wav");
}

// Qt's player seeks a new pipeline as it takes a source. A pipeline reading the file on threads of
// its own could meanwhile reach the point where it connects the sound output, and the two then
// wait on each other for ever, the window with them. So the clip's file is read only in the
// window thread's events, after Play has returned: however long the thread stays away from them,
// nothing of the file is read meanwhile; back in its events, the clip plays to its end.
TEST(SoundPlayer, AClipsFileIsReadOnlyInTheWindowsEventsAfterPlayReturns) {
    QTemporaryDir dir;
    const QString clip = writeWav(dir, "clip.wav", 0.3);
    const int reads = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    ASSERT_GE(reads, 0);
    ASSERT_GE(inotify_add_watch(reads, QFile::encodeName(clip).constData(), IN_ACCESS), 0);
    char events[4096];
    SoundPlayer player;
    player.toggle(clip);
    ASSERT_EQ(player.playing(), "clip.wav");
    // Long enough for a pipeline's own threads to read the start of the file.
    QThread::msleep(500);
    EXPECT_LT(read(reads, events, sizeof events), 0) << "the file was read outside the events";
    ASSERT_TRUE(QTest::qWaitFor([&] { return !player.playing(); }, 10000));
    EXPECT_GT(read(reads, events, sizeof events), 0);
    close(reads);
}

// A clip's player goes once its clip has ended or another has taken over, Qt's player inside it
// and the pipeline after. Nothing of the pipeline may call into the player once it has gone: with
// freed memory overwritten while this runs, such a call fails here rather than now and then.
TEST(SoundPlayer, APlayerGoesWholeWhenItsClipEndsOrAnotherTakesOver) {
    mallopt(M_PERTURB, 0xa5);
    QTemporaryDir dir;
    const QString shortClip = writeWav(dir, "short.wav", 0.3);
    const QString a = writeWav(dir, "a.wav", 5), b = writeWav(dir, "b.wav", 5);
    {
        SoundPlayer player;
        player.toggle(shortClip);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !player.playing(); }, 10000));
        player.toggle(a);
        QTest::qWait(300);
        player.toggle(b);
        QTest::qWait(300);
        EXPECT_EQ(player.playing(), "b.wav");
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QTest::qWait(100);
    mallopt(M_PERTURB, 0);
}

TEST(SoundPlayer, AnUnreadableFileIsToldAndCleared) {
    QTemporaryDir dir;
    QFile junk(dir.filePath("junk.wav"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not audio at all");
    junk.close();
    SoundPlayer player;
    QSignalSpy failed(&player, &SoundPlayer::failed);
    player.toggle(junk.fileName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !failed.isEmpty(); }, 10000));
    EXPECT_EQ(failed.first().first().toString(), "junk.wav");
    EXPECT_FALSE(player.playing());
}


// Setting Qt Multimedia up (its libraries, GStreamer's plugins and registry) held the window's
// thread for up to half a second. The studio's opening and a Play pressed meanwhile leave it to a
// worker: while no worker can take it, the window's thread loads nothing of playback however long
// it waits, and the clip shows as playing; once one can, the clip starts and plays to its end.
// In a fresh process, where nothing of playback is loaded yet.
TEST(SoundPlayer, PlaybackIsReadiedOnAWorkerAndAClipPressedMeanwhileStartsOnceItIs) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            QTemporaryDir dir;
            const QString clip = writeWav(dir, "clip.wav", 0.3);
            if (test::isLoaded("/kelmora_media.so")) std::_Exit(2);
            // Every worker of the pool busy until released.
            static std::atomic<bool> released{false};
            test::holdThePool(released);
            QWidget page;
            page.resize(400, 300);
            page.show();
            MediaPlayer::warmUp(&page);
            SoundPlayer player;
            player.toggle(clip);
            if (player.playing() != QStringLiteral("clip.wav")) std::_Exit(3);
            // Well past the studio's opening and the time a warm-up waits for it.
            QTest::qWait(1000);
            if (test::isLoaded("/kelmora_media.so") || test::isLoaded("/libQt6Multimedia.so")) std::_Exit(4);
            if (player.playing() != QStringLiteral("clip.wav")) std::_Exit(5);
            released = true;
            if (!test::waitUntil([&] { return !player.playing(); }, 60000)) std::_Exit(6);
            std::_Exit(test::isLoaded("/kelmora_media.so") ? 0 : 7);
        },
        ::testing::ExitedWithCode(0), "");
}

// Deleting a clip through the studio stops the player only when that clip is the one playing.
TEST(SoundPlayer, DeletingTheClipThatPlaysStopsItAndDeletingAnotherDoesNot) {
    QTemporaryDir dir;
    const QString root = dir.filePath("projects");
    ASSERT_TRUE(QDir().mkpath(QDir(root).filePath("Genel")));
    QSettings().setValue(AppPaths::outputRootKey, root);
    const QString a = writeWav(dir, "a.wav", 10), b = writeWav(dir, "b.wav", 10);
    ASSERT_TRUE(QFile::rename(a, QDir(root).filePath("Genel/a.wav")));
    ASSERT_TRUE(QFile::rename(b, QDir(root).filePath("Genel/b.wav")));
    EngineClient engine{QUrl(QStringLiteral("http://127.0.0.1:9"))};
    AudioStudio studio{engine, [] { return QStringLiteral("Genel"); }};
    studio.reload();
    ASSERT_EQ(studio.audios().size(), 2);

    const QString playing = QDir(root).filePath("Genel/a.wav");
    studio.player().toggle(playing);
    ASSERT_EQ(studio.player().playing(), "a.wav");
    studio.deleteClip(QDir(root).filePath("Genel/b.wav"));
    EXPECT_EQ(studio.player().playing(), "a.wav");
    EXPECT_EQ(studio.audios(), QStringList{playing});

    studio.deleteClip(playing);
    EXPECT_FALSE(studio.player().playing());
    EXPECT_TRUE(studio.audios().isEmpty());
    EXPECT_FALSE(QFile::exists(playing));
    QSettings().clear();
}

}  // namespace
}  // namespace kelmora
