// The timeline's arithmetic: lengths with their 0.1 s floor, where clips start, the time format,
// the ruler's step, razor cuts, trims, drop-reordering and the title rules.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/timeline/TimelineModel.h"

using namespace kelmora;

namespace {

TLClip clip(double start, double end, double sourceDur) {
    TLClip c = Timeline::makeClip(QStringLiteral("/clips/a.mp4"), sourceDur);
    c.start = start;
    c.end = end;
    return c;
}

QList<TLClip> clipsOf(std::initializer_list<double> lengths) {
    QList<TLClip> items;
    for (double l : lengths) items.append(clip(0, 0, l));
    return items;
}

}  // namespace

TEST(TimelineModel, LengthsCountEveryClipAsAtLeastATenthOfASecond) {
    struct Case {
        double start, end, sourceDur, length;
    } cases[] = {
        {0, 0, 4.0, 4.0},       // end 0: to the source's end
        {1.0, 1.0, 4.0, 3.0},   // end equal to start: the same
        {1.0, 2.5, 4.0, 1.5},   // trimmed
        {0, 0, 0.05, 0.1},      // a very short source
        {3.98, 0, 4.0, 0.1},    // trimmed to almost nothing
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(clip(c.start, c.end, c.sourceDur).length(), c.length, 1e-9)
            << c.start << " " << c.end << " " << c.sourceDur;
    }
    const QList<TLClip> items = clipsOf({2.0, 0.05, 3.0});
    EXPECT_DOUBLE_EQ(Timeline::total({}), 0);
    EXPECT_NEAR(Timeline::total(items), 5.1, 1e-9);
    EXPECT_DOUBLE_EQ(Timeline::startOf(items, 0), 0);
    EXPECT_NEAR(Timeline::startOf(items, 2), 2.1, 1e-9);
    EXPECT_NEAR(Timeline::startOf(items, 3), Timeline::total(items), 1e-9);
    EXPECT_EQ(Timeline::clipAt(items, 2.05), 1);
    EXPECT_EQ(Timeline::clipAt(items, 99), 2);
    EXPECT_FALSE(Timeline::clipAt({}, 0));
}

TEST(TimelineModel, UnreadableDurationsBecomeOneSecond) {
    for (double d : {std::nan(""), 0.0, -3.0, std::numeric_limits<double>::infinity()})
        EXPECT_DOUBLE_EQ(Timeline::usableDuration(d), 1.0) << d;
    EXPECT_DOUBLE_EQ(Timeline::usableDuration(2.5), 2.5);
    const TLClip a = Timeline::makeClip(u"/x.mp4"_qs, 2);
    const TLClip b = Timeline::makeClip(u"/x.mp4"_qs, 2);
    EXPECT_NE(a.id, b.id);
    EXPECT_EQ(a.start, 0);
    EXPECT_EQ(a.end, 0);
}

TEST(TimelineModel, TimeFormatAndRulerStep) {
    const std::pair<double, const char*> times[] = {
        {0, "0:00"}, {59.9, "0:59"}, {60, "1:00"}, {605, "10:05"}, {3725, "62:05"}, {9.99, "0:09"}};
    for (const auto& [t, text] : times) EXPECT_EQ(Timeline::tc(t), QString::fromLatin1(text)) << t;
    const std::pair<double, int> steps[] = {{220, 1}, {100, 1}, {99, 2}, {50, 2}, {49, 5}, {24, 5}};
    for (const auto& [pps, step] : steps) EXPECT_EQ(Timeline::rulerStep(pps), step) << pps;
}

TEST(TimelineModel, RazorCutsAtThePlayheadKeepingTheTotal) {
    QList<TLClip> items = clipsOf({2.0, 10.0});
    const QUuid original = items[1].id;
    // 3.0 s into the second clip.
    ASSERT_TRUE(Timeline::razorCut(items, 1, 5.0));
    ASSERT_EQ(items.size(), 3);
    EXPECT_NEAR(items[1].length(), 3.0, 1e-9);
    EXPECT_NEAR(items[2].length(), 7.0, 1e-9);
    EXPECT_EQ(items[1].id, original);
    EXPECT_NE(items[2].id, original);
    EXPECT_DOUBLE_EQ(items[2].end, 0);  // still runs to the source's end
    EXPECT_NEAR(Timeline::total(items), 12.0, 1e-9);

    // A second cut in the right part: the source times carry on from the first.
    ASSERT_TRUE(Timeline::razorCut(items, 2, 7.0));
    EXPECT_NEAR(items[2].start, 3.0, 1e-9);
    EXPECT_NEAR(items[2].end, 5.0, 1e-9);
    EXPECT_NEAR(items[3].start, 5.0, 1e-9);

    // Within 0.1 s of an edge, or outside the clip: nothing.
    QList<TLClip> one = clipsOf({10.0});
    for (double at : {0.05, 0.1, 9.9, 9.95, 12.0, -1.0}) {
        QList<TLClip> copy = one;
        EXPECT_FALSE(Timeline::razorCut(copy, 0, at)) << at;
        EXPECT_EQ(copy, one);
    }
}

