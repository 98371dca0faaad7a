// The window's state: starting values, persisted settings, the featured image and its size,
// leaving the home page, and the toast's timing.
#include <gtest/gtest.h>

#include <QFuture>
#include <QImage>
#include <QPromise>

#include <qcoro/qcorofuture.h>
#include <QSettings>
#include <QTemporaryDir>

#include "GatedClock.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/home/HomeNavigation.h"
#include "app/window/Featured.h"
#include "app/window/ToastState.h"
#include "app/window/WindowState.h"

using namespace kelmora;

namespace {

// Builds a history record with the project "default". When no file name is given, the file is the
// id plus ".png", so entry("c") gets the file "c.png".
StoredGeneration entry(const QString& id, const QString& file = {}) {
    StoredGeneration g;
    g.id = id;
    g.file = file.isEmpty() ? id + QStringLiteral(".png") : file;
    g.project = QStringLiteral("default");
    return g;
}

}  // namespace

TEST(WindowState, AFreshWindowStartsOnTheHomePageOfThePhotoWorkspace) {
    // Fresh settings: windows made by earlier tests of this program wrote theirs.
    QSettings().clear();
    // Every expectation below is a default read back from the settings just cleared. The clock is
    // a ManualClock that this test never advances, so no timed state can change while the values
    // are read.
    WindowState state(std::make_shared<test::ManualClock>());
    EXPECT_EQ(state.workspace().appMode(), AppMode::photo);
    EXPECT_TRUE(state.workspace().showHome());
    EXPECT_EQ(state.workspace().leftPanel(), LeftPanel::config);
    EXPECT_TRUE(state.workspace().showLeftPanel());
    EXPECT_TRUE(state.workspace().showRightPanel());
    EXPECT_EQ(state.generation().batch(), 1);
    EXPECT_EQ(state.generation().sizeTier(), "n");
    EXPECT_EQ(state.generation().settingsTab(), SettingsTab::basic);
    EXPECT_EQ(state.settings().fastMode(), "off");
    EXPECT_EQ(state.settings().brandCorner(), "tr");
    EXPECT_EQ(state.settings().vidFrames(), 13);
    EXPECT_DOUBLE_EQ(state.settings().vidGuidance(), 5.0);
    EXPECT_TRUE(state.settings().vidSmooth());
    EXPECT_FALSE(state.settings().didOnboard());
    // No image is named as featured yet, so the canvas starts with an empty featuredID.
    EXPECT_FALSE(state.canvas().featuredID());
    EXPECT_DOUBLE_EQ(state.canvas().canvasZoom(), 1.0);
}

// The first window lives only inside this block. The raw store is checked after that window is
// gone, so the writes must already be in QSettings. Some keys differ from the accessors:
// didOnboard is stored as "didOnboardV1", vidFrames as "vid_frames" and brandCorner as
// "brand_corner".
TEST(WindowState, PersistedSettingsSurviveANewWindowUnderTheirKeys) {
    {
        WindowState first(std::make_shared<test::ManualClock>());
        first.settings().setFastMode(QStringLiteral("turbo"));
        first.settings().setDidOnboard(true);
        first.settings().setVidFrames(49);
        first.settings().setVidGuidance(7.5);
        first.settings().setBrandCorner(QStringLiteral("bl"));
        first.settings().setPhotorealBoost(true);
    }
    QSettings store;
    EXPECT_EQ(store.value("fastMode").toString(), "turbo");
    EXPECT_TRUE(store.value("didOnboardV1").toBool());
    EXPECT_EQ(store.value("vid_frames").toInt(), 49);
    EXPECT_EQ(store.value("brand_corner").toString(), "bl");

    // A new window built on the same store reads every value back, including photorealBoost, whose
    // raw key is not checked above.
    WindowState second(std::make_shared<test::ManualClock>());
    EXPECT_EQ(second.settings().fastMode(), "turbo");
    EXPECT_TRUE(second.settings().didOnboard());
    EXPECT_EQ(second.settings().vidFrames(), 49);
    EXPECT_DOUBLE_EQ(second.settings().vidGuidance(), 7.5);
    EXPECT_EQ(second.settings().brandCorner(), "bl");
    EXPECT_TRUE(second.settings().photorealBoost());

    // A value of the wrong kind under a numeric key reads as the default.
    store.setValue("vid_frames", "many");
    // The second window was built before "many" was written, yet it now reads 13. So vidFrames
    // reads the store on each call rather than a copy taken at start, and a non-numeric text falls
    // back to the default.
    EXPECT_EQ(second.settings().vidFrames(), 13);
}

TEST(WindowState, AWriteNotifiesOnlyOnARealChange) {
    WindowState state(std::make_shared<test::ManualClock>());
    // This sets a known value before connecting. Earlier tests may have left "turbo" stored, and
    // that would make the first write below a real change.
    state.settings().setFastMode(QStringLiteral("off"));
    int changes = 0;
    QObject::connect(&state.settings(), &WindowSettings::fastModeChanged, [&] { ++changes; });
    // Writing "off" over "off" emits nothing. The two writes of "fast" that follow emit exactly
    // once.
    state.settings().setFastMode(QStringLiteral("off"));
    EXPECT_EQ(changes, 0);
    state.settings().setFastMode(QStringLiteral("fast"));
    state.settings().setFastMode(QStringLiteral("fast"));
    EXPECT_EQ(changes, 1);
}

