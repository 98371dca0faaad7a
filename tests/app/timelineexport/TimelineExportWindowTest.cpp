// The timeline's export through the real window on the stand-in engine: three clips with a
// title and music render into one video of the summed length; while it renders the export menu
// is off and a second export is ignored; a failed render keeps the editor open.

#include <QAction>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "app/timeline/export/TimelineExportState.h"
#include "app/timeline/export/TimelineHeader.h"
#include "app/timeline/export/TimelineLabelButton.h"
#include "app/window/WindowActions.h"
#include "app/window/WindowContext.h"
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

TEST(TimelineExportWindow, ThreeClipsWithATitleAndMusicRenderToTheSummedLength) {
    test::WindowFixture w;
    QSettings().setValue(AppPaths::outputRootKey, w.engine.outputRoot());
    w.app->window().resize(1080, 720);
    w.app->window().show();
    const QString project = w.context().model().selectedProject();
    const QString dir = QDir(w.engine.outputRoot()).filePath(project);
    ASSERT_TRUE(QDir().mkpath(dir));
    const std::pair<const char*, int> sources[] = {{"a.mp4", 1}, {"b.mp4", 2}, {"c.mp4", 2}};
    for (const auto& [name, seconds] : sources) {
        ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i",
                            QStringLiteral("testsrc=size=160x90:rate=30:duration=%1").arg(seconds),
                            "-f", "lavfi", "-i",
                            QStringLiteral("sine=frequency=440:duration=%1").arg(seconds),
                            "-pix_fmt", "yuv420p", "-shortest", QDir(dir).filePath(name)}));
    }
    QTemporaryDir elsewhere;
    const QString song = elsewhere.filePath("song.wav");
    ASSERT_TRUE(ffmpeg({"-f", "lavfi", "-i", "sine=frequency=220:duration=8", song}));

    OverlayState& overlays = w.state().overlays();
    TimelineExportState state([&] { return w.context().model().selectedProject(); });
    state.useMusicFile(song);
    ASSERT_TRUE(state.music());
    state.setCrossfade(false);
    QObject::connect(&overlays, &OverlayState::timelineBusyChanged, &state,
                     [&] { state.setBusy(overlays.timelineBusy()); });
    int handed = 0;
    state.onExport = [&](const TimelineExport::Sequence& s) {
        ++handed;
        WindowActions::call(w.context().actions.renderSequence, s.clips, s.aspect, s.crossfade,
                            s.music, s.titles, s.brand);
    };
    QList<TimelineExport::Clip> clips{{QDir(dir).filePath("a.mp4"), 0, 0},
                                      {QDir(dir).filePath("b.mp4"), 0.5, 2.0},
                                      {QDir(dir).filePath("missing.mp4"), 0, 0}};
    const QList<TimelineExport::Title> titles{{"Hello", 0, 2, "bottom"}, {" ", 0, 1, "top"}};

    auto* header = new TimelineHeader(state, &w.app->window());
    header->setHasClips(true);
    header->onExport = [&](const QString& aspect) { state.exportSeq(aspect, clips, titles); };
    header->setGeometry(0, 0, 1080, 40);
    header->show();
    header->raise();
    overlays.setShowTimeline(true);

    // A clip that is not in the project: the render fails, the editor stays open.
    QTest::mouseClick(header->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->exportMenu()->isVisible(); }, 2000));
    header->exportMenu()->actions().at(0)->trigger();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 60000));
    ASSERT_FALSE(w.toasts->shown.isEmpty());
    EXPECT_TRUE(w.toasts->shown.last().startsWith("Timeline export failed: "))
        << w.toasts->shown.join(" | ").toStdString();
    EXPECT_TRUE(overlays.showTimeline());
    EXPECT_TRUE(header->exportButton()->isEnabled());

    clips[2] = {QDir(dir).filePath("c.mp4"), 0, 1.5};
    QTest::mouseClick(header->exportButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->exportMenu()->isVisible(); }, 2000));
    header->exportMenu()->actions().at(2)->trigger();  // 1:1
    ASSERT_TRUE(overlays.timelineBusy());
    EXPECT_EQ(w.toasts->shown.last(), "Rendering timeline → 1:1…");
    EXPECT_EQ(header->exportButton()->label(), "Exporting…");
    EXPECT_FALSE(header->exportButton()->isEnabled());
    // A second export while it renders goes nowhere.
    state.exportSeq("9:16", clips, titles);
    EXPECT_EQ(handed, 2);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !overlays.timelineBusy(); }, 120000));
    EXPECT_EQ(w.toasts->shown.last(), "✓ Timeline exported to the project")
        << w.toasts->shown.join(" | ").toStdString();
    EXPECT_FALSE(overlays.showTimeline());

    const QStringList made = QDir(dir).entryList({"*.mp4"}, QDir::Files);
    QStringList rendered;
    for (const QString& name : made)
        if (!QStringList({"a.mp4", "b.mp4", "c.mp4"}).contains(name)) rendered << name;
    ASSERT_EQ(rendered.size(), 1) << made.join(", ").toStdString();
    // 1 s + 1.5 s + 1.5 s.
    EXPECT_NEAR(probeDuration(QDir(dir).filePath(rendered.first())), 4.0, 0.15);
    QSettings().clear();
}

}  // namespace
}  // namespace kelmora