TEST(TimelineModel, TrimsStayInsideTheSourceAndKeepTwoTenths) {
    struct Case {
        bool left;
        double start, end, sourceDur, delta;
        double newStart, newEnd;
    } cases[] = {
        {true, 1.0, 5.0, 8.0, -2.0, 0.0, 5.0},
        {true, 1.0, 5.0, 8.0, 10.0, 4.8, 5.0},
        {true, 1.0, 5.0, 8.0, 1.5, 2.5, 5.0},
        {false, 1.0, 0.0, 6.0, 3.0, 1.0, 6.0},
        {false, 1.0, 0.0, 6.0, -10.0, 1.0, 1.2},
        {false, 1.0, 0.0, 6.0, -2.0, 1.0, 4.0},
        // A source shorter than 0.2 s: the edges stay inside it.
        {true, 0.0, 0.0, 0.15, 1.0, 0.0, 0.0},
        {false, 0.0, 0.0, 0.15, -1.0, 0.0, 0.15},
    };
    for (const Case& c : cases) {
        TLClip x = clip(c.start, c.end, c.sourceDur);
        const double noted = c.left ? x.start : x.effectiveEnd();
        if (c.left) Timeline::trimLeft(x, noted, c.delta);
        else Timeline::trimRight(x, noted, c.delta);
        EXPECT_NEAR(x.start, c.newStart, 1e-9) << c.left << " " << c.delta;
        EXPECT_NEAR(x.end, c.newEnd, 1e-9) << c.left << " " << c.delta;
        EXPECT_GE(x.start, 0);
        EXPECT_LE(x.end, c.sourceDur);
    }
}

TEST(TimelineModel, ADroppedClipMovesOnlyPastANeighboursMidpoint) {
    // Three 2 s clips at 70 points a second: blocks of 140 points.
    struct Case {
        int dragged;
        double dx;
        int landsAt;
    } cases[] = {
        {0, 150, 1}, {0, 100, 0}, {2, -150, 1}, {0, 5000, 2}, {2, -5000, 0}, {1, 0, 1},
        {0, 140, 0},  // its centre exactly on the middle clip's midpoint: not past it
        {0, 141, 1},
    };
    for (const Case& c : cases) {
        QList<TLClip> items = clipsOf({2, 2, 2});
        const QUuid id = items[c.dragged].id;
        EXPECT_EQ(Timeline::dropReorder(items, c.dragged, c.dx, 70), c.landsAt)
            << c.dragged << " " << c.dx;
        EXPECT_EQ(items[c.landsAt].id, id);
        EXPECT_EQ(items.size(), 3);
    }
}

TEST(TimelineModel, TitlesAddAtThePlayheadAndKeepTheirInAndOutApart) {
    struct Case {
        double playhead, total, start, end;
    } cases[] = {{2.0, 10.0, 2.0, 5.0}, {8.5, 10.0, 8.5, 10.0}, {10.0, 10.0, 10.0, 10.0},
                 {0, 0, 0, 0}};
    for (const Case& c : cases) {
        const TLTitle t = Timeline::makeTitle(c.playhead, c.total);
        EXPECT_EQ(t.text, u"Title"_qs);
        EXPECT_EQ(t.position, u"bottom"_qs);
        EXPECT_DOUBLE_EQ(t.start, c.start);
        EXPECT_DOUBLE_EQ(t.end, c.end);
    }
    TLTitle t = Timeline::makeTitle(2.0, 10.0);  // 2 → 5
    Timeline::setTitleIn(t, 7.0, 10.0);
    EXPECT_NEAR(t.start, 4.8, 1e-9);
    Timeline::setTitleIn(t, 1.0, 10.0);
    EXPECT_DOUBLE_EQ(t.start, 1.0);
    Timeline::setTitleOut(t, 0.5);
    EXPECT_NEAR(t.end, 1.2, 1e-9);
    Timeline::setTitleOut(t, 30.0);  // not held to the sequence's length
    EXPECT_DOUBLE_EQ(t.end, 30.0);

    // "Set in" never puts a title before the sequence's start, even when its out is near it.
    TLTitle early = Timeline::makeTitle(0, 0);
    Timeline::setTitleIn(early, 0, 0);
    EXPECT_DOUBLE_EQ(early.start, 0);
    TLTitle shortOne{QUuid::createUuid(), u"x"_qs, 0.0, 0.1, u"top"_qs};
    Timeline::setTitleIn(shortOne, 0.05, 10);
    EXPECT_DOUBLE_EQ(shortOne.start, 0);
}