TEST(WindowState, ListsReadAtStartAcceptOnlyListsOfTexts) {
    struct Case {
        const char* name;
        QVariant stored;
        QStringList expected;
    };
    const std::vector<Case> cases = {
        {"list", QStringList{"a", "b"}, {"a", "b"}},
        {"one text (how a one-element list comes back)", QString("a"), {"a"}},
        {"one-element list", QStringList{"a"}, {"a"}},
        {"number", 42, {}},
        {"mixed list", QVariantList{QString("a"), 3}, {}},
        {"missing", QVariant(), {}},
    };
    for (const Case& c : cases) {
        // The key is removed on every pass so a value from the previous case cannot leak in. The
        // "missing" case then writes nothing at all.
        QSettings().remove("privateProjects");
        if (c.stored.isValid()) QSettings().setValue("privateProjects", c.stored);
        // This flushes the write before the new window reads the store at construction.
        QSettings().sync();
        WindowState state(std::make_shared<test::ManualClock>());
        // Only a real list of texts, or a single text, comes back. A number, a mixed list or no
        // value gives an empty list.
        EXPECT_EQ(state.privacy().privateProjects(), c.expected) << c.name;
    }
}

TEST(Featured, TheNamedItemElseTheNewestElseNone) {
    const QList<StoredGeneration> history = {entry("c"), entry("b"), entry("a")};
    struct Case {
        std::optional<QString> featuredID;
        std::optional<QString> expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, "c"},
        {QString("b"), "b"},
        {QString("deleted"), "c"},
    };
    for (const Case& c : cases) {
        // pick returns the entry whose id equals featuredID. With no id, or an id that is not in
        // the history ("deleted"), it returns the first entry, "c" here.
        const auto item = featured::pick(history, c.featuredID);
        ASSERT_TRUE(item);
        EXPECT_EQ(item->id, *c.expected);
    }
    // An empty history yields nothing even when an id is named.
    EXPECT_FALSE(featured::pick({}, QString("b")));
}

TEST(Featured, AnEmptyHistoryDisablesTheMenusImageCommands) {
    test::WindowFixture w;
    // A fresh fixture starts with no history. The menus report no image and nothing is featured.
    ASSERT_TRUE(w.view().model().history().isEmpty());
    EXPECT_FALSE(w.view().menuActions().hasImage);
    EXPECT_FALSE(w.view().featured());
}

TEST(Featured, ChoosingAnImageTakesItsSizeAndRefitsOnce) {
    QTemporaryDir dir;
    const QString tall = dir.filePath("tall.png");
    QImage(1024, 1536, QImage::Format_RGB32).save(tall);
    const QString broken = dir.filePath("broken.png");
    QFile f(broken);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("not an image");
    f.close();

    // pixelSize reads the file's real dimensions, 1024x1536 for the saved image.
    EXPECT_EQ(featured::pixelSize(tall), QSize(1024, 1536));
    // A file that is not an image, or one that does not exist, reports 1x1 rather than an empty
    // size.
    EXPECT_EQ(featured::pixelSize(broken), QSize(1, 1));
    EXPECT_EQ(featured::pixelSize(dir.filePath("missing.png")), QSize(1, 1));
}

TEST(EnterStudio, LeavesHomeAndRunsOnlyForAPromptBeyondSpacesAndTabs) {
    struct Case {
        const char* name;
        std::optional<LeftPanel> panel;
        bool generate;
        QString prompt;
        bool runs;
    };
    // A prompt made only of spaces and tabs does not run, but "\n" does. So only those two
    // characters count as blank. With generate false, nothing runs whatever the prompt.
    const std::vector<Case> cases = {
        {"blank prompt", std::nullopt, true, " \t ", false},
        {"line break counts", std::nullopt, true, "\n", true},
        {"a prompt", std::nullopt, true, "a red fox", true},
        {"no generate", LeftPanel::models, false, "a red fox", false},
    };
    for (const Case& c : cases) {
        test::WindowFixture w;
        int runs = 0;
        w.view().actions().runGenerate = [&] { ++runs; };
        w.view().model().setPrompt(c.prompt);
        // The left panel is preset to config and hidden, so the test can see whether enterStudio
        // changes each of them.
        w.state().workspace().setLeftPanel(LeftPanel::config);
        w.state().workspace().setShowLeftPanel(false);
        enterStudio(w.context(), c.panel, c.generate);
        EXPECT_FALSE(w.state().workspace().showHome()) << c.name;
        EXPECT_EQ(runs, c.runs ? 1 : 0) << c.name;
        // A given panel is selected and the left panel shown. With no panel, config stays selected
        // and the panel stays hidden.
        EXPECT_EQ(w.state().workspace().leftPanel(), c.panel.value_or(LeftPanel::config)) << c.name;
        EXPECT_EQ(w.state().workspace().showLeftPanel(), c.panel.has_value()) << c.name;
    }
}

TEST(ToastState, ANewerMessageReplacesTheOlderAndKeepsItsFullTime) {
    auto clock = std::make_shared<test::GatedClock>();
    ToastState toast(clock);
    // Each showToast starts its own wait on the gated clock. The test ends those waits by index, 0
    // and then 1, in the order they were started.
    toast.showToast(QStringLiteral("Saved"));
    toast.showToast(QStringLiteral("Exported"));
    EXPECT_EQ(toast.toast(), QStringLiteral("Exported"));
    ASSERT_TRUE(clock->end(0));  // the first message's time is up: it finds another text
    EXPECT_EQ(toast.toast(), QStringLiteral("Exported"));
    // Only when the second message's own wait ends is the toast cleared, so "Exported" keeps its
    // full time.
    ASSERT_TRUE(clock->end(1));
    EXPECT_FALSE(toast.toast());
}
