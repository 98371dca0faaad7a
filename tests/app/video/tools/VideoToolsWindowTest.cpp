// The clip tools in the real window, driven with the mouse on clips the stand-in engine renders:
// Select, two picks and the export menu combine them into a new clip and end select mode; the
// clip menu's reframe reaches the engine through a right click on a tile and leaves a clip of
// the new size; the Timeline button opens the editor with the whole library. Every new clip is
// read back with ffprobe.

#include <gtest/gtest.h>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QPushButton>
#include <QSet>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QWindow>

#include "Coro.h"
#include "MediaFixtures.h"
#include "VideoStudioOpen.h"
#include "app/video/VideoClipTile.h"
#include "app/video/VideoStudio.h"
#include "app/video/VideoView.h"
#include "engine/core/EngineClient.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

// The action of `menu` titled `title`, or none.
QAction* item(QMenu* menu, const QString& title) {
    for (QAction* a : menu->actions())
        if (a->text() == title) return a;
    return nullptr;
}

// Clicks the item of an open menu and waits for the menu to close.
void clickItem(QMenu* menu, const QString& title) {
    QAction* action = item(menu, title);
    ASSERT_NE(action, nullptr) << title.toStdString();
    QTest::mouseMove(menu, menu->actionGeometry(action).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(action).center());
}

class VideoToolsWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.app->window().resize(1080, 720);
        w.app->window().show();
        video = test::openVideoStudioWithAModel(w);
        EngineClient& engine = w.context().engine();
        ASSERT_NE(video, nullptr);
        ASSERT_TRUE(video->isVisible());
        // Two clips the engine renders into the current project (a wave, then a harbour).
        for (const QString prompt : {"waves", "harbour"}) {
            const QJsonObject body{{"model", "ltx_2_19b_distilled_q6p.ckpt"},
                                   {"project", studio().project()},
                                   {"prompt", prompt},
                                   {"width", 320},
                                   {"height", 192},
                                   {"frames", 16},
                                   {"guidance", 5.0},
                                   {"smooth", false}};
            const QByteArray reply = test::run(engine.postLong("/api/generate/video", body));
            names.append(QJsonDocument::fromJson(reply).object()["file"].toString());
        }
        QTest::mouseClick(header<QToolButton>("videoRefreshButton"), Qt::LeftButton);
        ASSERT_EQ(video->tiles().size(), 2);
    }

    VideoStudio& studio() { return video->studio(); }
    template <typename Button>
    Button* header(const char* name) {
        return video->findChild<Button*>(QString::fromLatin1(name));
    }
    VideoClipTile* tile(const QString& name) {
        for (VideoClipTile* t : video->tiles())
            if (QFileInfo(t->path()).fileName() == name) return t;
        return nullptr;
    }
    QSet<QString> clipNames() const {
        QSet<QString> out;
        for (const QString& path : video->studio().videos()) out.insert(QFileInfo(path).fileName());
        return out;
    }
    // Waits for the running tool and returns the one clip it added, probed.
    std::optional<test::ProbedClip> finish(const QSet<QString>& before, QString* added = nullptr) {
        EXPECT_TRUE(QTest::qWaitFor([this] { return !studio().busy(); }, 120000));
        const QSet<QString> fresh = clipNames() - before;
        EXPECT_EQ(fresh.size(), 1) << studio().status().value_or("").toStdString();
        if (fresh.size() != 1) return std::nullopt;
        if (added) *added = *fresh.begin();
        EXPECT_NE(tile(*fresh.begin()), nullptr);  // the reload made it a tile
        return test::probeClip(QDir(*studio().projectFolder()).filePath(*fresh.begin()));
    }

    WindowFixture w;
    VideoView* video = nullptr;
    QStringList names;
};

