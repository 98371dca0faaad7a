// The sequence tools in the real timeline editor over the real window, on the stand-in engine:
// three clips with a title and music export into one video of the summed length; while it
// renders the export menu is off and a second export is ignored; a failed render keeps the
// editor open; the music lane and the transport's Generate and AI edit open what they should.

#include <QAction>
#include <QCheckBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProcess>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/design/GrowingTextField.h"
#include "app/timeline/PreviewSurface.h"
#include "app/timeline/TimelineButtons.h"
#include "app/timeline/TimelineCanvas.h"
#include "app/timeline/TimelineEditor.h"
#include "app/timeline/TimelineLayer.h"
#include "app/timeline/TimelineSidePanel.h"
#include "app/timeline/TimelineState.h"
#include "app/design/InfoRow.h"
#include "app/timeline/export/TimelineAIRun.h"
#include "app/timeline/export/TimelineBrandSheet.h"
#include "app/timeline/export/TimelineExportState.h"
#include "app/timeline/export/TimelineHeader.h"
#include "app/timeline/export/TimelineLabelButton.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/window/OverlayState.h"
#include "app/window/WorkspaceArea.h"
#include "app/window/WindowContext.h"
#include "engine/core/EngineClient.h"
#include "engine/core/EngineSession.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

bool ffmpeg(const QStringList& args) {
    QProcess p;
    p.start("ffmpeg", QStringList{"-v", "error", "-y"} + args);
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

double probeDuration(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-show_entries", "format=duration", "-of",
                        "default=noprint_wrappers=1:nokey=1", path});
    if (!p.waitForFinished(30000) || p.exitCode() != 0) return -1;
    return p.readAllStandardOutput().trimmed().toDouble();
}

struct EditorFixture {
    test::WindowFixture w;
    QString dir;
    QStringList clips;

    explicit EditorFixture(test::StandinEngine::Options engine = {}) : w(false, std::move(engine)) {
        QSettings().setValue(AppPaths::outputRootKey, w.engine.outputRoot());
        w.app->window().resize(1080, 720);
        w.app->window().show();
        dir = QDir(w.engine.outputRoot()).filePath(w.context().model().selectedProject());
        QDir().mkpath(dir);
    }
    bool makeClip(const QString& name, double seconds) {
        const QString path = QDir(dir).filePath(name);
        clips << path;
        return ffmpeg({"-f", "lavfi", "-i",
                       QStringLiteral("testsrc=size=160x90:rate=30:duration=%1").arg(seconds),
                       "-f", "lavfi", "-i",
                       QStringLiteral("sine=frequency=440:duration=%1").arg(seconds), "-pix_fmt",
                       "yuv420p", "-shortest", path});
    }
    TimelineEditor* open() {
        OverlayState& o = w.state().overlays();
        o.setTimelineAvailable(clips);
        o.setTimelineInitial(clips);
        o.setShowTimeline(true);
        auto* layer =
            qobject_cast<TimelineLayer*>(w.view().overlays(OverlayLevel::timeline).value(0));
        if (!layer) return nullptr;
        layer->settle();
        TimelineEditor* editor = layer->editor();
        if (!editor) return nullptr;
        if (!QTest::qWaitFor([&] { return editor->state().items().size() == clips.size(); },
                             20000))
            return nullptr;
        return editor;
    }
};

void chooseExport(TimelineHeader* header, int item) {
    QTest::mouseClick(header->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->exportMenu()->isVisible(); }, 2000));
    header->exportMenu()->actions().at(item)->trigger();
}

