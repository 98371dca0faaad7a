// The timeline editor in the studio window over the stand-in engine, with real clips made by
// ffmpeg: opening and leaving it, the add-clip menu, the tools and the transport, clip edits and
// titles with the mouse, and the preview handing over from clip to clip while it plays.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "ClipFixtures.h"
#include "TestEnv.h"
#include "app/design/InfoRow.h"
#include "app/timeline/PreviewSurface.h"
#include "app/timeline/TimelineButtons.h"
#include "app/timeline/TimelineCanvas.h"
#include "app/timeline/TimelineEditor.h"
#include "app/timeline/TimelineSidePanel.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/TimelinePreview.h"
#include "app/timeline/TimelineState.h"
#include "app/sketch/SketchButtons.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

struct Studio {
    ClipFixtures files;
    QString a, b, c;
    WindowFixture f;

    Studio() {
        a = files.video(u"alpha.mp4"_qs, 2.0);
        b = files.video(u"bravo.mp4"_qs, 3.0);
        c = files.video(u"charlie.mp4"_qs, 2.0);
        f.app->window().setAttribute(Qt::WA_DontShowOnScreen);
        f.app->window().resize(1080, 720);
        f.app->window().show();
        QCoreApplication::processEvents();
    }
    TimelineLayer* layer() {
        return qobject_cast<TimelineLayer*>(f.view().overlays(OverlayLevel::timeline).value(0));
    }
    TimelineEditor* editor() { return layer() ? layer()->editor() : nullptr; }
    TimelineState& state() { return editor()->state(); }
    TimelineCanvas* canvas() { return editor()->canvas(); }

    // Opens the editor as the video studio does, and waits for its clips to be read.
    void open(const QStringList& initial) {
        OverlayState& o = f.state().overlays();
        o.setTimelineAvailable({a, b, c});
        o.setTimelineInitial(initial);
        o.setShowTimeline(true);
        settle();
        ASSERT_TRUE(editor());
        ASSERT_TRUE(waitUntil([&] {
            return state().pendingReads() == 0 && state().items().size() == initial.size();
        }));
    }
    void settle() {
        QCoreApplication::processEvents();
        if (layer()) layer()->settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    static void click(QWidget* w) {
        ASSERT_TRUE(w);
        ASSERT_TRUE(w->isVisible()) << w->objectName().toStdString();
        QTest::mouseClick(w, Qt::LeftButton, {}, w->rect().center());
    }
    void clickAt(QPointF at) {
        QTest::mouseClick(canvas(), Qt::LeftButton, {}, at.toPoint());
    }
    void dragOnCanvas(QPointF from, QPointF to) {
        QTest::mousePress(canvas(), Qt::LeftButton, {}, from.toPoint());
        const int steps = 6;
        for (int i = 1; i <= steps; ++i)
            QTest::mouseMove(canvas(), (from + (to - from) * (double(i) / steps)).toPoint());
        QTest::mouseRelease(canvas(), Qt::LeftButton, {}, to.toPoint());
    }
    // Chooses a row of the add-clip menu by its text.
    void addFromMenu(const QString& name) {
        click(editor()->addClipButton());
        QMenu* menu = editor()->addClipMenu();
        ASSERT_TRUE(menu && menu->isVisible());
        for (QAction* action : menu->actions()) {
            if (action->text() != name) continue;
            QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
            return;
        }
        FAIL() << "no " << name.toStdString();
    }
    QStringList menuRows() {
        click(editor()->addClipButton());
        QStringList rows;
        for (QAction* action : editor()->addClipMenu()->actions()) rows.append(action->text());
        editor()->addClipMenu()->close();
        return rows;
    }
};

}  // namespace

