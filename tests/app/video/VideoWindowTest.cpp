// The video studio in the real window on the stand-in engine: the no-model state and its way to
// the Models panel, a clip generated locally that lands as a tile showing its picture, plays in
// the sheet and is deleted to the trash, select mode's pick numbers with real clicks, a new
// visit starting afresh, the generation bar keeping its controls whole at the smallest and a
// large window, the settings panel of the video workspace writing what the studio reads, and a
// fal key saved in Preferences beside the studio leading to a Generate that works.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSemaphore>
#include <QSettings>
#include <QSlider>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QVariantAnimation>
#include <QWindow>
#include <atomic>
#include <cmath>
#include <functional>
#include <memory>
#include <thread>

#include "Coro.h"
#include "LayoutChecks.h"
#include "tests/app/video/ClipMenu.h"
#include "app/audio/AudioWidgets.h"
#include "app/canvas/CanvasArea.h"
#include "app/canvas/QuickActions.h"
#include "app/canvas/QuickActionsBar.h"
#include "app/design/DT.h"
#include "app/design/ElidedText.h"
#include "app/design/GlassTabs.h"
#include "app/design/ImageCache.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/SymbolButton.h"
#include "app/design/SymbolView.h"
#include "app/generate/SettingsPanel.h"
#include "app/generate/TintSlider.h"
#include "app/prefs/PrivacyState.h"
#include "app/prefs/ProjectActions.h"
#include "app/rail/ModeMenu.h"
#include "app/rail/RailColumn.h"
#include "app/rail/WorkspaceButton.h"
#include "app/video/DigitLabel.h"
#include "app/video/MediaPlayer.h"
#include "app/video/PlayerView.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoGenerationBar.h"
#include "app/video/VideoSettingsPanel.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/video/tools/VideoClipTools.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "app/window/ScreenPicture.h"
#include "app/window/WindowActions.h"
#include "app/window/WindowState.h"
#include "app/window/WorkspaceArea.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "kit/StudioModel.h"
#include "tests/app/prefs/SaveCloudKeys.h"
#include "tests/app/window/TwoProjects.h"
#include "tests/app/window/WindowFixture.h"
#include "tests/support/LoadedLibraries.h"
#include "tests/support/TestEnv.h"

namespace kelmora {
namespace {

using test::WindowFixture;
using test::chooseInClipMenu;

// Opens the video studio and waits for its listing of the project folder.
VideoView* openVideo(WindowFixture& w) {
    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::video);
    test::waitForStudio(w.view());
    VideoView* video = w.view().findChild<VideoView*>();
    if (video) {
        EXPECT_TRUE(QTest::qWaitFor([video] { return !video->studio().listing(); }, 5000));
    }
    return video;
}

// Puts checkpoints on the stand-in's disk and reloads the window's model list.
void installModels(WindowFixture& w, const QStringList& ckpts) {
    const QString dir = QDir(w.engine.dataDir()).filePath("models/checkpoints");
    QDir().mkpath(dir);
    for (const QString& c : ckpts) {
        QFile f(QDir(dir).filePath(c));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    test::run(w.context().engine().refreshDTModels());
}

// A still picture whose file the bar's picker gives, in `dir`.
// The window at full size on screen, its engine online with one video model downloaded.
void showOnlineWithAModel(WindowFixture& w) {
    w.app->window().resize(1920, 1080);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
}

void pickStillFrom(VideoGenerationBar* bar, const QTemporaryDir& dir) {
    const QString still = QDir(dir.path()).filePath("still.png");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(still));
    bar->setFilePicker([still](QWidget*, std::function<void(QString)> use) { use(still); });
}

// The page made by the first switch to the studio comes in rounds of events: the switch makes it
// without its generation bar, which is there before the page first shows; the no-model state is
// made only once it is wanted.
TEST(VideoWindow, TheFirstSwitchMakesThePageInRoundsAndItShowsWhole) {
    QDir(AppPaths::projectsRoot()).removeRecursively();
    WindowFixture w;
    showOnlineWithAModel(w);
    w.state().workspace().setShowHome(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.app->window()));

    w.state().workspace().setAppMode(AppMode::video);
    auto* video = w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    EXPECT_EQ(video->findChild<VideoGenerationBar*>(), nullptr);
    struct ShowWatch : QObject {
        bool shown = false, barThere = false;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Show && !shown) {
                shown = true;
                auto* bar = watched->findChild<VideoGenerationBar*>();
                barThere = bar && !bar->isHidden();
            }
            return false;
        }
    } watch;
    video->installEventFilter(&watch);
    test::waitForStudio(w.view());
    ASSERT_TRUE(QTest::qWaitFor([&] { return watch.shown; }, 5000));
    EXPECT_TRUE(watch.barThere);
    EXPECT_TRUE(video->bar()->isVisible());
    EXPECT_EQ(video->findChild<QWidget*>("videoNoModel"), nullptr);
    // Once no model is left, the state is made and shown.
    QDir(QDir(w.engine.dataDir()).filePath("models/checkpoints")).removeRecursively();
    test::run(w.context().engine().refreshDTModels());
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->findChild<QWidget*>("videoNoModel"); }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return video->noModelState()->isVisible(); }, 5000));
    video->removeEventFilter(&watch);
}

TEST(VideoWindow, NoModelStateLeadsToModels) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->isVisible());
    EXPECT_TRUE(video->noModelState()->isVisible());
    EXPECT_FALSE(video->bar()->isVisible());
    // The hint wraps onto as many lines as it needs, none cut off.
    QLabel* hint = nullptr;
    for (QLabel* label : video->noModelState()->findChildren<QLabel*>())
        if (label->text().startsWith("Download a video model")) hint = label;
    ASSERT_NE(hint, nullptr);
    EXPECT_TRUE(hint->isVisible());
    EXPECT_GE(hint->height(), hint->heightForWidth(hint->width()));
    EXPECT_GT(hint->height(), hint->fontMetrics().height() * 3 / 2);
    ASSERT_TRUE(video->openModelsButton()->isVisible());
    QTest::mouseClick(video->openModelsButton(), Qt::LeftButton);
    EXPECT_EQ(w.state().workspace().leftPanel(), LeftPanel::models);
    EXPECT_TRUE(w.state().workspace().showLeftPanel());
}

// A fal key saved in Preferences beside the studio. With no local video model the screen turns
// from the no-model state to the gallery and the bar, and the bar turns to Cloud ✨, where a
// typed scene generates; back on Local the bar says why Generate waits. With a local model
// the studio stays on it and generates there.
TEST(VideoWindow, AFalKeySavedInPreferencesLeadsToAWorkingGenerate) {
    struct Case {
        const char* name;
        QStringList models;
        QString provider;  // after the key is saved
        QString made;      // the status line of the clip made
    };
    const QList<Case> cases = {
        {"no local model", {}, "cloud", "✓ Cloud clip ready (HD)"},
        {"a local model", {"wan_v2.1_1.3b_480p_q8p.ckpt"}, "local", "✓ Clip ready"},
    };
    const QString noModel = "No local video model — download one or switch to Cloud ✨";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case from a first start: no settings, no clips.
        QSettings().clear();
        QDir(AppPaths::projectsRoot()).removeRecursively();
        WindowFixture w;
        w.app->window().resize(1920, 1080);
        w.app->window().show();
        w.context().engine().setOnline(true);
        if (!c.models.isEmpty()) installModels(w, c.models);
        VideoView* video = openVideo(w);
        ASSERT_NE(video, nullptr);
        VideoStudio& studio = video->studio();
        VideoGenerationBar* bar = video->bar();
        EXPECT_EQ(video->noModelState()->isVisible(), c.models.isEmpty());

        test::saveCloudKeys(w, "fal-key", QString());
        ASSERT_TRUE(bar->isVisible());
        EXPECT_FALSE(video->noModelState()->isVisible());
        EXPECT_TRUE(video->emptyText()->isVisible());
        EXPECT_EQ(studio.provider(), c.provider);
        EXPECT_EQ(bar->providerTabs()->selection().toString(), c.provider);
        EXPECT_FALSE(bar->localModelNote()->isVisible());
        QTest::mouseClick(bar->promptField(), Qt::LeftButton);
        QTest::keyClicks(bar->promptField(), "ocean waves");
        ASSERT_TRUE(bar->generateButton()->isEnabled());
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
        EXPECT_EQ(studio.status(), c.made);
        EXPECT_EQ(video->tiles().size(), 1);

        // Each provider's tab: Generate works, or the bar says why it waits.
        for (const QString provider : {"local", "cloud"}) {
            SCOPED_TRACE(provider.toStdString());
            GlassTabs* tabs = bar->providerTabs();
            const int index = provider == "local" ? 0 : 1;
            QTest::mouseClick(tabs, Qt::LeftButton, {},
                              tabs->segmentRects().at(index).center().toPoint());
            ASSERT_EQ(studio.provider(), provider);
            const bool waits = provider == "local" && c.models.isEmpty();
            EXPECT_EQ(bar->generateButton()->isEnabled(), !waits);
            EXPECT_EQ(bar->localModelNote()->isVisible(), waits);
            if (waits) {
                EXPECT_EQ(bar->localModelNote()->text(), noModel);
            }
            EXPECT_EQ(bar->localModelPicker()->isVisible(), provider == "local" && !waits);
        }
    }
}