TEST_F(VideoToolsWindowTest, SelectTwoClipsAndCombineThemFromTheHeader) {
    auto* select = header<QPushButton>("videoSelectButton");
    auto* exportMenu = header<QToolButton>("videoExportMenu");
    ASSERT_TRUE(select && exportMenu);
    EXPECT_EQ(select->text(), "Select");
    EXPECT_FALSE(exportMenu->isVisible());

    QTest::mouseClick(select, Qt::LeftButton);
    EXPECT_TRUE(studio().selecting());
    EXPECT_EQ(select->text(), "Done");
    EXPECT_FALSE(exportMenu->isVisible());  // nothing picked yet

    // The harbour first, then the waves: the export sends them in that order.
    QTest::mouseClick(tile(names[1]), Qt::LeftButton);
    QTest::mouseClick(tile(names[0]), Qt::LeftButton);
    EXPECT_EQ(studio().selected(), (QStringList{names[1], names[0]}));
    EXPECT_FALSE(studio().playing());
    ASSERT_TRUE(exportMenu->isVisible());
    EXPECT_EQ(exportMenu->text(), "Export 2");

    // The export button opens its menu; its "Export 2 → 1:1" is chosen with the mouse.
    QStringList offered;
    QTimer::singleShot(0, exportMenu, [&] {
        QMenu* menu = exportMenu->menu();
        if (!QTest::qWaitFor([menu] { return menu->isVisible(); }, 3000)) return;
        for (QAction* a : menu->actions()) offered.append(a->text());
        clickItem(menu, "Export 2 → 1:1");
    });
    const QSet<QString> before = clipNames();
    QTest::mouseClick(exportMenu, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !exportMenu->menu()->isVisible(); }, 3000));
    EXPECT_EQ(offered, (QStringList{"Export 2 → 16:9", "Export 2 → 9:16", "Export 2 → 1:1",
                                    "Export 2 → 4:5"}));
    QString combined;
    const auto probed = finish(before, &combined);
    EXPECT_EQ(studio().status(), "✓ Exported");
    ASSERT_TRUE(probed);
    EXPECT_TRUE(combined.startsWith("combined")) << combined.toStdString();
    EXPECT_EQ(probed->size, QSize(192, 192));
    EXPECT_NEAR(probed->duration, 2.0, 0.3);  // both one-second clips, one after the other

    // Select mode is over and nothing stays picked; the header says so.
    EXPECT_FALSE(studio().selecting());
    EXPECT_TRUE(studio().selected().isEmpty());
    EXPECT_EQ(select->text(), "Select");
    EXPECT_FALSE(exportMenu->isVisible());
    EXPECT_EQ(video->tiles().size(), 3);
}

TEST_F(VideoToolsWindowTest, ClipMenuReframesAClipThroughTheEngine) {
    VideoClipTile* clip = tile(names[0]);
    ASSERT_NE(clip, nullptr);
    // A right click on the tile asks the window for the clip menu.
    QWidget* window = clip->window();
    const QPoint at = clip->mapTo(window, clip->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {}, at);
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        3000));
    EXPECT_EQ(menu->objectName(), "videoClipMenu");

    // "Reframe for social…" opens its sizes; "Story / Reels / TikTok 9:16" starts the job.
    QAction* reframe = item(menu, "Reframe for social…");
    ASSERT_TRUE(reframe && reframe->menu());
    QMenu* sizes = reframe->menu();
    QTest::mouseMove(menu, menu->actionGeometry(reframe).center());
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(reframe).center());
    ASSERT_TRUE(QTest::qWaitFor([sizes] { return sizes->isVisible(); }, 3000));
    const QSet<QString> before = clipNames();
    clickItem(sizes, "Story / Reels / TikTok 9:16");
    ASSERT_TRUE(QTest::qWaitFor([&] { return !QApplication::activePopupWidget(); }, 3000));
    EXPECT_TRUE(studio().busy());
    EXPECT_EQ(studio().status(), "Reframing to 9:16 (keeping the subject)…");

    const auto probed = finish(before);
    EXPECT_EQ(studio().status(), "✓ Reframed to 9:16");
    ASSERT_TRUE(probed);
    EXPECT_EQ(probed->size.height(), 192);
    EXPECT_NEAR(probed->size.width(), 192.0 * 9 / 16, 2.0);
    EXPECT_NEAR(probed->duration, 1.0, 0.2);
}

TEST_F(VideoToolsWindowTest, TimelineButtonOpensTheEditorWithTheWholeLibrary) {
    auto* timeline = header<QPushButton>("videoTimelineButton");
    ASSERT_NE(timeline, nullptr);
    ASSERT_TRUE(timeline->isVisible());
    QTest::mouseClick(timeline, Qt::LeftButton);
    const OverlayState& overlays = w.state().overlays();
    EXPECT_TRUE(overlays.showTimeline());
    EXPECT_EQ(overlays.timelineAvailable(), studio().videos());
    EXPECT_TRUE(overlays.timelineInitial().isEmpty());
}

}  // namespace
}  // namespace kelmora
