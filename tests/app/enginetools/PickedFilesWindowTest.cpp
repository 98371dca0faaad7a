// Files the user picks from outside the projects folder (a video's start and last frames, a
// logo's reference), through the real window on the stand-in engine: the engine reads them as
// private copies, the request succeeds, each copy is gone once its request ended, and the
// user's own file is left exactly as it was.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "app/audio/AudioWidgets.h"
#include "app/canvas/PrivateTempDir.h"
#include "app/design/SymbolButton.h"
#include "app/logo/LogoView.h"
#include "app/tools/EngineEditCall.h"
#include "app/video/VideoGenerationBar.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "engine/core/EngineClient.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Returns the path it saved to, so a fixture member can be written and initialised in one
// expression; a failed save is recorded, but the fixture keeps going.
QString writePicture(const QString& path, QColor colour) {
    QImage picture(48, 32, QImage::Format_RGB32);
    picture.fill(colour);
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    return path;
}

// The private copies handed to the engine that are still there.
QStringList handedCopies() {
    // Without a private folder there can be no leftover copies, so the list is empty.
    const std::optional<QString> folder = PrivateTempDir::path();
    if (!folder) return {};
    QStringList patterns;
    // Only files whose names start with one of the handed-copy prefixes count, so unrelated files
    // in the same folder never make a test fail.
    for (const QString& prefix : EngineEditCall::copyPrefixes) patterns << prefix + "*";
    return QDir(*folder).entryList(patterns, QDir::Files);
}

// Members are initialised in declaration order: the pictures folder must exist before the two
// writePicture calls, and startBytes is read only after start is written.
struct PickedFiles : ::testing::Test {
    WindowFixture w;
    QTemporaryDir pictures;  // stands for ~/Pictures: outside the projects folder
    QString start = writePicture(pictures.filePath("start.png"), QColor(200, 40, 40));
    QString last = writePicture(pictures.filePath("last.png"), QColor(40, 40, 200));
    // The original bytes are captured before any request runs, so the end of each test can show
    // that the file was not rewritten.
    QByteArray startBytes = readAll(start);

    PickedFiles() {
        w.app->window().resize(1080, 720);
        w.app->window().show();
    }
    void goOnline() {
        run(w.view().engineProcess().autoStartEngineOnce());
        EngineClient& engine = w.context().engine();
        // The wait's own result is ignored, and the assertion that follows decides whether the
        // engine is online.
        waitUntil([&engine] { return engine.online(); });
        ASSERT_TRUE(engine.online());
    }
};

}  // namespace

TEST_F(PickedFiles, VideoStartAndLastFramesFromElsewhereMakeClipsLocallyAndInTheCloud) {
    goOnline();
    // A small file named after the video checkpoint is placed in the engine's models/checkpoints
    // folder. refreshDTModels then makes the engine list that model for the local case.
    const QString models = QDir(w.engine.dataDir()).filePath("models/checkpoints");
    QDir().mkpath(models);
    writeAll(QDir(models).filePath("wan_v2.2_ti2v_5b_q8p.ckpt"), "weights");
    run(w.context().engine().refreshDTModels());
    // Cloud keys must be accepted for the cloud case to run, so a false result stops the test.
    ASSERT_TRUE(run(w.context().engine().setCloudKeys(QString("fal-key"), {}, {})));

    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::video);
    QCoreApplication::processEvents();
    VideoView* video = w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();
    QString answer;
    // The picker answers at once with whatever answer holds at click time, so setting answer
    // before each click chooses the file that button receives.
    bar->setFilePicker([&answer](QWidget*, std::function<void(QString)> use) { use(answer); });

    const struct {
        const char* provider;
        bool withLast;
        const char* done;
    } cases[] = {{"local", false, "✓ Clip ready"}, {"cloud", true, "✓ Cloud clip ready (HD)"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.provider);
        studio.setProvider(c.provider);
        QCoreApplication::processEvents();
        answer = start;
        QTest::mouseClick(bar->startImageButton(), Qt::LeftButton);
        // The studio keeps the user's own path; only the request sent to the engine gets a private
        // copy.
        ASSERT_EQ(studio.startImagePath(), start);
        if (c.withLast) {
            QCoreApplication::processEvents();
            answer = last;
            ASSERT_TRUE(bar->tailImageButton()->isVisible());
            QTest::mouseClick(bar->tailImageButton(), Qt::LeftButton);
        }
        QTest::mouseClick(bar->promptField(), Qt::LeftButton);
        // Selecting all before typing replaces the prompt left over from the previous case.
        bar->promptField()->selectAll();
        QTest::keyClicks(bar->promptField(), "the door opens slowly");
        ASSERT_TRUE(bar->generateButton()->isEnabled());
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        // Busy must be true right after the click, which proves the click started a request; the
        // test then waits up to 60 s for it to end.
        ASSERT_TRUE(studio.busy());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
        EXPECT_EQ(studio.status(), c.done);
        // Checked after each case, so a leftover copy is caught in the case that made it.
        EXPECT_EQ(handedCopies(), QStringList()) << "a copy outlived its request";
    }
    // One tile for each case's clip.
    EXPECT_EQ(video->tiles().size(), 2);
    // The user's pictures are where they were, as they were.
    EXPECT_EQ(readAll(start), startBytes);
    EXPECT_TRUE(QFile::exists(last));
}

TEST_F(PickedFiles, ALogoReferenceFromElsewhereGuidesTheLogos) {
    goOnline();
    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::logo);
    QCoreApplication::processEvents();
    LogoView* view = w.view().findChild<LogoView*>();
    ASSERT_NE(view, nullptr);
    // The open-file hook answers with the picture outside the projects folder immediately, with no
    // dialog.
    view->panels().openFile = [this](QWidget*, const QString&, const QString&,
                                     FilePanels::Done done) { done(start); };
    // Styles are loaded before Generate is pressed; the wait's result is not asserted.
    waitUntil([view] { return !view->studio().state().styles.isEmpty(); });

    QTest::mouseClick(view->referenceButton(), Qt::LeftButton);
    ASSERT_EQ(view->studio().state().referencePath, start);
    // The spy is made before the click so that an end signal emitted quickly is not missed.
    QSignalSpy ended(&view->studio(), &LogoStudio::generationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(ended.wait(30000));

    EXPECT_EQ(view->studio().state().error, std::nullopt);
    EXPECT_FALSE(view->cells().isEmpty());
    EXPECT_EQ(handedCopies(), QStringList());
    EXPECT_EQ(readAll(start), startBytes);
}