TEST(TimelineExportWindow, ThreeClipsWithATitleAndMusicRenderToTheSummedLength) {
    EditorFixture f;
    ASSERT_TRUE(f.makeClip("a.mp4", 1));
    ASSERT_TRUE(f.makeClip("b.mp4", 1.5));
    ASSERT_TRUE(f.makeClip("c.mp4", 2));
    TimelineEditor* editor = f.open();
    ASSERT_NE(editor, nullptr);
    auto* header = editor->findChild<TimelineHeader*>();
    auto* tools = editor->findChild<TimelineExportState*>();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(tools, nullptr);
    EXPECT_TRUE(header->isVisible());
    EXPECT_TRUE(header->exportButton()->isEnabled());
    TimelineState& timeline = editor->state();
    timeline.addTitle();
    timeline.setTitleText(0, "Hello");

    // The music lane picks the music.
    QTemporaryDir elsewhere;
    const QString song = elsewhere.filePath("song.wav");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=220:duration=8", song}));
    tools->panels.openFile = [&](QWidget*, const QString&, const QString&, FilePanels::Done done) {
        done(song);
    };
    TimelineCanvas* canvas = editor->canvas();
    QTest::mouseClick(canvas, Qt::LeftButton, {}, canvas->musicLaneRect().center().toPoint());
    ASSERT_TRUE(tools->music());
    // The button names the picked file; the export takes the project's copy of it.
    EXPECT_EQ(header->musicButton()->label(), "song.wav");
    EXPECT_TRUE(tools->music()->startsWith("tlmusic_"));
    QTest::mouseClick(header->crossfadeBox(), Qt::LeftButton);
    EXPECT_FALSE(tools->crossfade());

    // A source that went away: the render fails and the editor stays open as it was.
    const QString moved = f.clips[2] + ".away";
    ASSERT_TRUE(QFile::rename(f.clips[2], moved));
    OverlayState& overlays = f.w.state().overlays();
    chooseExport(header, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 60000));
    EXPECT_TRUE(f.w.toasts->shown.last().startsWith("Timeline export failed: "))
        << f.w.toasts->shown.join(" | ").toStdString();
    EXPECT_TRUE(overlays.showTimeline());
    EXPECT_EQ(timeline.items().size(), 3);
    EXPECT_TRUE(header->exportButton()->isEnabled());
    ASSERT_TRUE(QFile::rename(moved, f.clips[2]));

    chooseExport(header, 2);  // 1:1
    ASSERT_TRUE(overlays.timelineBusy());
    EXPECT_EQ(f.w.toasts->shown.last(), "Rendering timeline → 1:1…");
    EXPECT_EQ(header->exportButton()->label(), "Exporting…");
    EXPECT_FALSE(header->exportButton()->isEnabled());
    const int toastsBefore = f.w.toasts->shown.size();
    tools->exportSeq("9:16", {{f.clips[0], 0, 0}}, {});  // ignored while rendering
    EXPECT_EQ(f.w.toasts->shown.size(), toastsBefore);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
    EXPECT_EQ(f.w.toasts->shown.last(), "✓ Timeline exported to the project")
        << f.w.toasts->shown.join(" | ").toStdString();
    EXPECT_FALSE(overlays.showTimeline());

    QStringList rendered;
    for (const QString& name : QDir(f.dir).entryList({"*.mp4"}, QDir::Files))
        if (!QStringList({"a.mp4", "b.mp4", "c.mp4"}).contains(name)) rendered << name;
    ASSERT_EQ(rendered.size(), 1) << rendered.join(", ").toStdString();
    EXPECT_NEAR(probeDuration(QDir(f.dir).filePath(rendered.first())), 4.5, 0.15);
    QSettings().clear();
}

