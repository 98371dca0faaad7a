// The editor's state on files read by a stand-in reader: loading, adding, the preview plan after
// edits, the playhead's bounds, the transport, clip edits and titles.
#include <gtest/gtest.h>

#include <QAtomicInt>
#include <QSet>

#include "TestEnv.h"
#include "app/timeline/TimelinePreview.h"
#include "app/timeline/TimelineState.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Reads durations from a table; files not in it are unreadable. Counts poster decodes.
struct FakeFiles {
    // Seconds per path; a path missing here reads as unreadable, so the prober returns a default
    // MediaInfo for it.
    QHash<QString, double> durations;
    // Paths listed here report no picture track, which also means they never get a poster.
    QSet<QString> soundOnly;
    // Held through a shared pointer so every prober copy made below increments the same counter
    // the test reads afterwards.
    std::shared_ptr<QAtomicInt> posters = std::make_shared<QAtomicInt>(0);

    // The returned function captures the table and set by value, so entries added to them later
    // are only seen after calling prober() and setProber() again.
    TimelineState::Prober prober() const {
        return [d = durations, s = soundOnly, posters = posters](const QString& path, bool poster) {
            MediaInfo m;
            if (!d.contains(path)) return m;
            m.duration = d.value(path);
            m.hasVideo = !s.contains(path);
            m.hasAudio = true;
            // A poster is decoded only when the caller asks for one and the file has pictures;
            // each decode adds one to the shared count.
            if (poster && m.hasVideo) {
                posters->fetchAndAddOrdered(1);
                m.poster = QImage(24, 14, QImage::Format_RGB32);
                m.poster.fill(Qt::darkCyan);
            }
            return m;
        };
    }
};

// Waits until the state has no reads outstanding, so the assertions that follow see every probe's
// result.
void settle(TimelineState& s) {
    ASSERT_TRUE(waitUntil([&] { return s.pendingReads() == 0; }));
}

struct Loaded {
    FakeFiles files;
    std::unique_ptr<TimelineState> state;

    // Each pair is a path and its duration; the library defaults to the same list as the timeline
    // when none is given.
    explicit Loaded(QList<QPair<QString, double>> clips, QStringList library = {}) {
        QStringList initial;
        for (const auto& [path, d] : clips) {
            if (d > 0) files.durations.insert(path, d);  // 0: a file that cannot be read
            initial.append(path);
        }
        state = std::make_unique<TimelineState>(library.isEmpty() ? initial : library, initial);
        state->setProber(files.prober());
        state->loadInitial();
        settle(*state);
    }
    // Lets tests write s->items() as if Loaded were the state itself.
    TimelineState* operator->() { return state.get(); }
};

}  // namespace

// Lengths 4 + 2 + 4 + 1 give the total of 11: the broken file falls back to one second. Only a and
// b are decoded for posters, once each, even though a appears twice.
TEST(TimelineState, LoadsTheInitialClipsInOrderWithOnePosterPerFile) {
    Loaded s({{u"/a.mp4"_qs, 4}, {u"/b.mp4"_qs, 2}, {u"/a.mp4"_qs, 4}, {u"/broken.mp4"_qs, 0}});
    ASSERT_EQ(s->items().size(), 4);
    EXPECT_EQ(s->items()[0].url, u"/a.mp4"_qs);
    EXPECT_EQ(s->items()[2].url, u"/a.mp4"_qs);
    EXPECT_NE(s->items()[0].id, s->items()[2].id);
    EXPECT_DOUBLE_EQ(s->items()[3].sourceDur, 1.0);  // zero duration: usable as one second
    EXPECT_DOUBLE_EQ(s->total(), 11.0);
    EXPECT_EQ(s->posters().size(), 2);
    EXPECT_EQ(s.files.posters->loadRelaxed(), 2);
    EXPECT_EQ(s->plan().segments.size(), 3);  // the unreadable file has no picture track
    EXPECT_DOUBLE_EQ(s->playhead(), 0);

    // The same file added again: a new clip and no second decode.
    s->addClip(u"/b.mp4"_qs);
    settle(*s.state);
    EXPECT_EQ(s->items().size(), 5);
    EXPECT_EQ(s.files.posters->loadRelaxed(), 2);
}

