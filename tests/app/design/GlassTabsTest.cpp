// The tab bar: which segment shows the pill, how clicks change the selection, and how the pill
// slides.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>

#include "DesignTestEnv.h"
#include "app/design/DT.h"
#include "app/design/GlassTabs.h"
#include "app/design/Spring.h"
#include "app/design/Typography.h"

using namespace kelmora;

namespace {

class GlassTabsTest : public ::testing::Test {
protected:
    void SetUp() override { test::applyStudioLook(); }

    // Three segments of 100 px each (plus padding and gaps).
    static GlassTabs* makeTabs(QVariant selection) {
        auto* tabs = new GlassTabs(
            {{u"photo"_qs, u"Photo"_qs}, {u"video"_qs, u"Video"_qs}, {u"audio"_qs, u"Audio"_qs}},
            selection);
        tabs->resize(4 + 100 * 3 + 5 * 2 + 4, tabs->sizeHint().height());
        return tabs;
    }
};

}  // namespace

TEST_F(GlassTabsTest, SelectionMatchingNoItemShowsNoPillAndOnlyDimTitles) {
    std::unique_ptr<GlassTabs> none(makeTabs(u"timeline"_qs));
    std::unique_ptr<GlassTabs> some(makeTabs(u"video"_qs));
    EXPECT_FALSE(none->selectedIndex().has_value());
    EXPECT_TRUE(none->pillRect().isEmpty());
    EXPECT_EQ(some->selectedIndex(), 1);
    EXPECT_EQ(some->pillRect(), some->segmentRects().at(1));

    // Photographed: the selected title is white on an accent pill; without a match there is
    // neither white text nor accent.
    const QImage withPill = test::snapshotOn(some.get(), DT::bg);
    const QImage without = test::snapshotOn(none.get(), DT::bg);
    EXPECT_GT(test::countNear(withPill, Qt::white, 20), 10);
    EXPECT_EQ(test::countNear(without, Qt::white, 20), 0);
    EXPECT_GT(test::countNear(withPill, QColor(110, 80, 200), 40), 50);
    EXPECT_EQ(test::countNear(without, QColor(110, 80, 200), 40), 0);
}

TEST_F(GlassTabsTest, ClicksWriteTheSegmentValue) {
    std::unique_ptr<GlassTabs> tabs(makeTabs(u"photo"_qs));
    QSignalSpy changed(tabs.get(), &GlassTabs::selectionChanged);
    QSignalSpy activated(tabs.get(), &GlassTabs::activated);
    const auto segs = tabs->segmentRects();

    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, segs[2].center().toPoint());
    EXPECT_EQ(tabs->selection(), QVariant(u"audio"_qs));
    EXPECT_EQ(changed.size(), 1);

    // The selected segment again: the value is assigned once more, nothing changes.
    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, segs[2].center().toPoint());
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(activated.size(), 2);

    // A click in the gap between two segments still lands on one of them.
    const QPoint gap((segs[0].right() + segs[1].left()) / 2, segs[0].center().y());
    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, gap);
    EXPECT_TRUE(tabs->selectedIndex().has_value());
    EXPECT_EQ(changed.size(), 2);

    // From no match, a click selects and brings the pill.
    tabs->setSelection(u"none"_qs);
    EXPECT_TRUE(tabs->pillRect().isEmpty());
    QTest::mouseClick(tabs.get(), Qt::LeftButton, {}, segs[0].center().toPoint());
    EXPECT_EQ(tabs->selection(), QVariant(u"photo"_qs));
    EXPECT_EQ(tabs->pillRect(), segs[0]);
}

TEST_F(GlassTabsTest, PillSlidesToTheNewSegmentAndEachBarKeepsItsOwn) {
    auto* host = new QWidget;
    std::unique_ptr<QWidget> owner(host);
    GlassTabs* a = makeTabs(u"photo"_qs);
    GlassTabs* b = makeTabs(u"audio"_qs);
    a->setParent(host);
    b->setParent(host);
    b->move(0, 60);
    host->setAttribute(Qt::WA_DontShowOnScreen);
    host->show();
    const auto segs = a->segmentRects();

    a->setSelection(u"audio"_qs);
    // On screen the pill does not jump: right after the change it is still over "Photo".
    EXPECT_EQ(a->pillRect(), segs[0]);
    auto* spring = a->findChild<SpringAnimation*>();
    ASSERT_NE(spring, nullptr);
    spring->advance(0.1);
    const QRectF mid = a->pillRect();
    EXPECT_GT(mid.left(), segs[0].left());
    EXPECT_LT(mid.left(), segs[2].left());
    for (int i = 0; i < 100 && spring->isRunning(); ++i) spring->advance(0.016);
    EXPECT_FALSE(spring->isRunning());
    // Critically damped: it arrives without sliding past the segment.
    EXPECT_NEAR(a->pillRect().left(), segs[2].left(), 0.01);
    // The other bar's pill never moved.
    EXPECT_EQ(b->pillRect(), b->segmentRects()[2]);
    EXPECT_EQ(b->selectedIndex(), 2);
}

TEST_F(GlassTabsTest, LongTitlesShrinkToSeventyPercentAtMost) {
    GlassTabs tabs({{1, u"Background replacement with a long name"_qs}, {2, u"Up"_qs}}, 2);
    tabs.resize(200, tabs.sizeHint().height());
    const int caption = Typography::pixelSize(TextStyle::caption);
    EXPECT_EQ(tabs.titleFont(1).pixelSize(), caption);
    EXPECT_LT(tabs.titleFont(0).pixelSize(), caption);
    EXPECT_GE(tabs.titleFont(0).pixelSize(), int(caption * 0.7));
    EXPECT_TRUE(tabs.titleFont(1).weight() > tabs.titleFont(0).weight());
}

TEST(Spring, DampingDecidesWhetherItOvershoots) {
    struct Case {
        double response;
        double damping;
        bool overshoots;
    };
    const Case cases[] = {{0.35, 1.0, false}, {0.5, 1.0, false}, {0.3, 0.6, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.damping);
        Spring s(c.response, c.damping);
        s.snapTo(0);
        s.setTarget(100);
        double peak = 0;
        int steps = 0;
        while (s.step(1.0 / 60) && steps < 600) {
            peak = qMax(peak, s.value());
            ++steps;
        }
        EXPECT_LT(steps, 600) << "settles";
        EXPECT_EQ(s.value(), 100);
        EXPECT_EQ(peak > 100.01, c.overshoots);
    }
}