// Return in the title's field starts a new line of the title, which the preview and the export
// keep; the brand accent takes colours only, refuses other text with its reason and keeps the
// colour it had, so the export never carries a colour the renderer would drop.
TEST(TimelineExportWindow, ATitleTakesNewLinesAndTheAccentOnlyColours) {
    EditorFixture f;
    ASSERT_TRUE(f.makeClip("a.mp4", 1.5));
    TimelineEditor* editor = f.open();
    ASSERT_NE(editor, nullptr);
    auto* header = editor->findChild<TimelineHeader*>();
    auto* tools = editor->findChild<TimelineExportState*>();
    ASSERT_NE(header, nullptr);
    ASSERT_NE(tools, nullptr);
    f.w.app->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&f.w.app->window()));

    QTest::mouseClick(editor->textButton(), Qt::LeftButton);
    GrowingTextField* field = editor->sidePanel()->titleField();
    ASSERT_TRUE(field->isVisible());
    const int oneLine = field->height();
    field->setFocus();
    field->selectAll();
    QTest::keyClicks(field, "Summer sale");
    QTest::keyClick(field, Qt::Key_Return);
    QTest::keyClicks(field, "Up to 50% off");
    const QString twoLines = QStringLiteral("Summer sale\nUp to 50% off");
    ASSERT_EQ(editor->state().titles().size(), 1);
    EXPECT_EQ(editor->state().titles()[0].text, twoLines);
    EXPECT_GT(field->height(), oneLine);
    EXPECT_EQ(editor->preview()->visibleTitles(), QStringList{twoLines});

    // The accent: a colour is taken; text that is no colour is refused with its reason, and
    // Done keeps the sheet open until the field holds a colour (or nothing).
    QTest::mouseClick(header->brandButton(), Qt::LeftButton);
    TimelineBrandSheet* sheet = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            sheet = f.w.app->window().findChild<TimelineBrandSheet*>();
            return sheet && sheet->isVisible();
        },
        5000));
    QLineEdit* accent = sheet->colorField();
    accent->setFocus();
    accent->selectAll();
    QTest::keyClicks(accent, "#12ABEF");
    EXPECT_EQ(tools->brand().color(), "#12ABEF");
    EXPECT_FALSE(sheet->colorRefusal()->isVisible());
    struct Case {
        const char* typed;
        bool refusedWhileTyping;
    };
    const Case cases[] = {{"not a colour", true},
                          {"#12AB", false},
                          {"#abc", false},
                          {"#12ABEF0", true},
                          {"blue", true}};
    const QString why =
        "Not a colour — type # and six hexadecimal digits, such as #845CF6. The "
        "accent stays #12ABEF.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        accent->selectAll();
        QTest::keyClicks(accent, c.typed);
        EXPECT_EQ(accent->text(), c.typed);
        EXPECT_EQ(tools->brand().color(), "#12ABEF");
        EXPECT_EQ(sheet->colorRefusal()->isVisible(), c.refusedWhileTyping);
        EXPECT_EQ(sheet->swatchColor(), QColor(0x12, 0xAB, 0xEF));
        QTest::mouseClick(sheet->doneButton(), Qt::LeftButton);
        EXPECT_TRUE(tools->showBrand());
        EXPECT_TRUE(sheet->colorRefusal()->isVisible());
        EXPECT_EQ(sheet->colorRefusal()->text(), why);
        // The sheet grew to show the reason: Done is still whole inside it.
        QCoreApplication::processEvents();
        QWidget* frame = sheet->window();
        const QRect done(sheet->doneButton()->mapTo(frame, QPoint(0, 0)),
                         sheet->doneButton()->size());
        EXPECT_TRUE(frame->rect().contains(done));
    }
    accent->selectAll();
    QTest::keyClicks(accent, "  #0a0B0c ");
    EXPECT_FALSE(sheet->colorRefusal()->isVisible());
    EXPECT_EQ(tools->brand().color(), "  #0a0B0c ");
    QTest::keyClick(accent, Qt::Key_Return);
    EXPECT_FALSE(tools->showBrand());

    // The export carries both lines of the title and the colour taken.
    std::optional<TimelineExport::Sequence> sent;
    const auto toWindow = tools->onExport;
    tools->onExport = [&](const TimelineExport::Sequence& seq) {
        sent = seq;
        toWindow(seq);
    };
    OverlayState& overlays = f.w.state().overlays();
    chooseExport(header, 0);
    ASSERT_TRUE(sent.has_value());
    ASSERT_EQ(sent->titles.size(), 1);
    EXPECT_EQ(sent->titles[0].toObject().value("text").toString(), twoLines);
    ASSERT_TRUE(sent->brand.has_value());
    EXPECT_EQ(sent->brand->value("color").toString(), "#0a0B0c");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
    EXPECT_EQ(f.w.toasts->shown.last(), "✓ Timeline exported to the project")
        << f.w.toasts->shown.join(" | ").toStdString();
    QSettings().clear();
}