TEST(VideoWindow, GeneratePlayPickAndDeleteAClip) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt", "ltx_2_19b_distilled_q6p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    ASSERT_TRUE(video->bar()->isVisible());
    EXPECT_TRUE(video->emptyText()->isVisible());
    EXPECT_EQ(studio.modelCkpt(), "ltx_2_19b_distilled_q6p.ckpt");

    VideoGenerationBar* bar = video->bar();
    EXPECT_FALSE(bar->generateButton()->isEnabled());
    QTest::mouseClick(bar->promptField(), Qt::LeftButton);
    QTest::keyClicks(bar->promptField(), "ocean waves");
    ASSERT_TRUE(bar->generateButton()->isEnabled());
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    EXPECT_TRUE(bar->spinner()->isVisible());
    EXPECT_TRUE(bar->stopButton()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    EXPECT_EQ(studio.status(), "✓ Clip ready");
    ASSERT_EQ(video->tiles().size(), 1);
    VideoClipTile* tile = video->tiles().first();
    EXPECT_TRUE(tile->isVisible());
    EXPECT_TRUE(tile->showsBadge());
    ASSERT_NE(tile->player(), nullptr);  // in view, so it holds its still view
    // The tile shows the clip's first frame, not a black box, and holds no player for it: the
    // only player of the window is the sheet's.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->player()->poster().isNull(); }, 10000));
    const QImage shot = tile->grab().toImage();
    const QColor corner = shot.pixelColor(shot.width() / 4, shot.height() * 3 / 4);
    EXPECT_GT(corner.red() + corner.green() + corner.blue(), 60) << corner.name().toStdString();
    EXPECT_EQ(tile->player()->player(), nullptr);
    EXPECT_TRUE(w.app->window().findChildren<MediaPlayer*>().isEmpty());

    // A click plays the clip in the sheet; Escape closes it.
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_NE(video->playerSheet(), nullptr);
    ASSERT_NE(video->sheetPlayer(), nullptr);
    EXPECT_TRUE(video->sheetPlayer()->autoplay());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] { return w.app->window().findChildren<MediaPlayer*>().size() == 1; }, 30000));
    QTest::keyClick(video->playerSheet(), Qt::Key_Escape);
    EXPECT_FALSE(studio.playing());
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->playerSheet() == nullptr; }, 2000));
    // Return closes it too.
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_NE(video->playerSheet(), nullptr);
    QTest::keyClick(video->playerSheet(), Qt::Key_Return);
    EXPECT_FALSE(studio.playing());

    // Select mode: a click picks, and the badge goes.
    studio.setSelecting(true);
    EXPECT_FALSE(tile->showsBadge());
    QTest::mouseClick(tile, Qt::LeftButton);
    EXPECT_EQ(studio.pickNumber(tile->path()), 1);
    EXPECT_FALSE(studio.playing());

    // The clip menu: Delete asks first, and the clip goes to the trash and leaves the picks.
    const QString path = tile->path();
    std::unique_ptr<QMenu> menu(video->clipMenu(path, video));
    QStringList titles;
    for (QAction* a : menu->actions())
        if (!a->isSeparator()) titles.append(a->text());
    EXPECT_EQ(titles.first(), "Edit in timeline");
    EXPECT_EQ(titles.mid(titles.size() - 2), (QStringList{"Show in file manager", "Delete"}));
    EXPECT_TRUE(titles.contains("Add voiceover && captions…")) << titles.join(", ").toStdString();
    video->confirmDelete(path);
    ASSERT_NE(video->deleteConfirmation(), nullptr);
    EXPECT_EQ(video->deleteConfirmation()->informativeText(),
              "\"" + QFileInfo(path).fileName() + "\" will be moved to the Trash.");
    for (QAbstractButton* b : video->deleteConfirmation()->buttons())
        if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
    EXPECT_FALSE(QFile::exists(path));
    const QString trash =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath("Trash/files/" + QFileInfo(path).fileName());
    EXPECT_TRUE(QFile::exists(trash));
    EXPECT_TRUE(video->tiles().isEmpty());
    EXPECT_TRUE(studio.selected().isEmpty());

    // Leaving and coming back: no prompt, no status, select mode off.
    w.state().workspace().setAppMode(AppMode::photo);
    w.state().workspace().setAppMode(AppMode::video);
    EXPECT_TRUE(studio.prompt().isEmpty());
    EXPECT_TRUE(bar->promptField()->text().isEmpty());
    EXPECT_FALSE(studio.status());
    EXPECT_FALSE(studio.selecting());
}

// Play in the sheet after a long, large clip has ended plays it to its end again, twice in a
// row, the icon following. Each playing holds the window's thread up once while a picture
// arrives (0.4 s, as a loaded machine does, or a first picture setting up the graphics stack):
// a picture handed over that late once stopped the stream for good part-way, with the pause
// icon still showing.
// Generate takes the keys with its click and goes for the run: the keys go back to the prompt,
// never on to the next control (the header's "Select"), where the next Space would press it.
TEST(VideoWindow, ARunStartedByGenerateGivesTheKeysBackToThePrompt) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.app->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    w.context().engine().setOnline(true);
    installModels(w, {"ltx_2_19b_distilled_q6p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();
    QTest::mouseClick(bar->promptField(), Qt::LeftButton);
    QTest::keyClicks(bar->promptField(), "ocean waves");
    ASSERT_TRUE(bar->generateButton()->isEnabled());

    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(studio.busy());
    EXPECT_EQ(QApplication::focusWidget(), bar->promptField());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    EXPECT_EQ(QApplication::focusWidget(), bar->promptField());
}

TEST(VideoWindow, PlayAfterTheEndPlaysToTheEndTwiceWhileTheWindowIsBusy) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    const std::optional<QString> folder = video->studio().projectFolder();
    ASSERT_TRUE(folder);
    // Made as the engine makes a 1080p cloud clip: H.264, 1920 × 1080 at 30 frames a second.
    ASSERT_TRUE(QDir().mkpath(*folder));
    const QString clip = QDir(*folder).filePath("cloud_replay.mp4");
    ASSERT_EQ(QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                           "testsrc2=size=1920x1080:rate=30", "-t", "5", "-c:v",
                                           "libx264", "-preset", "ultrafast", "-pix_fmt", "yuv420p",
                                           "-movflags", "+faststart", clip}),
              0);
    // The next visit lists it.
    w.state().workspace().setAppMode(AppMode::photo);
    w.state().workspace().setAppMode(AppMode::video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == 1; }, 5000));
    QTest::mouseClick(video->tiles().first(), Qt::LeftButton);
    PlayerView* sheet = video->sheetPlayer();
    ASSERT_NE(sheet, nullptr);
    // Made once playback is readied.
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->player() != nullptr; }, 30000));
    int ended = 0;
    QObject::connect(sheet, &PlayerView::finished, [&] { ++ended; });
    const auto holdUpOnce = [&] {
        MediaPlayer* player = sheet->player();
        auto held = std::make_shared<bool>(false);
        QObject::connect(player, &MediaPlayer::frameChanged, player, [player, held] {
            if (*held || player->position() < 2000) return;
            *held = true;
            QThread::msleep(400);
        });
    };
    holdUpOnce();
    ASSERT_TRUE(QTest::qWaitFor([&] { return ended == 1; }, 60000))
        << "stalled at " << sheet->player()->position() << " ms";
    for (int round = 2; round <= 3; ++round) {
        EXPECT_EQ(sheet->playButton()->symbol(), "play.fill");
        QTest::mouseClick(sheet->playButton(), Qt::LeftButton);
        EXPECT_EQ(sheet->playButton()->symbol(), "pause.fill");
        holdUpOnce();
        ASSERT_TRUE(QTest::qWaitFor([&] { return ended == round; }, 60000))
            << "replay " << round - 1 << " stalled at " << sheet->player()->position()
            << " ms with " << sheet->playButton()->symbol().toStdString();
        EXPECT_EQ(sheet->playButton()->symbol(), "play.fill");
        EXPECT_EQ(sheet->positionSlider()->value(), sheet->positionSlider()->maximum());
        EXPECT_GE(sheet->positionSlider()->maximum(), 4900);
    }
}

// Whether the playback module has been loaded into this process.
bool playbackLoaded() {
    return test::isLoaded("/kelmora_media.so");
}

// The studio readies playback once its opening has settled, on a worker and without a player of
// its own, so the first clip played has its player at once. In a fresh process, where nothing of
// playback is loaded yet.
TEST(VideoWindow, OpeningTheStudioReadiesPlaybackSoTheFirstClipPlayedHasItsPlayerAtOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            test::WindowFixture w;
            w.app->window().resize(1080, 720);
            w.app->window().show();
            w.context().engine().setOnline(true);
            installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
            if (playbackLoaded()) std::_Exit(2);
            VideoView* video = openVideo(w);
            if (!video) std::_Exit(3);
            const std::optional<QString> folder = video->studio().projectFolder();
            if (!folder || !QDir().mkpath(*folder)) std::_Exit(4);
            if (QProcess::execute("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                             "testsrc2=size=320x192:rate=16", "-t", "1",
                                             "-pix_fmt", "yuv420p",
                                             QDir(*folder).filePath("clip.mp4")}) != 0)
                std::_Exit(5);
            if (!test::waitUntil(playbackLoaded, 30000)) std::_Exit(6);
            if (!test::waitUntil(MediaPlayer::prepared, 30000)) std::_Exit(11);
            if (!w.app->window().findChildren<MediaPlayer*>().isEmpty()) std::_Exit(7);
            // The next visit lists the clip.
            w.state().workspace().setAppMode(AppMode::photo);
            w.state().workspace().setAppMode(AppMode::video);
            if (!test::waitUntil([&] { return video->tiles().size() == 1; }, 10000)) std::_Exit(8);
            if (!test::waitUntil([&] { return video->tiles().first()->isVisible(); }, 10000))
                std::_Exit(9);
            QTest::mouseClick(video->tiles().first(), Qt::LeftButton);
            if (!video->sheetPlayer() || !video->sheetPlayer()->player()) std::_Exit(10);
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(VideoWindow, BarKeepsItsControlsWhole) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    w.state().workspace().setLeftPanel(LeftPanel::config);
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoGenerationBar* bar = video->bar();
    ASSERT_TRUE(bar->isVisible());
    LeftPanelHost* column = w.view().findChild<LeftModule*>()->panelHost();

    enum class Expect { any, besidePrompt, twoLines };
    struct Case {
        QSize size;
        bool panel;
        QString provider;
        Expect settings;
    };
    const QList<Case> cases = {
        {{1080, 720}, true, "local", Expect::twoLines},
        {{1080, 720}, true, "cloud", Expect::any},
        {{1080, 720}, false, "local", Expect::any},
        {{1080, 720}, false, "cloud", Expect::any},
        {{1920, 1080}, true, "local", Expect::any},
        {{1920, 1080}, true, "cloud", Expect::any},
        {{1920, 1080}, false, "local", Expect::besidePrompt},
        {{1920, 1080}, false, "cloud", Expect::besidePrompt},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.size.width()) + (c.panel ? " panel " : " ") +
                                 c.provider.toStdString();
        w.app->window().resize(c.size);
        w.state().workspace().setShowLeftPanel(c.panel);
        video->studio().setProvider(c.provider);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !column->isAnimating(); }, 5000)) << name;
        // Let the posted layout passes land (a loaded machine can take several).
        (void)QTest::qWaitFor([&] {
            return test::layout::siblingOverlaps(bar).isEmpty() &&
                   test::layout::squeezed(bar).isEmpty() &&
                   (c.settings != Expect::twoLines || bar->settingsGroup()->twoLines()) &&
                   (c.settings != Expect::besidePrompt || !bar->settingsBelow());
        }, 5000);
        ASSERT_EQ(w.app->window().width(), c.size.width()) << name;
        EXPECT_EQ(test::layout::siblingOverlaps(bar).join("\n").toStdString(), "") << name;
        EXPECT_EQ(test::layout::squeezed(bar).join("\n").toStdString(), "") << name;
        if (c.settings == Expect::twoLines) {
            EXPECT_TRUE(bar->settingsGroup()->twoLines()) << name;
        }
        if (c.settings == Expect::besidePrompt) {
            EXPECT_FALSE(bar->settingsBelow()) << name;
        }
        // The whole bar stays inside the window.
        const QRect inWindow(bar->mapTo(bar->window(), QPoint(0, 0)), bar->size());
        EXPECT_TRUE(bar->window()->rect().contains(inWindow)) << name;
    }
}

