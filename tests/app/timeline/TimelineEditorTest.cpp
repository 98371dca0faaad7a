// The timeline editor in the studio window over the stand-in engine, with real clips made by
// ffmpeg: opening and leaving it, the add-clip menu, the tools and the transport, clip edits and
// titles with the mouse, and the preview handing over from clip to clip while it plays.
#include <gtest/gtest.h>

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include "ClipFixtures.h"
#include "TestEnv.h"
#include "app/design/GrowingTextField.h"
#include "app/shell/StudioWindow.h"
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

    // Exit with nothing done leaves at once.
    Studio::click(s.editor()->exitButton());
    EXPECT_FALSE(s.f.state().overlays().showTimeline());
    s.settle();
    EXPECT_FALSE(s.editor());

    // With work not exported, Exit asks first; "Keep editing" keeps the timeline as it is.
    s.open({s.b});
    Studio::click(s.editor()->textButton());
    ASSERT_EQ(s.state().titles().size(), 1);
    auto answer = [&](const QString& button) {
        QMessageBox* box = s.editor()->discardDialog();
        ASSERT_TRUE(box && box->isVisible());
        EXPECT_EQ(box->text(), u"Discard this timeline?"_qs);
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button) return Studio::click(b);
        FAIL() << "no " << button.toStdString();
    };
    Studio::click(s.editor()->exitButton());
    EXPECT_TRUE(s.f.state().overlays().showTimeline());
    answer(u"Keep editing"_qs);
    s.settle();
    EXPECT_TRUE(s.f.state().overlays().showTimeline());
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.state().titles().size(), 1);

    // "Discard" leaves, and the editor opens afresh from its clips.
    Studio::click(s.editor()->exitButton());
    answer(u"Discard"_qs);
    EXPECT_FALSE(s.f.state().overlays().showTimeline());
    s.settle();
    EXPECT_FALSE(s.editor());
    s.open({s.b});
    EXPECT_TRUE(s.state().titles().isEmpty());
    EXPECT_EQ(s.state().items().size(), 1);
}

TEST(TimelineEditor, TheSummaryShowsTheExportedLengthOnlyWhereItReadsShorter) {
    // Two clips cross-faded: the export loses one fade (0.5 s at most) to the overlap.
    const struct {
        double first;
        const char* duration;
        const char* exported;  // nullptr: no row
    } cases[] = {{2.0, "0:05", "0:04"}, {2.9, "0:05", nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.first);
        Studio s;
        const QString first = s.files.video(u"delta.mp4"_qs, c.first);
        s.open({first, s.b});
        TimelineSidePanel* panel = s.editor()->sidePanel();
        EXPECT_EQ(panel->row(u"Duration"_qs)->value(), QString::fromLatin1(c.duration));
        InfoRow* exported = panel->row(u"Exported"_qs);
        EXPECT_EQ(exported->isVisible(), c.exported != nullptr);
        if (c.exported) {
            EXPECT_EQ(exported->value(), QString::fromLatin1(c.exported));
        }
    }
}

TEST(TimelineEditor, ExitAsksAfterAnyEditOfTheClips) {
    Studio s;
    s.open({s.a, s.b});
    EXPECT_FALSE(s.state().hasUnexportedEdits());
    // A trim counts; so does any other change of the clips (a deletion here).
    s.state().beginTrim(0, false);
    s.state().trimBy(-0.5 * s.state().pps());
    s.state().endTrim();
    EXPECT_TRUE(s.state().hasUnexportedEdits());
    s.state().deleteClip(0);
    EXPECT_TRUE(s.state().hasUnexportedEdits());
    Studio::click(s.editor()->exitButton());
    EXPECT_TRUE(s.editor()->discardDialog());
    EXPECT_TRUE(s.f.state().overlays().showTimeline());
}

// Quitting drops the timeline as Exit does: with work not exported it asks first, and staying
// keeps the timeline as it is; with nothing left to lose it quits at once. (Ctrl+Q closes the
// window the same way; it passes over this fixture's window, which is never put on screen.)
TEST(TimelineEditor, QuittingWithWorkNotExportedAsksFirst) {
    Studio s;
    StudioWindow& window = s.f.app->window();
    s.open({s.a});
    Studio::click(s.editor()->textButton());
    ASSERT_EQ(s.state().titles().size(), 1);

    window.close();
    waitUntil([&] { return window.quitQuestion() != nullptr; }, 2000);
    QMessageBox* box = window.quitQuestion();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->informativeText(), TimelineLayer::quitQuestionText);
    for (QAbstractButton* b : box->buttons())
        if (b->text() == u"Cancel"_qs) Studio::click(b);
    s.settle();
    EXPECT_TRUE(window.isVisible());
    ASSERT_TRUE(s.editor());
    EXPECT_EQ(s.state().titles().size(), 1);

    // Once the work is gone (Exit, Discard), quitting asks nothing.
    Studio::click(s.editor()->exitButton());
    for (QAbstractButton* b : s.editor()->discardDialog()->buttons())
        if (b->text() == u"Discard"_qs) Studio::click(b);
    s.settle();
    window.close();
    s.settle();
    EXPECT_FALSE(window.isVisible());
    EXPECT_EQ(window.quitQuestion(), nullptr);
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

    // The text field is one line high and grows to three as the words wrap, no further.
    GrowingTextField* field = panel->titleField();
    s.settle();
    const int oneLine = field->height();
    field->selectAll();
    QTest::keyClicks(field, u"Opening night"_qs);
    EXPECT_EQ(s.state().titles()[0].text, u"Opening night"_qs);
    EXPECT_EQ(field->height(), oneLine);
    QTest::keyClicks(field, u" at the harbour, with the whole crew"_qs);
    s.settle();
    EXPECT_GT(field->height(), oneLine);
    QTest::keyClicks(field, u" and every friend who ever came along to help us build it"_qs);
    s.settle();
    const int most = field->height();
    EXPECT_GE(most, 3 * field->fontMetrics().lineSpacing());
    QTest::keyClicks(field, u" over the long years that took us here"_qs);
    s.settle();
    EXPECT_EQ(field->height(), most);
    EXPECT_TRUE(s.state().titles()[0].text.endsWith(u"took us here"_qs));
    field->selectAll();
    QTest::keyClicks(field, u"Opening night"_qs);
    s.settle();
    EXPECT_EQ(field->height(), oneLine);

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