// Back from the timeline, the video studio lists what was made there: the clip generated on the
// timeline and the exported video. (The studio lists its folder when it is shown and after its
// own jobs; the timeline's work happens over it.)
TEST(TimelineExportWindow, TheVideoStudioListsTheExportedVideoOnceTheTimelineCloses) {
    EditorFixture f;
    ASSERT_TRUE(f.makeClip("a.mp4", 1));
    f.w.state().workspace().setShowHome(false);
    f.w.state().workspace().setAppMode(AppMode::video);
    ASSERT_TRUE(test::waitForStudio(f.w.view()));
    auto* video = f.w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->studio().videos().size() == 1; }, 5000));

    auto* open = video->findChild<QAbstractButton*>("videoTimelineButton");
    ASSERT_TRUE(open && open->isVisible());
    QTest::mouseClick(open, Qt::LeftButton);
    auto* layer =
        qobject_cast<TimelineLayer*>(f.w.view().overlays(OverlayLevel::timeline).value(0));
    ASSERT_NE(layer, nullptr);
    layer->settle();
    TimelineEditor* editor = layer->editor();
    ASSERT_NE(editor, nullptr);
    // A clip made outside the studio's own jobs meanwhile (the timeline's generation writes
    // into the project folder the same way), then the export.
    ASSERT_TRUE(f.makeClip("made-on-the-timeline.mp4", 1));
    editor->state().addClip(f.clips[0]);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->state().items().size() == 1; }, 20000));
    chooseExport(editor->findChild<TimelineHeader*>(), 0);
    OverlayState& overlays = f.w.state().overlays();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
    ASSERT_FALSE(overlays.showTimeline()) << f.w.toasts->shown.join(" | ").toStdString();

    const QStringList onDisk = QDir(f.dir).entryList({"*.mp4"}, QDir::Files);
    ASSERT_EQ(onDisk.size(), 3) << onDisk.join(", ").toStdString();
    QStringList listed;
    for (const QString& path : video->studio().videos()) listed << QFileInfo(path).fileName();
    listed.sort();
    EXPECT_EQ(listed.join(", ").toStdString(), onDisk.join(", ").toStdString());
    QSettings().clear();
}

TEST(TimelineExportWindow, ARenderWaitsOnTheLongSessionAndFailsOnlyWhenTheEngineGoes) {
    using std::chrono::milliseconds;
    // Every render of this engine takes 1.5 s.
    EditorFixture f({.workMs = 1500});
    ASSERT_TRUE(f.makeClip("a.mp4", 1));
    ASSERT_TRUE(f.makeClip("b.mp4", 1));
    TimelineEditor* editor = f.open();
    ASSERT_NE(editor, nullptr);
    auto* header = editor->findChild<TimelineHeader*>();
    ASSERT_NE(header, nullptr);
    OverlayState& overlays = f.w.state().overlays();
    EngineClient& engine = f.w.context().engine();
    const EngineSession::Limits longLimits = engine.longSession().limits();

    // The summary says what the export renders: each cut's cross-fade overlaps the clips (0.4 s
    // here, two fifths of the shortest clip), so 2 s of clips become 1.6 s of video.
    TimelineSidePanel* panel = editor->sidePanel();
    InfoRow* exported = panel->row("Exported");
    EXPECT_EQ(panel->row("Duration")->value(), "0:02");
    EXPECT_TRUE(exported->isVisible());
    EXPECT_EQ(exported->value(), "0:01");
    const double promised = editor->state().exportLength();
    EXPECT_NEAR(promised, 1.6, 1e-9);
    QTest::mouseClick(header->crossfadeBox(), Qt::LeftButton);
    EXPECT_FALSE(exported->isVisible());
    QTest::mouseClick(header->crossfadeBox(), Qt::LeftButton);
    EXPECT_TRUE(exported->isVisible());

    // Quick calls give up after 0.3 s without a byte; a render is not a quick call.
    engine.session().setLimits({milliseconds(300), milliseconds(300), std::nullopt});
    chooseExport(header, 0);
    ASSERT_TRUE(overlays.timelineBusy());
    EXPECT_EQ(header->exportButton()->label(), "Exporting…");
    EXPECT_FALSE(header->exportButton()->isEnabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
    EXPECT_EQ(f.w.toasts->shown.last(), "✓ Timeline exported to the project")
        << f.w.toasts->shown.join(" | ").toStdString();
    EXPECT_FALSE(overlays.showTimeline());
    QStringList rendered;
    for (const QString& name : QDir(f.dir).entryList({"*.mp4"}, QDir::Files))
        if (name != "a.mp4" && name != "b.mp4") rendered << name;
    ASSERT_EQ(rendered.size(), 1) << rendered.join(", ").toStdString();
    EXPECT_NEAR(probeDuration(QDir(f.dir).filePath(rendered.first())), promised, 0.1);

    // The render waits exactly as long as the long session lets it: shortened below the
    // render's time, it gives up and the editor stays open with its timeline.
    editor = f.open();
    ASSERT_NE(editor, nullptr);
    header = editor->findChild<TimelineHeader*>();
    engine.longSession().setLimits({milliseconds(300), milliseconds(300), std::nullopt});
    chooseExport(header, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
    EXPECT_TRUE(f.w.toasts->shown.last().startsWith("Timeline export failed: "))
        << f.w.toasts->shown.join(" | ").toStdString();
    EXPECT_TRUE(overlays.showTimeline());
    EXPECT_TRUE(header->exportButton()->isEnabled());

    // An engine that goes away mid-render ends it as a failure.
    engine.longSession().setLimits(longLimits);
    chooseExport(header, 0);
    ASSERT_TRUE(overlays.timelineBusy());
    f.w.engine.stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 60000));
    EXPECT_TRUE(f.w.toasts->shown.last().startsWith("Timeline export failed: "))
        << f.w.toasts->shown.join(" | ").toStdString();
    EXPECT_TRUE(overlays.showTimeline());
    QSettings().clear();
}