TEST(TimelineEditor, OpensWithTheChosenClipAndStartsAfreshAfterExit) {
    Studio s;
    ASSERT_TRUE(s.layer());
    EXPECT_FALSE(s.editor());
    s.open({s.b});
    EXPECT_TRUE(s.editor()->isVisible());
    EXPECT_EQ(s.editor()->timeDisplay()->text(), u"0:00 / 0:03"_qs);
    EXPECT_EQ(s.editor()->sidePanel()->row(u"Clips"_qs)->value(), u"1"_qs);
    EXPECT_EQ(s.editor()->sidePanel()->row(u"Duration"_qs)->value(), u"0:03"_qs);
    EXPECT_EQ(s.state().posters().size(), 1);
    // The layout holds at the smallest window size: the whole timeline area is on screen.
    const QRect area = s.editor()->timelineArea()->geometry();
    EXPECT_LE(area.bottom(), s.editor()->height());
    EXPECT_GT(s.editor()->preview()->height(), 150);

    Studio::click(s.editor()->textButton());
    ASSERT_EQ(s.state().titles().size(), 1);
    Studio::click(s.editor()->exitButton());
    EXPECT_FALSE(s.f.state().overlays().showTimeline());
    s.settle();
    EXPECT_FALSE(s.editor());

    s.open({s.b});
    EXPECT_TRUE(s.state().titles().isEmpty());
    EXPECT_EQ(s.state().items().size(), 1);
}

TEST(TimelineEditor, TheAddClipMenuOffersWhatIsNotOnTheTimeline) {
    Studio s;
    s.open({});
    EXPECT_EQ(s.editor()->timeDisplay()->text(), u"0:00 / 0:00"_qs);
    EXPECT_EQ(s.menuRows(), (QStringList{u"alpha.mp4"_qs, u"bravo.mp4"_qs, u"charlie.mp4"_qs}));
    s.addFromMenu(u"bravo.mp4"_qs);
    ASSERT_TRUE(waitUntil([&] { return s.state().items().size() == 1; }));
    EXPECT_EQ(s.menuRows(), (QStringList{u"alpha.mp4"_qs, u"charlie.mp4"_qs}));
    s.addFromMenu(u"alpha.mp4"_qs);
    s.addFromMenu(u"charlie.mp4"_qs);
    ASSERT_TRUE(waitUntil([&] { return s.state().items().size() == 3; }));
    EXPECT_EQ(s.state().items()[2].url, s.c);
    EXPECT_EQ(s.menuRows(), QStringList{u"All clips added"_qs});
    EXPECT_EQ(s.editor()->timeDisplay()->text(), u"0:00 / 0:07"_qs);

    // Selected and deleted, a clip is offered again.
    s.clickAt(s.canvas()->clipRect(0).center());
    EXPECT_TRUE(s.editor()->deleteButton()->isVisible());
    Studio::click(s.editor()->deleteButton());
    EXPECT_FALSE(s.editor()->deleteButton()->isVisible());
    EXPECT_EQ(s.menuRows(), QStringList{u"bravo.mp4"_qs});
}

TEST(TimelineEditor, RulerScrubsAndTheRazorCutsAtThePlayhead) {
    Studio s;
    s.open({s.a, s.b});
    // 3.0 s: one second into the second clip, at 70 points a second.
    s.clickAt(QPointF(3.0 * 70, 10));
    EXPECT_NEAR(s.state().playhead(), 3.0, 1e-9);
    Studio::click(s.editor()->razorTool());
    EXPECT_TRUE(s.editor()->razorTool()->active());
    s.clickAt(s.canvas()->clipRect(0).center());  // the playhead is not in it
    EXPECT_EQ(s.state().items().size(), 2);
    s.clickAt(s.canvas()->clipRect(1).center());
    ASSERT_EQ(s.state().items().size(), 3);
    EXPECT_NEAR(s.state().items()[1].length(), 3.0 - s.state().startOf(1), 1e-9);
    EXPECT_NE(s.state().items()[1].id, s.state().items()[2].id);
    // Dragging with the razor moves nothing.
    const QRectF block = s.canvas()->clipRect(0);
    s.dragOnCanvas(block.center(), block.center() + QPointF(300, 0));
    EXPECT_EQ(s.state().items()[0].url, s.a);
    EXPECT_EQ(s.editor()->timeDisplay()->text(), u"0:03 / 0:05"_qs);
}

