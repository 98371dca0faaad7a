// The preview shows the picture under the playhead, on clips whose pictures carry their frame
// number (H.264 with B-frames, 30 fps): paused seeks into either clip and across trims give the
// exact frame; playing shows each clip from its in-point to its out-point, with the next clip's
// first frame on the tick that crosses the cut.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ClipFixtures.h"
#include "TestEnv.h"
#include "app/timeline/CompositionPlan.h"
#include "app/timeline/PreviewFrames.h"
#include "app/timeline/TimelinePreview.h"
#include "app/video/VideoFrames.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct CodedClips : ::testing::Test {
    ClipFixtures files;
    QString a, b;
    TimelinePreview preview;

    void SetUp() override {
        a = files.frameCoded(u"a.mp4"_qs, 3.0);
        b = files.frameCoded(u"b.mp4"_qs, 3.0);
        ASSERT_FALSE(a.isEmpty());
        ASSERT_FALSE(b.isEmpty());
    }
    static TLClip clip(const QString& url, double start, double end) {
        TLClip c = Timeline::makeClip(url, 3.0);
        c.start = start;
        c.end = end;
        return c;
    }
    void use(const QList<TLClip>& items) { preview.setPlan(CompositionPlan::build(items, {})); }
    // The frame number on screen once the picture for time `t` has arrived.
    int shownAt(double t) {
        preview.seekTo(t);
        if (!waitUntil([&] { return preview.pictureSettled(); }, 10000)) return -2;
        return ClipFixtures::frameNumber(preview.frame());
    }
};

TEST_F(CodedClips, TheCodeReadsBackEveryFrame) {
    VideoFrames::Reader reader(a);
    ASSERT_TRUE(reader.isOpen());
    for (int n = 0; n < 90; ++n) ASSERT_EQ(ClipFixtures::frameNumber(reader.at(n / 30.0)), n);
    // Backwards and far ahead, as a scrub goes.
    for (int n : {80, 3, 44, 43, 89, 0, 60})
        EXPECT_EQ(ClipFixtures::frameNumber(reader.at(n / 30.0 + 0.01)), n) << n;
}

TEST_F(CodedClips, APausedSeekShowsTheFrameAtThePlayheadInEitherFile) {
    // A[0–1.0] then B[1.5–3.0]: the preview is 2.5 s long.
    use({clip(a, 0, 1.0), clip(b, 1.5, 3.0)});
    struct Case {
        double t;
        int frame;
    };
    // Into B and back into A, at and between frame starts, to the very end.
    const Case cases[] = {{1.2, 51},
                          {0.5, 15},
                          {1.0, 45},
                          {0.9, 27},
                          {0.3, 9},
                          {2.0, 75},
                          {0.999, 29},
                          {0.0, 0},
                          {2.5, 89},
                          {1.5, 60},
                          {1.0 + 1 / 30.0, 46},
                          {2.2, 81}};
    for (const Case& c : cases) EXPECT_EQ(shownAt(c.t), c.frame) << "at " << c.t;
    EXPECT_FALSE(preview.playing());

    // After an edit the same playhead shows the frame of the new plan.
    use({clip(b, 0.5, 1.0), clip(a, 2.0, 0)});
    for (const Case& c : {Case{0.2, 21}, Case{0.5, 60}, Case{0.8, 69}, Case{1.5, 89}})
        EXPECT_EQ(shownAt(c.t), c.frame) << "after the edit, at " << c.t;

    // An empty plan shows no picture.
    use({});
    preview.seekTo(0);
    EXPECT_TRUE(preview.frame().isNull());
}