// Going from the photo studio with its settings open to the video studio shows the video
// settings alone: nothing of the photo settings stays on screen behind them.
TEST(VideoWindow, TheSettingsColumnShowsOnlyTheVideoSettingsAfterASwitch) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.state().workspace().setShowHome(false);
    w.state().workspace().setLeftPanel(LeftPanel::config);
    w.state().workspace().setShowLeftPanel(true);
    auto* host = w.view().findChild<LeftPanelHost*>();
    ASSERT_NE(host, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isAnimating() && host->width() > 0; }, 5000));
    auto* photo = w.view().findChild<SettingsPanel*>();
    ASSERT_NE(photo, nullptr);
    ASSERT_TRUE(photo->isVisible());

    w.state().workspace().setAppMode(AppMode::video);
    VideoSettingsPanel* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        panel = w.view().findChild<VideoSettingsPanel*>();
        return panel && panel->isVisible() && !host->isAnimating();
    }, 5000));
    QTest::qWait(50);
    EXPECT_FALSE(photo->isVisible());
    for (QWidget* child : host->findChildren<QWidget*>()) {
        if (!child->isVisible() || child == panel || panel->isAncestorOf(child) ||
            child->isAncestorOf(panel))
            continue;
        const QRect r(child->mapTo(host, QPoint(0, 0)), child->size());
        EXPECT_FALSE(r.intersects(QRect(panel->mapTo(host, QPoint(0, 0)), panel->size())))
            << child->metaObject()->className() << " " << child->objectName().toStdString();
    }
    // The column looks the same as when it is opened afresh on the video settings.
    const QImage switched = host->grab().toImage();
    w.state().workspace().setShowLeftPanel(false);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isAnimating(); }, 5000));
    w.state().workspace().setShowLeftPanel(true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !host->isAnimating() && panel->isVisible(); }, 5000));
    QTest::qWait(50);
    EXPECT_EQ(switched, host->grab().toImage());
}

TEST(VideoWindow, SettingsPanelWritesOnItsGrids) {
    test::WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"ltx_2_19b_distilled_q6p.ckpt"});
    w.state().workspace().setLeftPanel(LeftPanel::config);
    w.state().workspace().setShowLeftPanel(true);
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoSettingsPanel* panel = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        panel = w.view().findChild<VideoSettingsPanel*>();
        return panel && panel->isVisible();
    }, 3000));
    EXPECT_EQ(panel->cards().size(), 7);
    EXPECT_FALSE(panel->noModelText()->isVisible());
    // Never written: the panel shows the count a clip is made with.
    EXPECT_EQ(video->studio().frames(), 49);
    EXPECT_EQ(panel->framesValue()->text(), "49");
    EXPECT_FALSE(QSettings().contains("vid_frames"));
    EXPECT_EQ(panel->stepsValue()->text(), "Auto");
    EXPECT_EQ(panel->guidanceValue()->text(), "5.0");

    // Clicks along each slider only ever store values on its grid.
    struct Case {
        TintSlider* slider;
        QString key;
        double min, step;
    };
    const QList<Case> cases = {{panel->framesSlider(), "vid_frames", 9, 4},
                               {panel->stepsSlider(), "vid_steps", 0, 2},
                               {panel->guidanceSlider(), "vid_guidance", 1, 0.5}};
    for (const Case& c : cases) {
        c.slider->ensurePolished();
        for (int x = 2; x < c.slider->width(); x += 7) {
            QTest::mouseClick(c.slider, Qt::LeftButton, {}, QPoint(x, c.slider->height() / 2));
            const double stored = QSettings().value(c.key).toDouble();
            const double onGrid = (stored - c.min) / c.step;
            EXPECT_DOUBLE_EQ(onGrid, std::round(onGrid)) << c.key.toStdString() << " " << stored;
        }
    }
    EXPECT_EQ(video->studio().frames(), QSettings().value("vid_frames").toInt());
    EXPECT_EQ(panel->framesValue()->text(), QSettings().value("vid_frames").toString());
    EXPECT_EQ(panel->guidanceValue()->text(),
              QString::asprintf("%.1f", QSettings().value("vid_guidance").toDouble()));

    // The studio's own length control writes a value outside the panel's range; it is shown.
    video->studio().setFrames(121);
    EXPECT_EQ(panel->framesValue()->text(), "121");
}

TEST(VideoWindow, AModelDownloadedWhileTheNoModelStateShowsOpensTheStudio) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->noModelState()->isVisible());
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    EXPECT_FALSE(video->noModelState()->isVisible());
    EXPECT_TRUE(video->bar()->isVisible());
    EXPECT_EQ(video->studio().modelCkpt(), "wan_v2.1_1.3b_480p_q8p.ckpt");
    // What the window puts on screen (its backing store, not a fresh render): the empty gallery
    // shows the page's background, not the no-model message or the photo studio from before.
    QTest::qWait(400);
    const QImage screen =
        QGuiApplication::primaryScreen()->grabWindow(w.app->window().winId()).toImage();
    auto* scroll = video->findChild<QScrollArea*>(QStringLiteral("videoGallery"));
    ASSERT_NE(scroll, nullptr);
    QWidget* viewport = scroll->viewport();
    const QRect gallery(viewport->mapTo(&w.app->window(), QPoint(0, 0)), viewport->size());
    const int below =
        video->emptyText()->mapTo(viewport, QPoint(0, video->emptyText()->height())).y() + 20;
    int foreign = 0;
    for (int y = gallery.top() + below; y < gallery.bottom() - 10; y += 7)
        for (int x = gallery.left() + 10; x < gallery.right() - 20; x += 7) {
            const QColor c = screen.pixelColor(QPoint(x, y) * screen.devicePixelRatio());
            if (qAbs(c.red() - DT::bg.red()) + qAbs(c.green() - DT::bg.green()) +
                    qAbs(c.blue() - DT::bg.blue()) > 12)
                ++foreign;
        }
    EXPECT_EQ(foreign, 0) << "pixels left over under the empty gallery";
}

// A file of `bytes` at <projects root>/<project>/<name>.
QString writeFile(const QString& project, const QString& name, const QByteArray& bytes) {
    const QString path = QDir(AppPaths::projectsRoot()).filePath(project + "/" + name);
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    return path;
}

// While the window fades the video page in, the page is painted into its picture, which covers
// it: the frames of the fade paint that picture rather than the page's widgets one by one. Once the
// fade has ended the picture goes, and the page paints itself.
TEST(VideoWindow, TheFadeInPaintsThePagesPictureNotItsWidgets) {
    QDir(AppPaths::projectsRoot()).removeRecursively();
    WindowFixture w;
    showOnlineWithAModel(w);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4", "d.mp4"}) writeFile("Clips", name, "clip");
    ProjectActions::choose(w.context(), "Clips");
    test::run(w.context().model().refresh());
    w.state().workspace().setShowHome(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.app->window()));

    struct PaintCount : QObject {
        QWidget* cover = nullptr;
        QWidget* title = nullptr;
        int coverPaints = 0, titlePaints = 0;
        bool eventFilter(QObject* watched, QEvent* e) override {
            if (e->type() == QEvent::Paint) {
                if (watched == cover) ++coverPaints;
                if (watched == title) ++titlePaints;
            }
            return false;
        }
    } count;
    w.state().workspace().setAppMode(AppMode::video);
    auto* video = w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    WorkspaceArea* area = w.view().workspaceArea();
    count.cover = video->findChild<QWidget*>("videoFadeCover");
    ASSERT_NE(count.cover, nullptr);
    for (QLabel* label : video->findChildren<QLabel*>())
        if (label->text() == "Video") count.title = label;
    ASSERT_NE(count.title, nullptr);
    qApp->installEventFilter(&count);
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->currentView() == video; }, 5000));
    EXPECT_TRUE(count.cover->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !area->isFading(); }, 5000));
    const int coverPaints = count.coverPaints, titlePaints = count.titlePaints;
    EXPECT_GE(coverPaints, 3);
    EXPECT_LT(titlePaints, coverPaints);
    // The fade over, the page shows itself.
    ASSERT_TRUE(QTest::qWaitFor([&] { return count.cover->isHidden(); }, 5000));
    video->update();
    EXPECT_TRUE(QTest::qWaitFor([&] { return count.titlePaints > titlePaints; }, 5000));
    qApp->removeEventFilter(&count);
    EXPECT_EQ(video->tiles().size(), 4);
}

// The picture covering the page while it fades in is the page as it is, its tiles as they
// change under it; the window's next paint brings it up to date.
TEST(VideoWindow, ThePictureCoveringTheFadingPageIsThePage) {
    QDir(AppPaths::projectsRoot()).removeRecursively();
    WindowFixture w;
    showOnlineWithAModel(w);
    for (const char* name : {"a.mp4", "b.mp4", "c.mp4"}) writeFile("Clips", name, "clip");
    ProjectActions::choose(w.context(), "Clips");
    test::run(w.context().model().refresh());
    w.state().workspace().setShowHome(false);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w.app->window()));

    w.state().workspace().setAppMode(AppMode::video);
    auto* video = w.view().findChild<VideoView*>();
    ASSERT_NE(video, nullptr);
    WorkspaceArea* area = w.view().workspaceArea();
    ASSERT_TRUE(QTest::qWaitFor([&] { return area->currentView() == video; }, 5000));
    // The fade held long enough to look at it on a busy machine.
    auto* fade = area->findChild<QVariantAnimation*>("workspaceFade");
    ASSERT_NE(fade, nullptr);
    fade->setDuration(120'000);
    QWidget* cover = video->findChild<QWidget*>("videoFadeCover");
    ASSERT_NE(cover, nullptr);
    const auto shot = [&] {
        // In the window's own format.
        QImage image(video->size(), QImage::Format_RGB32);
        image.fill(Qt::white);
        video->render(&image);
        return image;
    };
    const auto coverShowsThePage = [&] {
        // The window's paint, which brings the picture up to date.
        QEvent paint(QEvent::UpdateRequest);
        QCoreApplication::sendEvent(video->window(), &paint);
        if (!cover->isVisible()) return false;
        const QImage covered = shot();
        cover->hide();
        const QImage page = shot();
        cover->show();
        return covered == page;
    };
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == 3; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor(coverShowsThePage, 10000));
    // A tile's look changes under the picture: so does the picture.
    video->studio().setSelecting(true);
    EXPECT_TRUE(QTest::qWaitFor(coverShowsThePage, 10000));
    area->settle();
    EXPECT_TRUE(QTest::qWaitFor([&] { return cover->isHidden(); }, 5000));
}

// The video studio at the smallest window with `ckpt` installed, on project "Before" (holding
// `beforeClip`) beside project "After" (holding clip.mp4).
VideoView* openVideoOnTwoProjects(WindowFixture& w, const QString& ckpt,
                                  const QString& beforeClip) {
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {ckpt});
    writeFile("After", "clip.mp4", "clip of After");
    writeFile("Before", beforeClip, "clip of Before");
    ProjectActions::choose(w.context(), "Before");
    test::run(w.context().model().refresh());
    return openVideo(w);
}