// Work done on the timeline while its export renders is not in the file: the export's success
// leaves the editor open with it (Exit still asks about it); an edit taken back before the end
// leaves nothing unexported, and the editor closes as ever.
TEST(TimelineExportWindow, EditsMadeWhileTheExportRendersAreKept) {
    struct Case {
        const char* name;
        bool takenBack;
    };
    for (const Case c : {Case{"kept", false}, Case{"taken back", true}}) {
        SCOPED_TRACE(c.name);
        // Every render of this engine takes 1.5 s.
        EditorFixture f({.workMs = 1500});
        ASSERT_TRUE(f.makeClip("a.mp4", 1));
        ASSERT_TRUE(f.makeClip("b.mp4", 1));
        TimelineEditor* editor = f.open();
        ASSERT_NE(editor, nullptr);
        auto* header = editor->findChild<TimelineHeader*>();
        ASSERT_NE(header, nullptr);
        OverlayState& overlays = f.w.state().overlays();
        TimelineState& timeline = editor->state();

        chooseExport(header, 0);
        ASSERT_TRUE(overlays.timelineBusy());
        timeline.addTitle();
        timeline.setTitleText(0, "Late edit");
        if (c.takenBack) timeline.deleteTitle(0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
        EXPECT_EQ(f.w.toasts->shown.last(), "✓ Timeline exported to the project")
            << f.w.toasts->shown.join(" | ").toStdString();
        EXPECT_EQ(overlays.showTimeline(), !c.takenBack);
        if (!c.takenBack) {
            ASSERT_EQ(timeline.titles().size(), 1);
            EXPECT_EQ(timeline.titles().first().text, "Late edit");
            EXPECT_TRUE(timeline.hasUnexportedEdits());
            // Exported again as it is now, it closes.
            chooseExport(header, 0);
            ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
            EXPECT_FALSE(overlays.showTimeline());
        }
        QSettings().clear();
    }
}

// The editor is left while its export renders and the timeline opened again: the render's end
// belongs to the editor that was left, so the new timeline stays open, with the work done on it
// (and without any: the user opened it, it is not closed under them).
TEST(TimelineExportWindow, ATimelineOpenedAgainWhileAnEarlierExportRendersStaysOpenAtItsEnd) {
    struct Case {
        const char* name;
        bool edited;
    };
    for (const Case c : {Case{"edited", true}, Case{"just opened", false}}) {
        SCOPED_TRACE(c.name);
        // Every render of this engine takes 1.5 s.
        EditorFixture f({.workMs = 1500});
        ASSERT_TRUE(f.makeClip("a.mp4", 1));
        ASSERT_TRUE(f.makeClip("b.mp4", 1));
        TimelineEditor* editor = f.open();
        ASSERT_NE(editor, nullptr);
        OverlayState& overlays = f.w.state().overlays();
        chooseExport(editor->findChild<TimelineHeader*>(), 0);
        ASSERT_TRUE(overlays.timelineBusy());

        // Exit (nothing unexported: it closes without asking), then the timeline again.
        auto* exit = editor->findChild<QAbstractButton*>("timelineExit");
        ASSERT_NE(exit, nullptr);
        QTest::mouseClick(exit, Qt::LeftButton);
        ASSERT_FALSE(overlays.showTimeline());
        auto* layer =
            qobject_cast<TimelineLayer*>(f.w.view().overlays(OverlayLevel::timeline).value(0));
        ASSERT_NE(layer, nullptr);
        layer->settle();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        TimelineEditor* again = f.open();
        ASSERT_NE(again, nullptr);
        ASSERT_TRUE(overlays.timelineBusy());
        TimelineState& timeline = again->state();
        if (c.edited) {
            timeline.addTitle();
            timeline.setTitleText(0, "New work");
        }

        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
        EXPECT_EQ(f.w.toasts->shown.last(), "✓ Timeline exported to the project")
            << f.w.toasts->shown.join(" | ").toStdString();
        EXPECT_TRUE(overlays.showTimeline());
        ASSERT_EQ(layer->editor(), again);
        if (c.edited) {
            ASSERT_EQ(timeline.titles().size(), 1);
            EXPECT_EQ(timeline.titles().first().text, "New work");
        }
        // Its own export closes it as ever.
        chooseExport(again->findChild<TimelineHeader*>(), 0);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
        EXPECT_FALSE(overlays.showTimeline());
        QSettings().clear();
    }
}

TEST(TimelineExportWindow, GenerateAndAIEditOpenTheSheetAndTheNewClipLandsOnTheTimeline) {
    EditorFixture f;
    ASSERT_TRUE(f.makeClip("a.mp4", 3));
    ASSERT_TRUE(f.makeClip("b.mp4", 2));
    TimelineEditor* editor = f.open();
    ASSERT_NE(editor, nullptr);
    auto* run = editor->findChild<TimelineAIRun*>();
    ASSERT_NE(run, nullptr);
    run->frameFolder = f.dir + "/../frames";
    QDir().mkpath(*run->frameFolder);
    TimelineState& timeline = editor->state();

    ASSERT_TRUE(editor->generateButton()->isVisible());
    QTest::mouseClick(editor->generateButton(), Qt::LeftButton);
    EXPECT_TRUE(run->showGen());
    EXPECT_FALSE(run->editIndex());
    run->cancel();

    // AI edit of the selected second clip with the playhead inside it.
    timeline.clickClip(1);
    timeline.seek(4.0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return editor->aiEditButton()->isVisible(); }, 2000));
    QTest::mouseClick(editor->aiEditButton(), Qt::LeftButton);
    ASSERT_TRUE(run->showGen());
    EXPECT_EQ(run->editIndex(), 1);
    EXPECT_EQ(run->genFrames(), 32);
    ASSERT_TRUE(run->genStart());
    const QUuid replaced = timeline.items()[1].id;
    run->setGenModel("wan_v2.1_1.3b_480p_q8p.ckpt");
    run->setGenPrompt("the same street at night");
    run->generate();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run->generating(); }, 120000));
    ASSERT_FALSE(run->genError()) << run->genError()->toStdString();
    EXPECT_FALSE(run->showGen());
    ASSERT_EQ(timeline.items().size(), 2);
    EXPECT_NE(timeline.items()[1].id, replaced);
    EXPECT_EQ(timeline.selected(), timeline.items()[1].id);
    EXPECT_NE(timeline.items()[1].url, f.clips[1]);
    EXPECT_TRUE(timeline.items()[1].url.startsWith(f.dir));
    QSettings().clear();
}

}  // namespace
}  // namespace kelmora