TEST(TimelineEditor, ARulerClickIntoATrimmedClipShowsItsFrameAndPlayGoesOnFromThere) {
    Studio s;
    const QString x = s.files.frameCoded(u"x.mp4"_qs, 3.0);
    const QString y = s.files.frameCoded(u"y.mp4"_qs, 3.0);
    s.open({x, y});
    TimelineState& st = s.state();
    // x[0–1.0] then y[1.5–3.0], trimmed as the clip handles do.
    st.beginTrim(0, false);
    st.trimBy(-2.0 * st.pps());
    st.endTrim();
    st.beginTrim(1, true);
    st.trimBy(1.5 * st.pps());
    st.endTrim();
    ASSERT_NEAR(st.items()[0].effectiveEnd(), 1.0, 1e-9);
    ASSERT_NEAR(st.items()[1].start, 1.5, 1e-9);
    TimelinePreview* preview = st.preview();
    PreviewSurface* surface = s.editor()->preview();

    // A click on the ruler at 1.2 s: y's frame at 1.7 s.
    s.clickAt(QPointF(1.2 * st.pps(), 10));
    EXPECT_NEAR(st.playhead(), 1.2, 1e-9);
    ASSERT_TRUE(waitUntil([&] { return preview->pictureSettled(); }));
    EXPECT_EQ(ClipFixtures::frameNumber(surface->frame()), 51);

    // Play goes on from there, the playhead never going back; paused, the picture is the
    // frame at the playhead.
    QList<double> heads;
    QObject::connect(&st, &TimelineState::playheadChanged, [&] { heads.append(st.playhead()); });
    Studio::click(s.editor()->playButton());
    ASSERT_TRUE(waitUntil([&] { return st.playhead() > 1.6; }));
    Studio::click(s.editor()->playButton());
    EXPECT_FALSE(st.isPlaying());
    ASSERT_FALSE(heads.isEmpty());
    EXPECT_GE(heads.first(), 1.2);
    for (int i = 1; i < heads.size(); ++i) EXPECT_GT(heads[i], heads[i - 1]);
    EXPECT_EQ(s.editor()->timeDisplay()->text(), Timeline::tc(st.playhead()) + u" / 0:02"_qs);
    ASSERT_TRUE(waitUntil([&] { return preview->pictureSettled(); }));
    EXPECT_EQ(ClipFixtures::frameNumber(surface->frame()),
              45 + int((st.playhead() - 1.0) * 30 + 1e-9));

    // Back into x with the to-start button: x's first frame.
    Studio::click(s.editor()->toStartButton());
    ASSERT_TRUE(waitUntil([&] { return preview->pictureSettled(); }));
    EXPECT_EQ(ClipFixtures::frameNumber(surface->frame()), 0);
}

TEST(TimelineEditor, APreviewFrameRepaintsThePreviewAloneNotTheStudioUnderIt) {
    Studio s;
    s.open({s.a, s.b});
    PreviewSurface* surface = s.editor()->preview();
    // Paint events of the preview, and of every widget of the window outside the editor.
    struct Counter : QObject {
        QWidget* editor = nullptr;
        QWidget* surface = nullptr;
        int preview = 0;
        int under = 0;
        bool eventFilter(QObject* o, QEvent* e) override {
            if (e->type() != QEvent::Paint) return false;
            auto* w = qobject_cast<QWidget*>(o);
            if (w == surface) ++preview;
            else if (w && w != editor && !editor->isAncestorOf(w)) ++under;
            return false;
        }
    } counter;
    counter.editor = s.editor();
    counter.surface = surface;
    s.settle();
    QTest::qWait(50);
    for (QWidget* w : s.f.app->window().findChildren<QWidget*>()) w->installEventFilter(&counter);
    s.f.app->window().installEventFilter(&counter);
    for (int k = 0; k < 4; ++k) {
        s.state().seek(0.3 + 0.4 * k);
        ASSERT_TRUE(waitUntil([&] { return s.state().preview()->pictureSettled(); }));
        QCoreApplication::processEvents();
        QTest::qWait(20);
    }
    EXPECT_GT(counter.preview, 0);
    EXPECT_EQ(counter.under, 0);
}