// Right-clicks the tile and chooses "Delete" in its menu, then "Delete" in the confirmation.
void deleteThroughTheMenu(VideoView* video, VideoClipTile* tile) {
    const QPoint at(tile->width() / 2, tile->height() / 2);
    QContextMenuEvent click(QContextMenuEvent::Mouse, at, tile->mapToGlobal(at));
    QApplication::sendEvent(tile, &click);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu != nullptr;
        },
        2000));
    QAction* remove = menu->findChild<QAction*>("videoDelete");
    ASSERT_NE(remove, nullptr);
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(remove).center());
    ASSERT_NE(video->deleteConfirmation(), nullptr);
    for (QAbstractButton* b : video->deleteConfirmation()->buttons())
        if (b->text() == "Delete") QTest::mouseClick(b, Qt::LeftButton);
}

// A project chosen in the Projects panel beside the studio shows at once: its name in the
// header and its clips in the grid, the picks of the project before dropped. Delete then moves
// the chosen project's clip, never the one of the same name in the project before.
TEST(VideoWindow, AProjectChosenInItsProjectsPanelShowsAtOnce) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    const QString before = writeFile("Before", "clip.mp4", "clip of Before");
    writeFile("Before", "second.mp4", "second clip of Before");
    const QString after = writeFile("After", "clip.mp4", "clip of After");
    ProjectActions::choose(w.context(), "Before");
    test::run(w.context().model().refresh());
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->tiles().size(), 2);
    EXPECT_EQ(video->projectLabel()->text(), "Before");
    video->studio().setSelecting(true);
    video->studio().togglePick(before);
    ASSERT_EQ(video->studio().selectedPaths(), QStringList{before});

    ASSERT_TRUE(w.clickProjectRow("After"));
    ASSERT_EQ(w.context().model().selectedProject(), "After");
    // At once, without another visit of the studio.
    EXPECT_EQ(video->projectLabel()->text(), "After");
    ASSERT_EQ(video->tiles().size(), 1);
    EXPECT_EQ(video->tiles().first()->path(), after);
    EXPECT_TRUE(video->studio().selectedPaths().isEmpty());

    deleteThroughTheMenu(video, video->tiles().first());
    EXPECT_FALSE(QFile::exists(after));
    EXPECT_TRUE(QFile::exists(before));
    const QString trash =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath("Trash/files/clip.mp4");
    ASSERT_TRUE(QFile::exists(trash));
    QFile trashed(trash);
    ASSERT_TRUE(trashed.open(QIODevice::ReadOnly));
    EXPECT_EQ(trashed.readAll(), "clip of After");
    trashed.close();
    QFile::remove(trash);
    EXPECT_TRUE(video->tiles().isEmpty());
    EXPECT_TRUE(video->emptyText()->isVisible());
}

// The status line tells of the project it was shown in: choosing another project in the
// Projects panel takes it away, unless it still holds there (the start frame is still set).
TEST(VideoWindow, AStatusLineGoesWhenAnotherProjectIsChosen) {
    WindowFixture w;
    VideoView* video = openVideoOnTwoProjects(w, "wan_v2.2_5b_ti2v_q8p.ckpt", "gone.mp4");
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();
    QTemporaryDir files;
    pickStillFrom(bar, files);

    struct Case {
        const char* cause;
        std::function<void()> show;
        QString line;
        bool stillTrue;  // in the project chosen next
    };
    const QList<Case> cases = {
        {"a clip made",
         [&] {
             bar->promptField()->clear();
             QTest::mouseClick(bar->promptField(), Qt::LeftButton);
             QTest::keyClicks(bar->promptField(), "ocean waves");
             QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
             ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
         },
         "✓ Clip ready", false},
        {"a clip already gone",
         [&] {
             VideoClipTile* gone = nullptr;
             for (VideoClipTile* tile : video->tiles())
                 if (QFileInfo(tile->path()).fileName() == "gone.mp4") gone = tile;
             ASSERT_NE(gone, nullptr);
             ASSERT_TRUE(QFile::remove(gone->path()));
             deleteThroughTheMenu(video, gone);
         },
         "\"gone.mp4\" is no longer in its project folder — nothing was deleted.", false},
        {"a start frame set", [&] { QTest::mouseClick(bar->startImageButton(), Qt::LeftButton); },
         VideoStudio::startFrameSetText, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cause);
        writeFile("Before", "gone.mp4", "clip of Before");
        ASSERT_TRUE(w.clickProjectRow("Before"));
        ASSERT_EQ(w.context().model().selectedProject(), "Before");
        ASSERT_TRUE(video->isVisible());
        c.show();
        ASSERT_EQ(studio.status().value_or(QString()).toStdString(), c.line.toStdString());
        EXPECT_TRUE(bar->statusLabel()->isVisible());

        ASSERT_TRUE(w.clickProjectRow("After"));
        ASSERT_EQ(w.context().model().selectedProject(), "After");
        EXPECT_EQ(studio.status(), c.stillTrue ? std::optional<QString>(c.line) : std::nullopt);
        EXPECT_EQ(bar->statusLabel()->isVisible(), c.stillTrue);
    }
}

// A refusal stays while its reason does, also in another project, and goes once it has gone:
// the engine answering again, an image-to-video model installed.
TEST(VideoWindow, ARefusalLineGoesOnceItsReasonHas) {
    WindowFixture w;
    VideoView* video = openVideoOnTwoProjects(w, "wan_v2.1_1.3b_480p_q8p.ckpt", "clip.mp4");
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();
    QTemporaryDir files;
    pickStillFrom(bar, files);
    QTest::mouseClick(bar->promptField(), Qt::LeftButton);
    QTest::keyClicks(bar->promptField(), "ocean waves");

    struct Case {
        const char* reason;
        std::function<void()> refuse;
        QString line;
        std::function<void()> remove;
    };
    const QList<Case> cases = {
        {"the engine off, then answering",
         [&] {
             w.context().engine().setOnline(false);
             QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
         },
         "Engine is offline — start it from Preferences.",
         [&] { w.context().engine().setOnline(true); }},
        {"no image-to-video model, then one installed",
         [&] { QTest::mouseClick(bar->startImageButton(), Qt::LeftButton); },
         "No image-to-video model installed — get a TI2V/I2V model in Models, or switch to a "
         "cloud provider.",
         [&] {
             installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt", "wan_v2.2_5b_ti2v_q8p.ckpt"});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        ASSERT_TRUE(w.clickProjectRow("Before"));
        c.refuse();
        ASSERT_EQ(studio.status().value_or(QString()).toStdString(), c.line.toStdString());
        ASSERT_TRUE(w.clickProjectRow("After"));
        EXPECT_EQ(studio.status(), c.line);  // still true there
        EXPECT_TRUE(bar->statusLabel()->isVisible());
        c.remove();
        EXPECT_EQ(studio.status(), std::nullopt);
        EXPECT_FALSE(bar->statusLabel()->isVisible());
        EXPECT_FALSE(studio.busy());
    }
}

// A project of a long name: the header cuts it with "…" where the row has no room for it (the
// whole name in its tooltip) and keeps its tools, the refresh button last, whole in the window:
// at 1080×720 beside the settings column, as at 1920×1080.
TEST(VideoWindow, ALongProjectNameIsCutInTheHeader) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    const QString name =
        "Café ñ שלום עולם مرحبا - the summer campaign for the new season - every cut, every "
        "take and every retake of it ZZ";
    writeFile(name, "clip.mp4", "clip");
    ProjectActions::choose(w.context(), name);
    test::run(w.context().model().refresh());
    w.state().workspace().setLeftPanel(LeftPanel::config);
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->studio().project(), name);
    QWidget* window = &w.app->window();
    auto* header = video->findChild<QWidget*>("videoHeader");
    auto* refresh = video->findChild<QWidget*>("videoRefreshButton");
    ASSERT_TRUE(header && refresh && refresh->isVisible());
    ElidedLabel* label = video->projectLabel();
    LeftPanelHost* column = w.view().findChild<LeftModule*>()->panelHost();
    struct Case {
        QSize size;
        bool panel;
        bool cut;
    };
    for (const Case& c : {Case{{1080, 720}, true, true}, Case{{1080, 720}, false, false},
                          Case{{1920, 1080}, true, false}}) {
        SCOPED_TRACE(std::to_string(c.size.width()) + (c.panel ? " with the panel" : ""));
        window->resize(c.size);
        w.state().workspace().setShowLeftPanel(c.panel);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !column->isAnimating(); }, 5000));
        // The header lays out again once the column's last step has been posted, which on a
        // busy machine can be after the animation says it is done.
        (void)QTest::qWaitFor([&] { return label->text().contains(QChar(0x2026)) == c.cut; }, 3000);
        QCoreApplication::processEvents();
        ASSERT_EQ(window->width(), c.size.width());
        EXPECT_EQ(label->fullText(), name);
        EXPECT_EQ(label->text().contains(QChar(0x2026)), c.cut) << label->text().toStdString();
        EXPECT_EQ(label->toolTip(), c.cut ? name : QString());
        // The row keeps inside the studio, its controls side by side, the name before the
        // refresh button, which stays whole in the window.
        const QRect row(header->mapTo(video, QPoint(0, 0)), header->size());
        EXPECT_LE(row.right(), video->rect().right());
        EXPECT_EQ(test::layout::outsideParents(header).join("\n").toStdString(), "");
        EXPECT_EQ(test::layout::siblingOverlaps(header).join("\n").toStdString(), "");
        EXPECT_LE(label->mapTo(window, QPoint(label->width(), 0)).x(),
                  refresh->mapTo(window, QPoint(0, 0)).x());
        const QRect button(refresh->mapTo(window, QPoint(0, 0)), refresh->size());
        EXPECT_TRUE(window->rect().contains(button));
    }
}

// Calls `f` after each event of `type` that `watched` receives, while it lives.
class OnEvent : public QObject {
public:
    OnEvent(QObject* watched, QEvent::Type type, std::function<void()> f)
        : m_type(type), m_f(std::move(f)) {
        watched->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == m_type) m_f();
        return false;
    }

private:
    QEvent::Type m_type;
    std::function<void()> m_f;
};