TEST(TimelineEditor, ClipsMoveByDragAndTrimByTheirEdges) {
    Studio s;
    s.open({s.a, s.c, s.a});
    const QUuid first = s.state().items()[0].id;
    const QRectF block = s.canvas()->clipRect(0);  // 140 points wide
    s.dragOnCanvas(block.center(), block.center() + QPointF(150, 0));
    EXPECT_EQ(s.state().items()[1].id, first);
    EXPECT_EQ(s.state().selected(), first);
    EXPECT_FALSE(s.state().dragIndex());

    // The right edge of the last clip, one second (70 points) to the left.
    const QRectF last = s.canvas()->clipRect(2);
    const QPointF edge(last.right() - 4, last.center().y());
    s.dragOnCanvas(edge, edge - QPointF(70, 0));
    EXPECT_NEAR(s.state().items()[2].end, s.state().items()[2].sourceDur - 1.0, 0.02);
    EXPECT_NEAR(s.state().plan().duration, s.state().total(), 0.05);
}

TEST(TimelineEditor, TitlesAreEditedInTheSidePanelAndKeepTheirSelection) {
    Studio s;
    s.open({s.a, s.b});
    s.clickAt(QPointF(2.0 * 70, 10));
    Studio::click(s.editor()->textButton());
    TimelineSidePanel* panel = s.editor()->sidePanel();
    ASSERT_TRUE(panel->showsTitle());
    EXPECT_EQ(panel->row(u"In"_qs)->value(), u"0:02"_qs);
    EXPECT_EQ(panel->row(u"Out"_qs)->value(), u"0:05"_qs);

    QLineEdit* field = panel->titleField();
    field->selectAll();
    QTest::keyClicks(field, u"Opening night"_qs);
    EXPECT_EQ(s.state().titles()[0].text, u"Opening night"_qs);

    // A clip click keeps the title editor.
    s.clickAt(s.canvas()->clipRect(0).center());
    EXPECT_TRUE(s.state().selected());
    EXPECT_TRUE(panel->showsTitle());
    // A title click clears the clip selection and hides the clip group.
    s.clickAt(s.canvas()->titleRect(0).center());
    EXPECT_FALSE(s.state().selected());
    EXPECT_FALSE(s.editor()->deleteButton()->isVisible());

    s.clickAt(QPointF(4.5 * 70, 10));
    Studio::click(panel->setInButton());
    EXPECT_NEAR(s.state().titles()[0].start, 4.5, 1e-9);
    Studio::click(panel->deleteTitleButton());
    EXPECT_FALSE(panel->showsTitle());
    EXPECT_EQ(panel->row(u"Titles"_qs)->value(), u"0"_qs);
}

TEST(TimelineEditor, ThePreviewHandsOverFromClipToClipWhilePlaying) {
    Studio s;
    s.open({s.a, s.c, s.a});
    TimelinePreview* preview = s.state().preview();
    QList<int> segments;
    QObject::connect(preview, &TimelinePreview::segmentChanged,
                     [&](int segment) { segments.append(segment); });
    QSignalSpy finished(preview, &TimelinePreview::finished);
    Studio::click(s.editor()->playButton());
    EXPECT_TRUE(s.state().isPlaying());
    EXPECT_EQ(s.editor()->playButton()->symbol(), u"pause.fill"_qs);
    double last = 0;
    bool monotonic = true;
    QObject::connect(&s.state(), &TimelineState::playheadChanged, [&] {
        if (s.state().playhead() + 0.05 < last) monotonic = false;
        last = s.state().playhead();
        EXPECT_LE(s.state().playhead(), s.state().total());
    });
    ASSERT_TRUE(waitUntil([&] { return !finished.isEmpty(); }, 20000));
    EXPECT_EQ(segments, (QList<int>{1, 2}));
    EXPECT_TRUE(monotonic);
    EXPECT_NEAR(s.state().playhead(), s.state().total(), 0.05);
    EXPECT_FALSE(s.state().isPlaying());
    EXPECT_FALSE(s.editor()->preview()->frame().isNull());
}
