// Reading durations, tracks and posters of real files with libav.
#include <gtest/gtest.h>

#include "ClipFixtures.h"
#include "app/timeline/MediaProbe.h"

using namespace kelmora;

TEST(MediaProbe, ReadsDurationTracksAndAnUprightPoster) {
    test::ClipFixtures files;
    const QString clip = files.video(u"bars.mp4"_qs, 2.0);
    const QString turned = files.video(u"turned.mp4"_qs, 1.0, true, 90);
    const QString sound = files.soundOnly(u"tone.mp4"_qs, 1.5);
    ASSERT_FALSE(clip.isEmpty());
    ASSERT_FALSE(turned.isEmpty());
    ASSERT_FALSE(sound.isEmpty());

    const MediaInfo bars = MediaProbe::read(clip, true);
    EXPECT_NEAR(bars.duration, 2.0, 0.1);
    EXPECT_TRUE(bars.hasVideo);
    EXPECT_TRUE(bars.hasAudio);
    ASSERT_FALSE(bars.poster.isNull());
    EXPECT_EQ(bars.poster.size(), QSize(160, 90));  // smaller than 240 × 140: natural size

    // A recording turned on its side stands upright.
    const MediaInfo upright = MediaProbe::read(turned, true);
    EXPECT_FALSE(upright.hasAudio);
    ASSERT_FALSE(upright.poster.isNull());
    EXPECT_EQ(upright.poster.size(), QSize(79, 140));  // 90 × 160 upright, held within 140 high

    const MediaInfo tone = MediaProbe::read(sound, true);
    EXPECT_FALSE(tone.hasVideo);
    EXPECT_TRUE(tone.hasAudio);
    EXPECT_TRUE(tone.poster.isNull());

    EXPECT_TRUE(MediaProbe::read(clip, false).poster.isNull());

    // A larger picture is scaled down within 240 × 140, keeping its shape.
    const QString wide = files.video(u"wide.mp4"_qs, 0.5, true, 0, QSize(480, 270));
    EXPECT_EQ(MediaProbe::read(wide, true).poster.size(), QSize(240, 135));
}

TEST(MediaProbe, AFileThatIsNotMediaGivesNothing) {
    test::ClipFixtures files;
    for (const QString& path : {files.corrupt(u"broken.mp4"_qs), files.dir() + u"/missing.mp4"_qs}) {
        const MediaInfo info = MediaProbe::read(path, true);
        EXPECT_TRUE(std::isnan(info.duration)) << path.toStdString();
        EXPECT_FALSE(info.hasVideo);
        EXPECT_TRUE(info.poster.isNull());
    }
}