// A long list's tiles come in slices: the event that brings the list makes the first rows in view
// (and any above it), each on screen with its still, the next events the rows down to past the
// bottom of the view, a few at a time with the gallery, later events the rest, until every clip
// has its tile, in the clips' order, each at its place in the grid. The gallery has its whole
// height from the start, so a scrolled position holds when the list changes, and a picked clip
// stays picked.
TEST(VideoWindow, AManyClipGalleryMakesTheTilesInViewFirstThenEveryClipInOrder) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    constexpr int clips = 90;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < clips; ++i) {
        QFile f(writeFile("Many", QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')),
                          "clip"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(now.addSecs(-10 - i), QFileDevice::FileModificationTime);
    }
    // The studio visited once on a project without clips, then on this one.
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(video->tiles().isEmpty());
    w.state().workspace().setAppMode(AppMode::photo);
    ProjectActions::choose(w.context(), "Many");
    VideoStudio& studio = video->studio();
    QScrollBar* scroll = video->galleryScroll()->verticalScrollBar();

    // What the event that changes the list has made by its end.
    struct AtOnce {
        qsizetype tiles = -1;
        int height = 0;
        // Rows every clip takes in the columns of that moment.
        int rows = 0;
        qsizetype columns = 0;
        // Tiles in view then: how many, and how many of them on screen holding their still.
        int inView = 0;
        int inViewShown = 0;
        // Where the gallery was scrolled to.
        int scrolled = -1;
    } atOnce;
    QObject::connect(&studio, &VideoStudio::videosChanged, video, [&] {
        QWidget* viewport = video->galleryScroll()->viewport();
        const QList<VideoClipTile*> made = video->tiles();
        atOnce.tiles = made.size();
        atOnce.height = video->gallery()->minimumHeight();
        atOnce.scrolled = scroll->value();
        qsizetype columns = 0;
        for (VideoClipTile* tile : made)
            if (tile->geometry().top() == made.first()->geometry().top()) ++columns;
        if (columns > 0)
            atOnce.rows = int((studio.videos().size() + columns - 1) / columns);
        atOnce.columns = columns;
        atOnce.inView = atOnce.inViewShown = 0;
        for (VideoClipTile* tile : made) {
            if (!viewport->rect().intersects(
                    QRect(tile->mapTo(viewport, QPoint(0, 0)), tile->size())))
                continue;
            ++atOnce.inView;
            if (tile->isVisible() && tile->player() && tile->player()->isVisible())
                ++atOnce.inViewShown;
        }
    });
    // The tiles made each time the gallery comes on screen with new tiles, and whether they
    // cover the view: the last time, they do, before the tiles out of view come.
    struct WithTheGallery {
        qsizetype tiles = 0;
        bool coversTheView = false;
    } lastShown;
    OnEvent galleryShown(video->gallery(), QEvent::Show, [&] {
        QWidget* viewport = video->galleryScroll()->viewport();
        const QList<VideoClipTile*> made = video->tiles();
        lastShown.tiles = made.size();
        lastShown.coversTheView =
            !made.isEmpty() && made.last()->mapTo(viewport, QPoint(0, made.last()->height())).y() >=
                                   viewport->height();
    });
    const auto everyClipInOrder = [&](int count) {
        ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == count; }, 10000));
        QTest::qWait(50);
        const QList<VideoClipTile*> tiles = video->tiles();
        ASSERT_EQ(tiles.size(), count);
        QStringList paths;
        for (VideoClipTile* tile : tiles) paths.append(tile->path());
        EXPECT_EQ(paths, studio.videos());
        for (qsizetype i = 1; i < tiles.size(); ++i) {
            const QRect before = tiles[i - 1]->geometry(), at = tiles[i]->geometry();
            EXPECT_TRUE(at.top() > before.bottom() ||
                        (at.top() == before.top() && at.left() > before.right()))
                << "tile " << i << " out of place";
            EXPECT_TRUE(tiles[i]->isVisibleTo(video->gallery()));
        }
        EXPECT_LE(tiles.last()->geometry().bottom(), video->gallery()->minimumHeight());
        EXPECT_TRUE(tiles.first()->showsBadge() || studio.selecting());
        EXPECT_FALSE(tiles[1]->showsBadge());
    };

    w.state().workspace().setAppMode(AppMode::video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return atOnce.tiles >= 0; }, 5000));
    EXPECT_GT(atOnce.tiles, 0);
    // The event stays short: only the first rows (the view holds more), none above them.
    EXPECT_EQ(atOnce.scrolled, 0);
    EXPECT_LE(atOnce.tiles, VideoView::rowsPerPiece * atOnce.columns);
    EXPECT_GT(atOnce.inView, 0);
    EXPECT_EQ(atOnce.inViewShown, atOnce.inView);
    everyClipInOrder(clips);
    EXPECT_TRUE(lastShown.coversTheView);
    EXPECT_LT(lastShown.tiles, clips);
    EXPECT_GE(atOnce.height, atOnce.rows * VideoClipTile::tileHeight);
    EXPECT_EQ(QFileInfo(studio.videos().first()).fileName(), "clip_00.mp4");
    EXPECT_EQ(QFileInfo(studio.videos().last()).fileName(), "clip_89.mp4");

    // Scrolled down, with a clip picked, a new clip arrives.
    ASSERT_GT(scroll->maximum(), 1200);
    scroll->setValue(1200);
    studio.setSelecting(true);
    const QString picked = studio.videos().at(40);
    studio.togglePick(picked);
    writeFile("Many", "clip_new.mp4", "clip");
    atOnce = {};
    lastShown = {};
    studio.reload();
    EXPECT_GT(atOnce.tiles, 0);
    EXPECT_LT(atOnce.tiles, clips + 1);
    EXPECT_GT(atOnce.inView, 0);
    EXPECT_EQ(atOnce.inViewShown, atOnce.inView);
    EXPECT_GE(atOnce.height, atOnce.rows * VideoClipTile::tileHeight);
    EXPECT_EQ(scroll->value(), 1200);
    everyClipInOrder(clips + 1);
    EXPECT_TRUE(lastShown.coversTheView);
    EXPECT_LT(lastShown.tiles, clips + 1);
    EXPECT_EQ(scroll->value(), 1200);
    EXPECT_EQ(QFileInfo(studio.videos().first()).fileName(), "clip_new.mp4");
    EXPECT_EQ(studio.selectedPaths(), QStringList{picked});
    EXPECT_EQ(studio.pickNumber(picked), 1);
}

// The tiles made past the view, a slice at a time, come on screen with their slice, never each on
// its own: a widget shown on its own in a window under the pointer has the window system asked
// where the pointer is, a round trip per tile. A click on a tile far down the gallery, or between
// two, lands as it would on tiles lying in the gallery itself.
TEST(VideoWindow, TilesPastTheViewComeOnScreenASliceAtATimeAndTakeTheirClicks) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    constexpr int clips = 60;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < clips; ++i) {
        QFile f(writeFile("Slices", QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')),
                          "clip"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(now.addSecs(-10 - i), QFileDevice::FileModificationTime);
    }
    ProjectActions::choose(w.context(), "Slices");

    // A tile shown with its parent gets its Show event just before the parent's, in the same
    // call; one shown on its own gets none from its parent before the window's thread gets back
    // to its events.
    class ShownAlone : public QObject {
    public:
        int count = 0;
        bool eventFilter(QObject* watched, QEvent* event) override {
            if (event->type() != QEvent::Show || !watched->isWidgetType()) return false;
            m_waiting.removeIf([watched](const QPointer<QWidget>& tile) {
                return !tile || tile->parentWidget() == watched;
            });
            if (qobject_cast<VideoClipTile*>(watched)) {
                if (m_waiting.isEmpty())
                    QTimer::singleShot(0, this, [this] {
                        count += int(m_waiting.size());
                        m_waiting.clear();
                    });
                m_waiting.append(static_cast<QWidget*>(watched));
            }
            return false;
        }

    private:
        QList<QPointer<QWidget>> m_waiting;
    } alone;
    qApp->installEventFilter(&alone);
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == clips; }, 10000));
    QTest::qWait(50);
    qApp->removeEventFilter(&alone);
    EXPECT_EQ(alone.count, 0);

    // The last tile, scrolled into view, and the gap beside it, clicked where the window is.
    VideoStudio& studio = video->studio();
    studio.setSelecting(true);
    VideoClipTile* last = video->tiles().last();
    ASSERT_NE(last->parentWidget(), video->gallery());  // made in a slice
    video->galleryScroll()->ensureWidgetVisible(last);
    QTest::qWait(50);
    QWindow* window = w.app->window().windowHandle();
    const QPoint centre = last->mapTo(&w.app->window(), last->rect().center());
    QTest::mouseClick(window, Qt::LeftButton, {}, centre);
    EXPECT_EQ(studio.pickNumber(last->path()), 1);
    const QPoint gap = last->mapTo(&w.app->window(), QPoint(-4, last->height() / 2));
    ASSERT_EQ(qobject_cast<VideoClipTile*>(w.app->window().childAt(gap)), nullptr);
    QTest::mouseClick(window, Qt::LeftButton, {}, gap);
    EXPECT_EQ(studio.selectedPaths(), QStringList{last->path()});
}

// A job that ends reloads the clips while a tile far down the gallery has the keyboard (it was
// clicked): hiding that tile moves the focus on and scrolls the gallery, and the gallery is
// rebuilt whole, with the window still there.
TEST(VideoWindow, AReloadWhileATileDownTheGalleryHasTheFocusRebuildsTheGallery) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    QApplication::setActiveWindow(&w.app->window());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    constexpr int clips = 30;
    const QDateTime now = QDateTime::currentDateTime();
    for (int i = 0; i < clips; ++i) {
        QFile f(writeFile("Focused", QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')),
                          "clip"));
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.setFileTime(now.addSecs(-10 - i), QFileDevice::FileModificationTime);
    }
    ProjectActions::choose(w.context(), "Focused");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == clips; }, 10000));
    VideoStudio& studio = video->studio();
    studio.setSelecting(true);
    VideoClipTile* low = video->tiles().at(clips - 2);
    video->galleryScroll()->ensureWidgetVisible(low);
    QTest::qWait(50);
    ASSERT_GT(video->galleryScroll()->verticalScrollBar()->value(), 0);
    QTest::mouseClick(low, Qt::LeftButton, {}, low->rect().center());
    ASSERT_EQ(QApplication::focusWidget(), low);

    // The job's clip lands in the project, and the list is read again.
    writeFile("Focused", "combined.mp4", "clip");
    const QPointer<VideoClipTile> before(low);
    studio.reload();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return !before && video->tiles().size() == clips + 1; }, 10000));
    for (VideoClipTile* tile : video->tiles()) EXPECT_TRUE(tile->parentWidget());
}