TEST_F(CodedClips, APausedSeekIsAnsweredBeforeTheNextClipIsReadAhead) {
    // Three segments; every seek lands in a segment whose following one is not read yet, so
    // each asks for a picture and a read-ahead. What a scrub waits for comes back first.
    use({clip(a, 0, 1.0), clip(b, 0, 1.0), clip(a, 2.0, 3.0)});
    auto* frames = preview.findChild<PreviewFrames*>();
    ASSERT_NE(frames, nullptr);
    QStringList answers;
    QObject::connect(frames, &PreviewFrames::shown, [&] { answers.append(u"shown"_qs); });
    QObject::connect(frames, &PreviewFrames::prepared, [&] { answers.append(u"prepared"_qs); });
    for (double t : {1.5, 0.5}) {
        answers.clear();
        preview.seekTo(t);
        ASSERT_TRUE(waitUntil([&] { return answers.size() == 2; }, 10000)) << "at " << t;
        EXPECT_EQ(answers, (QStringList{u"shown"_qs, u"prepared"_qs})) << "at " << t;
    }
}

TEST_F(CodedClips, PlayingShowsEachClipFromItsInPointToItsOutPoint) {
    use({clip(a, 0, 1.0), clip(b, 1.5, 3.0)});
    ASSERT_EQ(shownAt(0), 0);
    // What is on screen at each tick, beside the time the tick reports.
    QList<int> frames;
    QList<double> times;
    QObject::connect(&preview, &TimelinePreview::timeChanged, [&](double t) {
        times.append(t);
        frames.append(ClipFixtures::frameNumber(preview.frame()));
    });
    QSignalSpy finished(&preview, &TimelinePreview::finished);
    preview.play();
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    ASSERT_GT(frames.size(), 20);
    EXPECT_DOUBLE_EQ(times.last(), 2.5);

    int cut = -1;
    for (int i = 0; i < frames.size(); ++i) {
        const int f = frames[i];
        // Never a trimmed picture, never one ahead of the clock, never backwards.
        EXPECT_TRUE((f >= 0 && f <= 29) || (f >= 45 && f <= 89)) << "frame " << f;
        const double t = times[i];
        const int due = t < 1.0 ? int(t * 30 + 1e-9) : 45 + int((t - 1.0) * 30 + 1e-9);
        EXPECT_LE(f, std::min(due, 89)) << "at " << t;
        if (i > 0) {
            EXPECT_GE(f, frames[i - 1]) << "at " << t;
        }
        if (cut < 0 && t >= 1.0) cut = i;
    }
    // The tick that crosses the cut shows B's first frame, and A's last frame stood no longer
    // than its own time on screen (two ticks).
    ASSERT_GT(cut, 0);
    EXPECT_GE(frames[cut], 45);
    int run = 1;
    while (cut - run - 1 >= 0 && frames[cut - run - 1] == frames[cut - 1]) ++run;
    EXPECT_LE(run, 2) << "frame " << frames[cut - 1];
    // The time reported follows the timeline: it never stands still and never goes back.
    for (int i = 1; i < times.size(); ++i) EXPECT_GT(times[i], times[i - 1]);
    // At the end the picture is the last one before B's out-point.
    ASSERT_TRUE(waitUntil([&] { return preview.pictureSettled(); }, 10000));
    EXPECT_EQ(ClipFixtures::frameNumber(preview.frame()), 89);
}

TEST_F(CodedClips, PlayStartsAtThePausedTimeAndPauseKeepsThePictureAtTheTime) {
    use({clip(a, 0, 1.0), clip(b, 1.5, 3.0)});
    ASSERT_EQ(shownAt(1.7), 66);
    double first = -1;
    QObject::connect(&preview, &TimelinePreview::timeChanged, [&](double t) {
        if (first < 0) first = t;
    });
    preview.play();
    ASSERT_TRUE(waitUntil([&] { return first >= 0; }, 10000));
    EXPECT_GE(first, 1.7);
    ASSERT_TRUE(waitUntil([&] { return preview.time() > 2.0; }, 10000));
    preview.pause();
    const double at = preview.time();
    ASSERT_TRUE(waitUntil([&] { return preview.pictureSettled(); }, 10000));
    EXPECT_EQ(ClipFixtures::frameNumber(preview.frame()), 45 + int((at - 1.0) * 30 + 1e-9));
    EXPECT_EQ(preview.time(), at);
}

}  // namespace
