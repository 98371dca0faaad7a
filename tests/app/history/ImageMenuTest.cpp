// The image menu: its items, the tools it hands the image to, and what it does itself.
#include <gtest/gtest.h>

#include <QMenu>

#include "HistoryFixture.h"
#include "LoopbackServer.h"
#include "StandinEngine.h"
#include "app/history/ImageMenu.h"
#include "app/tools/SmartCrop.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Looks through the menu's top-level actions only and returns the first whose text matches
// exactly, or nullptr when none does.
QAction* item(QMenu& menu, const QString& title) {
    for (QAction* a : menu.actions())
        if (a->text() == title) return a;
    return nullptr;
}

// Separators have no text, so they are written as an em dash to keep their place in the compared
// list.
QStringList titles(QMenu* menu) {
    QStringList out;
    for (QAction* a : menu->actions()) out.append(a->isSeparator() ? "—" : a->text());
    return out;
}

}  // namespace

// Neither the fixture's tool callbacks nor the replaceBackground option are set here, unlike the
// next test. The items that depend on them are still listed but disabled, while the menu's own
// items stay enabled.
TEST(ImageMenu, ToolsWithoutTheirAreaAreListedButOff) {
    HistoryFixture f(closedPortBase());
    f.seed({f.image("a")});
    const StoredGeneration g = f.model().history().first();
    QMenu menu;
    ImageMenu::fill(menu, f.context, *f.history, g);
    for (const char* on :
         {"Load settings", "Use as init image", "Use same seed", "Show in file manager", "Delete"})
        EXPECT_TRUE(item(menu, on)->isEnabled()) << on;
    for (const char* off : {"Replace background…", "Generate 4 variations", "Export",
                            "Remove background", "Export for social…", "Make video (motion)…"})
        EXPECT_FALSE(item(menu, off)->isEnabled()) << off;
    // Remove background is a submenu with its two modes, and both are disabled as well.
    QMenu* removeBg = item(menu, "Remove background")->menu();
    ASSERT_NE(removeBg, nullptr);
    EXPECT_EQ(titles(removeBg), QStringList({"Fast (instant)", "AI (best edges)"}));
    for (QAction* a : removeBg->actions()) EXPECT_FALSE(a->isEnabled());
}

TEST(ImageMenu, HandsTheImageToEachTool) {
    HistoryFixture f(closedPortBase());
    f.seed({f.image("a")});
    const StoredGeneration g = f.model().history().first();
    QStringList calls;
    // note builds a callback that records its tag and the image's id. The tag is captured by value
    // because the returned lambda outlives the call to note; calls is captured by reference.
    auto note = [&](const QString& what) {
        return [&calls, what](const StoredGeneration& e) { calls.append(what + ":" + e.id); };
    };
    f.actions.removeBackground = note("fast");
    f.actions.removeBackgroundAI = note("ai");
    f.actions.exportImage = note("export");
    f.actions.generateVariations = [&](const StoredGeneration& e, int n) {
        calls.append(QStringLiteral("variations:%1:%2").arg(e.id).arg(n));
    };
    f.actions.exportSocial = [&](const StoredGeneration& e, int preset) {
        calls.append(QStringLiteral("social:%1:%2").arg(e.id).arg(preset));
    };
    f.actions.kenBurns = [&](const StoredGeneration& e, const QString& motion) {
        calls.append(QStringLiteral("motion:%1:%2").arg(e.id, motion));
    };
    QMenu menu;
    // The replaceBackground option is what enables the Replace background item here.
    ImageMenu::fill(menu, f.context, *f.history, g, {.replaceBackground = true});

    QMenu* removeBg = item(menu, "Remove background")->menu();
    removeBg->actions().at(0)->trigger();
    removeBg->actions().at(1)->trigger();
    item(menu, "Generate 4 variations")->trigger();
    item(menu, "Export")->trigger();
    QMenu* social = item(menu, "Export for social…")->menu();
    // The social submenu lists "All sizes", a separator, then one entry per SmartCrop preset. That
    // makes index 3 the second preset, whose preset index is 1.
    QStringList socialTitles = {"All sizes", "—"};
    for (const auto& preset : SmartCrop::presets()) socialTitles.append(preset.label);
    EXPECT_EQ(titles(social), socialTitles);
    EXPECT_EQ(socialTitles.mid(2),
              QStringList({"Square · 1080×1080", "Portrait 4:5 · 1080×1350",
                           "Story 9:16 · 1080×1920", "Wide 16:9 · 1920×1080"}));
    social->actions().at(0)->trigger();  // All sizes: every preset in turn
    social->actions().at(3)->trigger();  // the second preset alone
    QMenu* motion = item(menu, "Make video (motion)…")->menu();
    EXPECT_EQ(titles(motion), QStringList({"Zoom in", "Zoom out", "Pan right", "Pan left"}));
    // The motion entries are triggered in menu order, so their recorded motion names must follow
    // the same order.
    for (QAction* a : motion->actions()) a->trigger();

    const QString id = g.id;
    // "All sizes" calls exportSocial once for each of the four presets, 0 to 3, before the single
    // call for preset 1.
    EXPECT_EQ(calls,
              QStringList({"fast:" + id, "ai:" + id, "variations:" + id + ":4", "export:" + id,
                           "social:" + id + ":0", "social:" + id + ":1", "social:" + id + ":2",
                           "social:" + id + ":3", "social:" + id + ":1",
                           "motion:" + id + ":zoom_in", "motion:" + id + ":zoom_out",
                           "motion:" + id + ":pan_right", "motion:" + id + ":pan_left"}));

    // Replace background opens its prompt afresh for this image.
    f.state.tools().setReplaceBgPrompt(QStringLiteral("left over"));
    // Triggering clears the left-over prompt and records g as the image the replace-background
    // overlay works on.
    item(menu, "Replace background…")->trigger();
    EXPECT_EQ(f.state.tools().replaceBgPrompt(), QString());
    EXPECT_EQ(f.state.overlays().replaceBgItem(), g);
}

TEST(ImageMenu, ItsOwnItemsActOnTheImage) {
    StandinEngine engine;
    HistoryFixture f(QUrl(engine.baseUrl()));
    StoredGeneration older = f.image("an older one");
    older.seed = 42;
    f.seed({f.image("newest"), older});
    f.connect();
    QMenu menu;
    ImageMenu::fill(menu, f.context, *f.history, older);

    item(menu, "Use same seed")->trigger();
    EXPECT_EQ(f.model().seedText(), QStringLiteral("42"));
    item(menu, "Use as init image")->trigger();
    // The init image path is set to the model's URL for the older image.
    EXPECT_EQ(f.model().initImagePath(), f.model().imageURL(older));
    item(menu, "Load settings")->trigger();
    EXPECT_EQ(f.model().prompt(), QStringLiteral("an older one"));
    // Load settings also makes the image the featured one.
    EXPECT_EQ(f.canvas().featuredID(), older.id);

    // Delete asks nothing and removes the image at once.
    item(menu, "Delete")->trigger();
    // Deletion finishes asynchronously, so the test polls until the history holds a single image.
    ASSERT_TRUE(waitUntil([&] { return f.model().history().size() == 1; }));
    // Deleting the featured image clears the featured id rather than moving it to another image.
    EXPECT_EQ(f.canvas().featuredID(), std::nullopt);
}