// A list can come in the round of events in which the panel column has slid a step that the window
// has not laid out yet. The tiles the list's event makes are the first rows of the gallery as it
// is laid out by the end of that event, not of the width it had a moment before.
TEST(VideoWindow, AListComingAsThePanelColumnSlidesMakesTheFirstRowsOfTheGalleryLaidOut) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    w.state().workspace().setLeftPanel(LeftPanel::config);
    w.state().workspace().setShowLeftPanel(false);
    ProjectActions::choose(w.context(), "Slide");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    LeftPanelHost* column = w.view().findChild<LeftModule*>()->panelHost();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !column->isAnimating(); }, 5000));
    QTest::qWait(50);
    ASSERT_TRUE(video->tiles().isEmpty());
    for (int i = 0; i < 30; ++i)
        writeFile("Slide", QStringLiteral("clip_%1.mp4").arg(i, 2, 10, QLatin1Char('0')), "clip");

    // The column opens and its slide's next step lands, narrowing the gallery.
    w.state().workspace().setShowLeftPanel(true);
    ASSERT_TRUE(column->isAnimating());
    QVariantAnimation* slide = nullptr;
    for (auto* animation : column->findChildren<QVariantAnimation*>())
        if (animation->endValue() == QVariant(LeftPanelHost::columnWidth)) slide = animation;
    ASSERT_NE(slide, nullptr);
    slide->setCurrentTime(slide->duration() - 1);
    // The window lays that step out pass by pass, from the column up: the list comes while the
    // content view's own pass is still to come.
    for (QWidget* owner = column->parentWidget(); owner && owner != &w.view();
         owner = owner->parentWidget())
        QCoreApplication::sendPostedEvents(owner, QEvent::LayoutRequest);

    VideoStudio& studio = video->studio();
    qsizetype made = -1, columns = 0;
    QObject::connect(&studio, &VideoStudio::videosChanged, video, [&] {
        const QList<VideoClipTile*> tiles = video->tiles();
        made = tiles.size();
        columns = 0;
        for (VideoClipTile* tile : tiles)
            if (tile->geometry().top() == tiles.first()->geometry().top()) ++columns;
    });
    studio.reload();
    ASSERT_GT(made, 0);
    EXPECT_EQ(made, VideoView::rowsPerPiece * columns);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == 30; }, 10000));
}

// A tile in view shows its clip's first frame through its still view, which paints every pixel it
// covers: the window need not paint the tile's ground under it. The window's own picture of each
// tile, its border, face and picture, is the same as when the ground is painted under the still.
// The studio opened on a project of three short clips in a 1080 × 720 window, every tile showing
// its still, the studio's and its panel's fades over.
void openStills(WindowFixture& w, QList<VideoClipTile*>& tiles) {
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    const QString folder = QDir(AppPaths::projectsRoot()).filePath("Stills");
    QDir().mkpath(folder);
    const QStringList sources = {"testsrc2", "smptebars", "mandelbrot"};
    for (int i = 0; i < sources.size(); ++i)
        ASSERT_EQ(
            QProcess::execute(
                "ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                           sources[i] + "=size=416x224:rate=16", "-frames:v", "4", "-pix_fmt",
                           "yuv420p", QDir(folder).filePath(QStringLiteral("clip_%1.mp4").arg(i))}),
            0);
    ProjectActions::choose(w.context(), "Stills");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == sources.size(); }, 5000));
    tiles = video->tiles();
    WorkspaceArea* area = w.view().workspaceArea();
    LeftPanelHost* panels = w.view().findChild<LeftPanelHost*>();
    ASSERT_TRUE(QTest::qWaitFor(
        [&] { return !area->isFading() && (!panels || !panels->isAnimating()); }, 5000));
    // The window as it stands once still: the layout passes the slide's last step posted done,
    // so the tiles have their final size, and each still shows a poster decoded for that size,
    // not one asked for at a size the tiles only passed through (a larger one is on its way).
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    for (VideoClipTile* tile : tiles) {
        PlayerView* still = tile->player();
        ASSERT_NE(still, nullptr);
        const QImage whole = PlayerView::readPoster(still->path(), 0);
        ASSERT_FALSE(whole.isNull());
        const int pixels =
            int(std::max(still->width(), still->height()) * still->devicePixelRatioF());
        const int wanted =
            std::min(PlayerView::posterSideFor(pixels), std::max(whole.width(), whole.height()));
        ASSERT_TRUE(QTest::qWaitFor(
            [&] {
                const QImage poster = still->poster();
                return !poster.isNull() && std::max(poster.width(), poster.height()) >= wanted;
            },
            10000));
    }
}

// The window's picture of each tile, painted afresh.
QList<QImage> tilePictures(WindowFixture& w, const QList<VideoClipTile*>& tiles) {
    w.app->window().repaint();
    QCoreApplication::processEvents();
    QList<QImage> shots;
    for (VideoClipTile* tile : tiles)
        shots.append(
            screenpicture::of(tile).toImage().convertToFormat(QImage::Format_ARGB32_Premultiplied));
    return shots;
}

TEST(VideoWindow, ATilesPictureIsTheSameWithoutItsGroundUnderTheStill) {
    WindowFixture w;
    QList<VideoClipTile*> tiles;
    openStills(w, tiles);
    if (HasFatalFailure()) return;
    // The window's picture of every tile once it has painted, with and without the ground.
    const auto pictures = [&] { return tilePictures(w, tiles); };
    const QList<QImage> shown = pictures();
    for (VideoClipTile* tile : tiles) {
        QWidget* screen = tile->player()->screen();
        EXPECT_TRUE(screen->testAttribute(Qt::WA_OpaquePaintEvent));
        screen->setAttribute(Qt::WA_OpaquePaintEvent, false);
    }
    const QList<QImage> withGround = pictures();
    ASSERT_EQ(shown.size(), withGround.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        ASSERT_FALSE(shown[i].isNull());
        EXPECT_EQ(shown[i], withGround[i]) << "tile " << i;
        // The picture is the clip's, not a black box.
        qint64 light = 0;
        for (int y = 0; y < shown[i].height(); ++y)
            for (int x = 0; x < shown[i].width(); ++x) {
                const QRgb px = shown[i].pixel(x, y);
                light += qRed(px) + qGreen(px) + qBlue(px);
            }
        EXPECT_GT(light / (shown[i].width() * shown[i].height()), 90) << "tile " << i;
    }
}

// A listed clip that is gone by the time Delete is chosen deletes nothing and says so.
TEST(VideoWindow, DeletingAClipGoneFromItsFolderDeletesNothing) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    const QString listed = writeFile("Before", "clip.mp4", "clip of Before");
    const QString other = writeFile("After", "clip.mp4", "clip of After");
    ProjectActions::choose(w.context(), "Before");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->tiles().size(), 1);
    ASSERT_EQ(video->tiles().first()->path(), listed);
    ASSERT_TRUE(QFile::remove(listed));
    deleteThroughTheMenu(video, video->tiles().first());
    EXPECT_TRUE(QFile::exists(other));
    const QString trash =
        QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
            .filePath("Trash/files/clip.mp4");
    EXPECT_FALSE(QFile::exists(trash));
    EXPECT_EQ(video->bar()->statusLabel()->text(),
              "\"clip.mp4\" is no longer in its project folder — nothing was deleted.");
    EXPECT_TRUE(video->bar()->statusLabel()->isVisible());
}

// A clip the Trash refuses (a volume with no Trash, a folder the user may not change) stays in
// the grid, and the bar says it was not moved, rather than the confirmed Delete passing unseen.
TEST(VideoWindow, AClipTheTrashRefusesStaysAndTheBarSaysSo) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    const QString listed = writeFile("Before", "clip.mp4", "clip of Before");
    ProjectActions::choose(w.context(), "Before");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    ASSERT_EQ(video->tiles().size(), 1);
    QStringList asked;
    video->studio().setTrash([&asked](const QString& path) {
        asked.append(path);
        return false;
    });
    deleteThroughTheMenu(video, video->tiles().first());
    EXPECT_EQ(asked, QStringList{listed});
    EXPECT_TRUE(QFile::exists(listed));
    ASSERT_EQ(video->tiles().size(), 1);
    EXPECT_EQ(video->bar()->statusLabel()->text(),
              "Couldn't move \"clip.mp4\" to the Trash — it is still in the project.");
    EXPECT_TRUE(video->bar()->statusLabel()->isVisible());
}