// With no initial clips the timeline is empty, yet play can still be toggled on and the playhead
// stays at 0.
TEST(TimelineState, AnEmptyStartLeavesAnEmptyTimelineAtZero) {
    Loaded s({}, {u"/a.mp4"_qs});
    EXPECT_TRUE(s->items().isEmpty());
    EXPECT_DOUBLE_EQ(s->total(), 0);
    EXPECT_TRUE(s->plan().segments.isEmpty());
    EXPECT_EQ(s->addableClips(), QStringList{u"/a.mp4"_qs});
    s->togglePlay();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->playhead(), 0);
}

TEST(TimelineState, TheAddMenuOffersLibraryClipsNotOnTheTimeline) {
    Loaded s({{u"/b.mp4"_qs, 2}}, {u"/a.mp4"_qs, u"/b.mp4"_qs, u"/c.mp4"_qs});
    // The prober copied the table when it was built, so the new duration needs a fresh prober
    // before /a.mp4 can be read.
    s.files.durations.insert(u"/a.mp4"_qs, 3);
    s->setProber(s.files.prober());
    EXPECT_EQ(s->addableClips(), (QStringList{u"/a.mp4"_qs, u"/c.mp4"_qs}));
    s->addClip(u"/a.mp4"_qs);
    settle(*s.state);
    EXPECT_EQ(s->addableClips(), QStringList{u"/c.mp4"_qs});
    // Deleting /b.mp4 makes it addable again, and the list keeps the library's order.
    s->deleteClip(0);
    EXPECT_EQ(s->addableClips(), (QStringList{u"/b.mp4"_qs, u"/c.mp4"_qs}));
}

// Seek 8 lies in b (4 to 10); deleting b shrinks the total to 4, so the playhead is pulled back to
// 4, and seeks are then clamped to the range 0 to 4.
TEST(TimelineState, ThePlayheadStaysWithinTheTimelineAfterDeletes) {
    Loaded s({{u"/a.mp4"_qs, 4}, {u"/b.mp4"_qs, 6}});
    s->seek(8.0);
    EXPECT_DOUBLE_EQ(s->playhead(), 8.0);
    s->setSelected(s->items()[1].id);
    s->deleteClip(1);
    EXPECT_DOUBLE_EQ(s->playhead(), 4.0);
    EXPECT_FALSE(s->selected());
    s->seek(-3);
    EXPECT_DOUBLE_EQ(s->playhead(), 0);
    s->seek(99);
    EXPECT_DOUBLE_EQ(s->playhead(), 4.0);
    s->deleteClip(0);
    EXPECT_DOUBLE_EQ(s->playhead(), 0);
}

// From 9.96, or exactly at the end, play restarts at 0; from 9.94 it starts where it is.
TEST(TimelineState, PlayRestartsOnlyRightAtTheEnd) {
    const std::pair<double, double> presses[] = {{9.96, 0.0}, {9.94, 9.94}, {10.0, 0.0}};
    for (const auto& [at, from] : presses) {
        Loaded s({{u"/a.mp4"_qs, 10}});
        s->seek(at);
        s->togglePlay();
        EXPECT_TRUE(s->isPlaying());
        EXPECT_NEAR(s->playhead(), from, 1e-9) << at;
        s->togglePlay();
        EXPECT_FALSE(s->isPlaying());
    }
    Loaded s({{u"/a.mp4"_qs, 10}});
    s->togglePlay();
    s->scrub(140);  // 2 s at 70 points a second
    EXPECT_FALSE(s->isPlaying());
    EXPECT_DOUBLE_EQ(s->playhead(), 2.0);
    // Scrubbing is clamped to the range 0 to 10, and the zoom is held between 24 and 220 points a
    // second.
    s->scrub(-10);
    EXPECT_DOUBLE_EQ(s->playhead(), 0);
    s->scrub(5000);
    EXPECT_DOUBLE_EQ(s->playhead(), 10);
    s->setPps(5);
    EXPECT_DOUBLE_EQ(s->pps(), 24);
    s->setPps(500);
    EXPECT_DOUBLE_EQ(s->pps(), 220);
}

