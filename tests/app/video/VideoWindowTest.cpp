// The video studio in the real window on the stand-in engine: the no-model state and its way to
// the Models panel, a clip generated locally that lands as a tile showing its picture, plays in
// the sheet and is deleted to the trash, select mode's pick numbers with real clicks, a new
// visit starting afresh, the generation bar keeping its controls whole at the smallest and a
// large window, and the settings panel of the video workspace writing what the studio reads.

#include <QDir>
#include <QLabel>
#include <QMenu>
#include <QSettings>
#include <cmath>
#include <QFile>
#include <QLineEdit>
#include <QMessageBox>
#include <QScreen>
#include <QScrollArea>
#include <QStandardPaths>
#include <QTest>
#include <gtest/gtest.h>

#include "Coro.h"
#include "LayoutChecks.h"
#include "app/audio/AudioWidgets.h"
#include "app/design/DT.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/generate/TintSlider.h"
#include "app/generate/SettingsPanel.h"
#include "app/video/PlayerView.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoGenerationBar.h"
#include "app/video/VideoSettingsPanel.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "app/window/LeftModule.h"
#include "app/window/LeftPanelHost.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

VideoView* openVideo(WindowFixture& w) {
    w.state().workspace().setShowHome(false);
    w.state().workspace().setAppMode(AppMode::video);
    return w.view().findChild<VideoView*>();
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
    ASSERT_NE(tile->player(), nullptr);  // in view, so it holds a player
    // Before any playback the tile shows the clip's picture, not a black box.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !tile->player()->poster().isNull(); }, 10000));
    const QImage shot = tile->grab().toImage();
    const QColor corner = shot.pixelColor(shot.width() / 4, shot.height() * 3 / 4);
    EXPECT_GT(corner.red() + corner.green() + corner.blue(), 60) << corner.name().toStdString();

    // A click plays the clip in the sheet; Escape closes it.
    QTest::mouseClick(tile, Qt::LeftButton);
    ASSERT_NE(video->playerSheet(), nullptr);
    ASSERT_NE(video->sheetPlayer(), nullptr);
    EXPECT_TRUE(video->sheetPlayer()->autoplay());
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
    EXPECT_EQ(panel->framesValue()->text(), "13");  // never written: the panel's own default
    EXPECT_EQ(video->studio().frames(), 49);        // and the studio's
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

}  // namespace
}  // namespace kelmora