// The Length stepper offers 9 to 121 frames in steps of 4; a typed count is put on that grid
// when it is taken (Return), and the arrows go on from there.
TEST(VideoWindow, LengthTakesTypedCountsOnItsGrid) {
    WindowFixture w;
    w.app->window().resize(1920, 1080);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    QSpinBox* length = video->bar()->lengthStepper();
    ASSERT_TRUE(length->isVisible());
    EXPECT_EQ(length->minimum(), 9);
    EXPECT_EQ(length->maximum(), 121);
    EXPECT_EQ(length->singleStep(), 4);
    struct Case {
        QString typed;
        int stored;
        int afterUp;
    };
    // 50 is where the stepper starts (49): taking it changes nothing.
    const QList<Case> cases = {{"50", 49, 53},    {"51", 53, 57},    {"12", 13, 17},
                               {"120", 121, 121}, {"103", 105, 109}, {"9", 9, 13}};
    for (const Case& c : cases) {
        length->setFocus();
        length->selectAll();
        QTest::keyClicks(length, c.typed);
        QTest::keyClick(length, Qt::Key_Return);
        EXPECT_EQ(video->studio().frames(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(length->value(), c.stored) << c.typed.toStdString();
        EXPECT_EQ(video->bar()->lengthText()->text(),
                  QString::asprintf("%.1fs", c.stored * 0.0625));
        QTest::keyClick(length, Qt::Key_Up);
        EXPECT_EQ(QSettings().value("vid_frames").toInt(), c.afterUp) << c.typed.toStdString();
    }
}

// The bar's symbols: the arrow to the last frame, the key before the fal-key hint, the smoothing
// button's download symbol while the tool is missing (sparkles once it is there), and a length
// readout whose digits keep their width.
TEST(VideoWindow, BarShowsItsSymbols) {
    WindowFixture w;
    w.app->window().resize(1920, 1080);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt", "wan_v2.2_5b_ti2v_q8p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoGenerationBar* bar = video->bar();
    VideoStudio& studio = video->studio();

    // Smoothing: "AI ↓" with the download symbol while the tool is missing.
    studio.setSmooth(true);
    ASSERT_FALSE(studio.rifeReady());
    AudioLinkButton* install = bar->smoothingButton();
    ASSERT_TRUE(install->isVisible());
    EXPECT_EQ(install->text(), "AI ↓");
    EXPECT_FALSE(bar->smoothingOnButton()->isVisible());
    AudioLinkButton reference("arrow.down.circle", "AI ↓");
    reference.setFont(install->font());
    reference.setColor(DT::textDim);
    reference.resize(install->size());
    const auto painted = [](QWidget* button) {
        QImage image(button->size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        button->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
        return image;
    };
    EXPECT_EQ(painted(install), painted(&reference));

    // The length readout: every digit in a cell of one width.
    studio.setFrames(17);
    const QSize shortLength = bar->lengthText()->sizeHint();
    studio.setFrames(49);
    EXPECT_EQ(bar->lengthText()->sizeHint(), shortLength);  // "1.1s" and "3.1s"

    // Cloud without a fal key: the key symbol before the hint; with a start image, the arrow
    // symbol before the last-frame slot.
    studio.setProvider("cloud");
    ASSERT_TRUE(bar->falKeyLabel()->isVisible());
    SymbolView* key = bar->falKeyBox()->findChild<SymbolView*>();
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->symbol(), "key.fill");
    EXPECT_TRUE(key->isVisible());
    EXPECT_LT(key->mapTo(bar, QPoint(0, 0)).x(), bar->falKeyLabel()->mapTo(bar, QPoint(0, 0)).x());
    QImage still(32, 32, QImage::Format_RGB32);
    still.fill(Qt::darkCyan);
    const QString start = writeFile("Genel", "still.png", {});
    ASSERT_TRUE(still.save(start));
    studio.applyStartImage(start);
    ASSERT_TRUE(bar->tailSlot()->isVisible());
    ASSERT_NE(bar->tailArrow(), nullptr);
    EXPECT_TRUE(bar->tailArrow()->isVisible());
    EXPECT_EQ(bar->tailArrow()->symbol(), "arrow.right");
    for (QLabel* label : bar->tailSlot()->findChildren<QLabel*>()) EXPECT_NE(label->text(), "→");
}

// The settings panel and the studio agree on the model: a video model arriving while the studio
// shows (downloaded from its no-model state) becomes the model; while another workspace shows,
// nothing is chosen behind the user's back until the studio is opened.
TEST(VideoWindow, ModelArrivingWhileAnotherWorkspaceShowsChoosesNothing) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    w.state().workspace().setAppMode(AppMode::photo);
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    EXPECT_FALSE(QSettings().contains("vid_model"));
    w.state().workspace().setAppMode(AppMode::video);
    EXPECT_EQ(video->studio().modelCkpt(), "wan_v2.1_1.3b_480p_q8p.ckpt");
}

// A start image is read off the window's thread: a file that blocks its reader (a pipe with no
// writer) leaves the window answering, and its slot shows the thumbnail's place with the remove
// button until the read ends.
TEST(VideoWindow, AStartImageThatBlocksItsReaderLeavesTheWindowFree) {
    WindowFixture w;
    w.app->window().resize(1920, 1080);
    w.app->window().show();
    installModels(w, {"wan_v2.1_1.3b_480p_q8p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    video->studio().setProvider("cloud");
    const QString pipe = QDir(AppPaths::projectsRoot()).filePath("Genel/pipe.png");
    QDir().mkpath(QFileInfo(pipe).path());
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    // Should the read block the window's thread, this lets it go after a while and tells.
    std::atomic<bool> done{false}, released{false};
    std::thread writer([&] {
        for (int i = 0; i < 100 && !done; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        // Opening the writing end releases a reader waiting in open(); without one it fails.
        const int fd = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        if (fd >= 0) {
            released = true;
            ::close(fd);
        }
    });
    video->studio().applyStartImage(pipe);
    QTest::qWait(100);
    const bool blocked = released;
    done = true;
    writer.join();
    EXPECT_FALSE(blocked) << "the start image was read on the window's thread";
    // Once the read has ended with nothing, the pick button is back.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return video->bar()->startImageButton()->isVisible(); }, 5000));
    QFile::remove(pipe);
}

// A start image moved away outside the studio while the bar shows it: Generate says which file
// went and starts nothing, and the slot gives up the picture of a file no longer there for the
// pick button.
TEST(VideoWindow, AStartImageMovedAwayIsSaidAtGenerateAndLeavesTheSlot) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    installModels(w, {"wan_v2.2_5b_ti2v_q8p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoGenerationBar* bar = video->bar();
    QTemporaryDir dir;
    pickStillFrom(bar, dir);
    QTest::mouseClick(bar->startImageButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !bar->startImageButton()->isVisible(); }, 5000));
    const QString still = QDir(dir.path()).filePath("still.png");
    ASSERT_EQ(video->studio().startImagePath(), still);

    ASSERT_TRUE(QFile::rename(still, still + ".moved"));
    auto* prompt = bar->findChild<QLineEdit*>("videoPrompt");
    ASSERT_NE(prompt, nullptr);
    prompt->setFocus();
    QTest::keyClicks(prompt, "slow zoom");
    QTest::keyClick(prompt, Qt::Key_Return);
    EXPECT_FALSE(video->studio().busy());
    EXPECT_EQ(video->studio().status(),
              "The start image \"still.png\" is no longer there (moved or deleted?) — choose it "
              "again.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return bar->startImageButton()->isVisible(); }, 5000));
}

// A gallery's tiles and their still views paint every pixel themselves, so the application's
// style sheet doesn't polish them as they are made and shown (for a long gallery a good part of
// making its tiles); their pictures are the same as when the style sheet has polished every one.
TEST(VideoWindow, TilesTakeNoStyleSheetPolishAndLookTheSameAsPolishedOnes) {
    WindowFixture w;
    QList<VideoClipTile*> tiles;
    openStills(w, tiles);
    if (HasFatalFailure()) return;
    const auto widgetsOf = [](VideoClipTile* tile) {
        QList<QWidget*> widgets{tile};
        widgets += tile->findChildren<QWidget*>();
        return widgets;
    };
    for (VideoClipTile* tile : tiles) {
        EXPECT_EQ(widgetsOf(tile).size(), 4);  // the tile, its face, its still and its screen
        for (QWidget* widget : widgetsOf(tile))
            EXPECT_FALSE(widget->testAttribute(Qt::WA_StyleSheet))
                << widget->metaObject()->className() << " polished by the style sheet";
    }
    const QList<QImage> shown = tilePictures(w, tiles);
    for (VideoClipTile* tile : tiles)
        for (QWidget* widget : widgetsOf(tile)) {
            widget->style()->polish(widget);
            ASSERT_TRUE(widget->testAttribute(Qt::WA_StyleSheet));
        }
    const QList<QImage> polished = tilePictures(w, tiles);
    ASSERT_EQ(shown.size(), polished.size());
    for (qsizetype i = 0; i < shown.size(); ++i) {
        ASSERT_FALSE(shown[i].isNull());
        EXPECT_EQ(shown[i], polished[i]) << "tile " << i;
    }
    // The player sheet's view, with its controls, is styled as before.
    tiles.first()->click();
    VideoView* video = w.view().findChild<VideoView*>();
    ASSERT_TRUE(QTest::qWaitFor([&] { return video->sheetPlayer(); }, 5000));
    PlayerView* sheet = video->sheetPlayer();
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheet->isVisible(); }, 5000));
    EXPECT_TRUE(sheet->testAttribute(Qt::WA_StyleSheet));
}

// Chooses the workspace `mode` in the rail's workspace menu, as a user does.
void chooseWorkspace(WindowFixture& w, AppMode mode) {
    RailColumn* rail = w.view().findChild<RailColumn*>();
    ASSERT_NE(rail, nullptr);
    WorkspaceButton* button = rail->workspaceButton();
    ASSERT_TRUE(button->isVisible());
    QTest::mouseClick(button, Qt::LeftButton, {}, button->rect().center());
    ASSERT_NE(button->menu(), nullptr);
    ModeMenuRow* row = button->menu()->row(mode);
    ASSERT_NE(row, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([row] { return row->isVisible(); }, 2000));
    QTest::mouseClick(row, Qt::LeftButton, {}, row->rect().center());
    ASSERT_EQ(w.state().workspace().appMode(), mode);
    ASSERT_TRUE(test::waitForStudio(w.view()));
}

// A local render goes on in the engine while the user looks at another workspace. Back in the
// studio the bar still shows its progress and Cancel, and Cancel stops it; a render that ended
// meanwhile has its clip listed and its result said.
TEST(VideoWindow, ARenderGoingOnWhileAwayStillShowsItsProgressAndCancel) {
    WindowFixture w(false, test::StandinEngine::Options{.workMs = 3000});
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {"ltx_2_19b_distilled_q6p.ckpt"});
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();
    const auto generate = [&] {
        QTest::mouseClick(bar->promptField(), Qt::LeftButton);
        QTest::keyClicks(bar->promptField(), "ocean waves");
        ASSERT_TRUE(bar->generateButton()->isEnabled());
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        ASSERT_TRUE(studio.busy());
    };

    generate();
    const std::optional<QString> running = studio.status();
    ASSERT_TRUE(running);
    chooseWorkspace(w, AppMode::photo);
    chooseWorkspace(w, AppMode::video);
    ASSERT_TRUE(video->isVisible());
    EXPECT_TRUE(studio.busy());
    EXPECT_TRUE(bar->spinner()->isVisible());
    ASSERT_TRUE(bar->stopButton()->isVisible());
    EXPECT_FALSE(bar->generateButton()->isVisible());
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->text(), *running);
    QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
    EXPECT_FALSE(studio.busy());
    EXPECT_EQ(studio.status(), "Cancelled.");
    EXPECT_TRUE(bar->generateButton()->isVisible());

    // Away until the render has ended: back, its clip is there and so is what became of it.
    generate();
    chooseWorkspace(w, AppMode::photo);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    chooseWorkspace(w, AppMode::video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.listing(); }, 5000));
    EXPECT_EQ(studio.status(), "✓ Clip ready");
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(video->tiles().size(), 1);
    EXPECT_TRUE(bar->generateButton()->isVisible());
    EXPECT_FALSE(bar->stopButton()->isVisible());
}

// A motion clip is made in its image's project. Ready after the user has chosen another
// project, the toast names the project whose Video page lists it (a private one the lock hides
// by then, without its name); ready in the project shown, it points at the Video page alone.
TEST(VideoWindow, AMotionClipReadyAfterAProjectSwitchSaysWhereItIs) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    ProjectActions::choose(w.context(), "Shoot");
    QImage picture(320, 240, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(writeFile("Shoot", "still.png", {})));
    StudioModel& model = w.context().model();
    const std::optional<StoredGeneration> still =
        test::run(model.registerDerived("still.png", 320, 240, "test"));
    ASSERT_TRUE(still);
    ASSERT_EQ(still->project, "Shoot");
    QDir().mkpath(QDir(AppPaths::projectsRoot()).filePath("Other"));

    struct Case {
        const char* name;
        QString chosenMeanwhile;
        bool lockedPrivate;
        QString toast;
    };
    const QList<Case> cases = {
        {"the same project", "Shoot", false, "✓ Motion clip ready — see the Video page"},
        {"another project", "Other", false, "✓ Motion clip ready — see the Video page of “Shoot”"},
        {"another project, the clip's private and locked", "Other", true,
         "✓ Motion clip ready — on the Video page of its private project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectActions::choose(w.context(), "Shoot");
        w.toasts->shown.clear();
        WindowActions::call(w.context().actions.kenBurns, *still, QStringLiteral("zoom_in"));
        // Chosen before the engine can answer: the request has only just left.
        ProjectActions::choose(w.context(), c.chosenMeanwhile);
        if (c.lockedPrivate) {
            w.state().privacy().setPrivateProjects({"Shoot"});
            w.state().privacy().setUnlocked(false);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return w.toasts->shown.size() >= 2; }, 60000));
        EXPECT_EQ(w.toasts->shown.at(1).toStdString(), c.toast.toStdString());
        w.state().privacy().setPrivateProjects({});
    }
    // The clips are in the image's project, none in the other.
    const QDir shoot(QDir(AppPaths::projectsRoot()).filePath("Shoot"));
    EXPECT_EQ(shoot.entryList({"*.mp4"}, QDir::Files).size(), 3);
    const QDir other(QDir(AppPaths::projectsRoot()).filePath("Other"));
    EXPECT_TRUE(other.entryList({"*.mp4"}, QDir::Files).isEmpty());
}

