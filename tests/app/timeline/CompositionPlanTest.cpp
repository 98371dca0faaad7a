// The preview's running order built from the clips.
#include <gtest/gtest.h>

#include "app/timeline/CompositionPlan.h"

using namespace kelmora;

namespace {

// Builds the probe result of an ordinary clip: a picture track and a sound track, lasting `d`
// seconds.
MediaInfo video(double d) {
    MediaInfo m;
    m.duration = d;
    m.hasVideo = true;
    m.hasAudio = true;
    return m;
}

}  // namespace

TEST(CompositionPlan, ClipsPlayTheirTrimmedRangesBackToBack) {
    QHash<QString, MediaInfo> media{{u"/a.mp4"_qs, video(4)}, {u"/b.mp4"_qs, video(6)}};
    QList<TLClip> items{Timeline::makeClip(u"/a.mp4"_qs, 4), Timeline::makeClip(u"/b.mp4"_qs, 6)};
    items[1].start = 1.0;
    items[1].end = 2.5;
    const CompositionPlan plan = CompositionPlan::build(items, media);
    ASSERT_EQ(plan.segments.size(), 2);
    EXPECT_EQ(plan.segments[0], (PlanSegment{0, u"/a.mp4"_qs, 0, 4, 0}));
    // Each segment's `at` is the sum of the earlier segments' trimmed lengths: clip 0 lasts 4, so
    // clip 1 starts at 4 and adds 2.5 − 1.0 = 1.5, giving 5.5 in all.
    EXPECT_EQ(plan.segments[1], (PlanSegment{1, u"/b.mp4"_qs, 1.0, 2.5, 4}));
    EXPECT_DOUBLE_EQ(plan.duration, 5.5);
    EXPECT_EQ(plan.segmentAt(0), 0);
    EXPECT_EQ(plan.segmentAt(3.99), 0);
    // A segment's start belongs to that segment, and times past the end still map to the last one.
    EXPECT_EQ(plan.segmentAt(4.0), 1);
    EXPECT_EQ(plan.segmentAt(100), 1);
    // With no segments there is no index to give, so the result tests false.
    EXPECT_FALSE(CompositionPlan{}.segmentAt(0));
}

TEST(CompositionPlan, ASoundOnlyFileIsSkippedAndAShortClipInsertsItsRealLength) {
    MediaInfo sound;
    sound.duration = 3;
    sound.hasAudio = true;
    QHash<QString, MediaInfo> media{
        {u"/a.mp4"_qs, video(2)}, {u"/voice.mp4"_qs, sound}, {u"/blip.mp4"_qs, video(0.05)},
        {u"/c.mp4"_qs, video(1)}};
    QList<TLClip> items{Timeline::makeClip(u"/a.mp4"_qs, 2), Timeline::makeClip(u"/voice.mp4"_qs, 3),
                        Timeline::makeClip(u"/blip.mp4"_qs, 0.05),
                        Timeline::makeClip(u"/c.mp4"_qs, 1)};
    const CompositionPlan plan = CompositionPlan::build(items, media);
    // Four clips give three segments because the sound-only file has no picture track.
    ASSERT_EQ(plan.segments.size(), 3);
    // The sound-only file adds nothing and does not move the cursor.
    EXPECT_EQ(plan.segments[1].clip, 2);
    EXPECT_DOUBLE_EQ(plan.segments[1].at, 2.0);
    EXPECT_DOUBLE_EQ(plan.segments[1].duration(), 0.05);
    // The next segment starts at 2.0 + 0.05, and the plan lasts 2 + 0.05 + 1 = 3.05.
    EXPECT_DOUBLE_EQ(plan.segments[2].at, 2.05);
    EXPECT_DOUBLE_EQ(plan.duration, 3.05);
    // The timeline still reserves both: 2 + 3 + 0.1 + 1.
    EXPECT_NEAR(Timeline::total(items), 6.1, 1e-9);
    EXPECT_NEAR(Timeline::startOf(items, 3), 5.1, 1e-9);
}

TEST(CompositionPlan, AnEmptyTimelineHasAnEmptyPlan) {
    // Empty clip and media lists are valid input.
    const CompositionPlan plan = CompositionPlan::build({}, {});
    EXPECT_TRUE(plan.segments.isEmpty());
    EXPECT_DOUBLE_EQ(plan.duration, 0);
}