// With the select tool a click only selects. With the razor, the playhead at 5.0 sits 3 s into the
// second clip (2 to 12), so it is cut into lengths 3 and 7.
TEST(TimelineState, ClicksCutOrSelectByTool) {
    Loaded s({{u"/a.mp4"_qs, 2}, {u"/b.mp4"_qs, 10}});
    s->seek(5.0);
    s->clickClip(1);
    EXPECT_EQ(s->selected(), s->items()[1].id);
    EXPECT_EQ(s->items().size(), 2);

    s->setTool(TimelineState::Tool::razor);
    s->clickClip(0);  // the playhead is not in it
    EXPECT_EQ(s->items().size(), 2);
    s->clickClip(1);
    ASSERT_EQ(s->items().size(), 3);
    EXPECT_NEAR(s->items()[1].length(), 3.0, 1e-9);
    EXPECT_NEAR(s->items()[2].length(), 7.0, 1e-9);
    EXPECT_EQ(s->selected(), s->items()[1].id);  // the selection stays
    EXPECT_EQ(s->plan().segments.size(), 3);

    // With the razor a drag never moves a clip.
    s->dragClip(0, 400);
    EXPECT_FALSE(s->dragIndex());
}

// Dragging by 150 points at 70 points a second moves the first 2 s block (140 points) past the
// middle clip's midpoint, so it lands at index 1.
TEST(TimelineState, DragsReorderAndTrimsRebuildOnceTheyEnd) {
    Loaded s({{u"/a.mp4"_qs, 2}, {u"/b.mp4"_qs, 2}, {u"/c.mp4"_qs, 2}});
    const QUuid first = s->items()[0].id;
    s->dragClip(0, 150);
    EXPECT_EQ(s->dragIndex(), 0);
    EXPECT_EQ(s->selected(), first);
    s->endDrag();
    EXPECT_FALSE(s->dragIndex());
    EXPECT_DOUBLE_EQ(s->dragDX(), 0);
    EXPECT_EQ(s->items()[1].id, first);
    EXPECT_EQ(s->plan().segments[1].url, u"/a.mp4"_qs);

    // This takes the right edge of the third clip: -70 points is one second, so end goes from 0
    // (the source's 2 s end) to 1.0.
    s->beginTrim(2, false);
    s->trimBy(-70);  // one second off the end
    EXPECT_DOUBLE_EQ(s->items()[2].end, 1.0);
    EXPECT_DOUBLE_EQ(s->total(), 5.0);
    EXPECT_DOUBLE_EQ(s->plan().duration, 6.0);  // the preview waits for the end of the drag
    s->endTrim();
    EXPECT_DOUBLE_EQ(s->plan().duration, 5.0);
}

// The title starts at the 2.0 playhead and ends 3 s later at 5.0. Selecting a clip afterwards
// leaves the title selected too.
TEST(TimelineState, TitlesSelectionOutlivesAClipClick) {
    Loaded s({{u"/a.mp4"_qs, 10}});
    s->clickClip(0);
    s->seek(2.0);
    s->addTitle();
    ASSERT_EQ(s->titles().size(), 1);
    EXPECT_EQ(s->selectedTitleIndex(), 0);
    EXPECT_FALSE(s->selected());
    EXPECT_DOUBLE_EQ(s->titles()[0].end, 5.0);

    s->clickClip(0);
    EXPECT_TRUE(s->selected());
    EXPECT_EQ(s->selectedTitleIndex(), 0);

    // Titles do not follow clip edits.
    s->setSelected(s->items()[0].id);
    s->deleteClip(0);
    EXPECT_DOUBLE_EQ(s->titles()[0].start, 2.0);
    EXPECT_DOUBLE_EQ(s->titles()[0].end, 5.0);

    // Removing the only title also clears the title selection.
    s->deleteTitle(0);
    EXPECT_TRUE(s->titles().isEmpty());
    EXPECT_FALSE(s->selectedTitleIndex());
}