// A render goes to the project selected when Generate was pressed. Ready after the user has
// chosen another project in the Projects panel, the line names the project whose Video page
// lists the clip (a private one the lock hides by then, without its name); ready in the project
// shown, it says the clip is ready alone.
TEST(VideoWindow, AClipReadyAfterAProjectSwitchSaysWhereItIs) {
    WindowFixture w(false, test::StandinEngine::Options{.workMs = 1000});
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {"ltx_2_19b_distilled_q6p.ckpt"});
    const test::TwoProjects projects(w, "Shoot");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();

    struct Case {
        const char* name;
        QString chosenMeanwhile;
        bool lockedPrivate;
        QString line;
    };
    const QList<Case> cases = {
        {"the same project", "Shoot", false, "✓ Clip ready"},
        {"another project", "Other", false, "✓ Clip ready — see the Video page of “Shoot”"},
        {"another project, the clip's private and locked", "Other", true,
         "✓ Clip ready — on the Video page of its private project"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProjectActions::choose(w.context(), "Shoot");
        QTest::mouseClick(bar->promptField(), Qt::LeftButton);
        bar->promptField()->selectAll();
        QTest::keyClicks(bar->promptField(), "ocean waves");
        ASSERT_TRUE(bar->generateButton()->isEnabled());
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        ASSERT_TRUE(studio.busy());
        if (c.chosenMeanwhile != "Shoot") {
            ASSERT_TRUE(w.clickProjectRow(c.chosenMeanwhile));
        }
        ASSERT_EQ(w.context().model().selectedProject(), c.chosenMeanwhile);
        if (c.lockedPrivate) {
            w.state().privacy().setPrivateProjects({"Shoot"});
            w.state().privacy().setUnlocked(false);
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
        EXPECT_EQ(studio.status().value_or("").toStdString(), c.line.toStdString());
        EXPECT_TRUE(bar->statusLabel()->isVisible());
        EXPECT_EQ(bar->statusLabel()->text().toStdString(), c.line.toStdString());
        w.state().privacy().setPrivateProjects({});
    }
    // Every clip is in the project the render started in, none in the other.
    const QDir shoot(QDir(AppPaths::projectsRoot()).filePath("Shoot"));
    EXPECT_EQ(shoot.entryList({"*.mp4"}, QDir::Files).size(), 3);
    const QDir other(QDir(AppPaths::projectsRoot()).filePath("Other"));
    EXPECT_TRUE(other.entryList({"*.mp4"}, QDir::Files).isEmpty());
}


// A reframe, held while it looks for the clip's subject until the test lets it go on.
struct HeldReframe {
    QSemaphore go;
    explicit HeldReframe(VideoView* video) {
        auto* tools = video->findChild<VideoClipTools*>();
        EXPECT_NE(tools, nullptr);
        if (!tools) return;
        tools->setSubjectFinder([this](const QString&) {
            go.acquire();
            return QPointF(0.5, 0.5);
        });
    }
};

// A clip tool's job goes on in the engine while the user looks at another workspace. Back in
// the studio the bar still shows its progress and its Cancel, and then its result, with
// the new clip listed; a job that ended meanwhile has its result said and its clip listed on
// return. Ended after another project was chosen, the line names the project that holds the
// clip.
TEST(VideoWindow, AClipToolsJobGoingOnWhileAwayStillShowsItsProgressAndResult) {
    WindowFixture w;
    w.app->window().resize(1080, 720);
    w.app->window().show();
    w.context().engine().setOnline(true);
    installModels(w, {"ltx_2_19b_distilled_q6p.ckpt"});
    const test::TwoProjects projects(w, "Shoot");
    VideoView* video = openVideo(w);
    ASSERT_NE(video, nullptr);
    VideoStudio& studio = video->studio();
    VideoGenerationBar* bar = video->bar();
    QTest::mouseClick(bar->promptField(), Qt::LeftButton);
    QTest::keyClicks(bar->promptField(), "ocean waves");
    QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    ASSERT_EQ(video->tiles().size(), 1);
    HeldReframe held(video);
    const QString running = "Reframing to 9:16 (keeping the subject)…";

    // Back while the job runs: its progress, then its end.
    chooseInClipMenu(video->tiles().first(), "Reframe for social…", "Story / Reels / TikTok 9:16");
    ASSERT_TRUE(studio.busy());
    chooseWorkspace(w, AppMode::photo);
    chooseWorkspace(w, AppMode::video);
    ASSERT_TRUE(video->isVisible());
    EXPECT_TRUE(studio.busy());
    EXPECT_TRUE(bar->spinner()->isVisible());
    EXPECT_FALSE(bar->generateButton()->isVisible());
    EXPECT_TRUE(bar->stopButton()->isVisible());
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(bar->statusLabel()->text().toStdString(), running.toStdString());
    held.go.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    EXPECT_EQ(bar->statusLabel()->text().toStdString(), "✓ Reframed to 9:16");
    EXPECT_TRUE(QTest::qWaitFor([&] { return video->tiles().size() == 2; }, 5000));
    EXPECT_TRUE(bar->generateButton()->isVisible());

    // Away until the job has ended: back, its clip is there and so is its result.
    chooseInClipMenu(video->tiles().first(), "Reframe for social…", "Square 1:1");
    ASSERT_TRUE(studio.busy());
    chooseWorkspace(w, AppMode::photo);
    held.go.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    chooseWorkspace(w, AppMode::video);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.listing(); }, 5000));
    EXPECT_EQ(bar->statusLabel()->text().toStdString(), "✓ Reframed to 1:1");
    EXPECT_TRUE(bar->statusLabel()->isVisible());
    EXPECT_EQ(video->tiles().size(), 3);

    // Another project chosen while the job runs: the clip goes to the clip's project, and the
    // line says where it is.
    chooseInClipMenu(video->tiles().first(), "Reframe for social…", "Story / Reels / TikTok 9:16");
    ASSERT_TRUE(studio.busy());
    ASSERT_TRUE(w.clickProjectRow("Other"));
    ASSERT_EQ(w.context().model().selectedProject(), "Other");
    held.go.release();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !studio.busy(); }, 60000));
    EXPECT_EQ(bar->statusLabel()->text().toStdString(),
              "✓ Reframed to 9:16 — see the Video page of “Shoot”");
    EXPECT_TRUE(video->tiles().isEmpty());
    const QDir shoot(QDir(AppPaths::projectsRoot()).filePath("Shoot"));
    EXPECT_EQ(shoot.entryList({"*.mp4"}, QDir::Files).size(), 4);
    const QDir other(QDir(AppPaths::projectsRoot()).filePath("Other"));
    EXPECT_TRUE(other.entryList({"*.mp4"}, QDir::Files).isEmpty());
}

// "To Video" pressed in the photo studio while a render runs: the bar keeps the render's line,
// its progress and its Cancel. A still a model here can animate is taken into the start slot for
// the next Generate; one nothing here can animate is said in a toast and stays handed over.
TEST(VideoWindow, ToVideoWhileARenderRunsKeepsTheRendersLineAndSaysWhatBecameOfTheStill) {
    struct Case {
        const char* name;
        QStringList models;
        bool taken;
    };
    const QList<Case> cases = {
        {"a model animates it",
         {"ltx_2_19b_distilled_q6p.ckpt", "wan_v2.2_5b_ti2v_q8p.ckpt"},
         true},
        {"no model animates it", {"ltx_2_19b_distilled_q6p.ckpt"}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WindowFixture w(false, test::StandinEngine::Options{.workMs = 60000});
        w.app->window().resize(1560, 940);
        w.app->window().show();
        w.context().engine().setOnline(true);
        installModels(w, c.models);
        ProjectActions::choose(w.context(), "Shoot");
        QImage picture(320, 240, QImage::Format_RGB32);
        picture.fill(Qt::darkCyan);
        ASSERT_TRUE(picture.save(writeFile("Shoot", "still.png", {})));
        StudioModel& model = w.context().model();
        const std::optional<StoredGeneration> still =
            test::run(model.registerDerived("still.png", 320, 240, "test"));
        ASSERT_TRUE(still);
        const QString stillPath = *model.imageURL(*still);

        VideoView* video = openVideo(w);
        ASSERT_NE(video, nullptr);
        VideoStudio& studio = video->studio();
        VideoGenerationBar* bar = video->bar();
        studio.setModelCkpt("ltx_2_19b_distilled_q6p.ckpt");
        QTest::mouseClick(bar->promptField(), Qt::LeftButton);
        QTest::keyClicks(bar->promptField(), "ocean waves");
        QTest::mouseClick(bar->generateButton(), Qt::LeftButton);
        ASSERT_TRUE(studio.busy());
        const QString running = studio.status().value_or("");

        chooseWorkspace(w, AppMode::photo);
        w.state().canvas().setFeaturedID(still->id);
        QCoreApplication::processEvents();
        auto* area = qobject_cast<CanvasArea*>(w.view().workspaceArea()->canvasArea());
        ASSERT_NE(area, nullptr);
        QuickActionButton* toVideo = area->quickActions()->button(QuickAction::toVideo);
        ASSERT_NE(toVideo, nullptr);
        ASSERT_TRUE(toVideo->isVisible());
        w.toasts->shown.clear();
        QTest::mouseClick(toVideo, Qt::LeftButton, {}, toVideo->rect().center());
        ASSERT_TRUE(test::waitForStudio(w.view()));
        ASSERT_TRUE(video->isVisible());

        ASSERT_TRUE(studio.busy());
        EXPECT_EQ(bar->statusLabel()->text().toStdString(), running.toStdString());
        EXPECT_TRUE(bar->statusLabel()->isVisible());
        EXPECT_TRUE(bar->spinner()->isVisible());
        EXPECT_TRUE(bar->stopButton()->isVisible());
        if (c.taken) {
            EXPECT_EQ(studio.startImagePath(), stillPath);
            EXPECT_TRUE(w.toasts->shown.isEmpty());
            EXPECT_FALSE(QSettings().contains("vid_pending_start"));
        } else {
            EXPECT_FALSE(studio.startImagePath());
            EXPECT_EQ(w.toasts->shown.join(" | ").toStdString(),
                      "No image-to-video model installed — get a TI2V/I2V model in Models, or "
                      "switch to a cloud provider.");
            EXPECT_EQ(QSettings().value("vid_pending_start").toString(), stillPath);
        }
        // Cancel still stops the render; the still stays for the next Generate.
        QTest::mouseClick(bar->stopButton(), Qt::LeftButton);
        EXPECT_FALSE(studio.busy());
        EXPECT_EQ(studio.status(), "Cancelled.");
        EXPECT_EQ(studio.startImagePath().has_value(), c.taken);
        QSettings().remove("vid_pending_start");
    }
}

}  // namespace
}  // namespace kelmora
