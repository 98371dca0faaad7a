// "Replace background…" on the stand-in engine: the scene generated at the image's size, the
// composite and the scene as the two newest images, the settings put back on every way out, the
// sheet closed or kept, and what stops a replacement before it starts.
#include <gtest/gtest.h>

#include "ImageToolsFixture.h"
#include "app/generate/BusyGate.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Each test gets a fresh fixture; `before` holds the user's settings ahead of a run and `during`
// holds the model's settings at the moment the scene generation starts, so the tests can compare
// both against `BackgroundReplacement::Saved::of` afterwards.
struct ReplaceTest : ::testing::Test {
    ImageToolsFixture t;
    // The settings the studio model held while it generated the scene.
    std::optional<BackgroundReplacement::Saved> during;
    BackgroundReplacement::Saved before;

    // Qt calls slots in the order they were connected, so this slot records `during` before any
    // slot a test connects later on the same signal. If generation never starts, `during` stays
    // empty, which is why the tests check it before reading it.
    ReplaceTest() {
        QObject::connect(&t.model(), &StudioModel::isGeneratingChanged, &t.model(), [this] {
            if (t.model().isGenerating()) during = BackgroundReplacement::Saved::of(t.model());
        });
    }
    // The user's own settings, and the sheet open on `item`.
    void userSettingsAndSheet(const StoredGeneration& item) {
        // These values all differ from what the replacement sets for its scene (a 96 by 128 size,
        // no input image), so a restore that keeps any of the scene's values shows up in the
        // comparison with `before`.
        t.model().setPrompt("my own prompt");
        t.model().setWidth(1024);
        t.model().setHeight(576);
        t.model().setInitImagePath(QStringLiteral("/pictures/start.png"));
        t.model().setStrength(0.4);
        // Taken before the tool's prompt and the sheet are set, so `before` covers only the studio
        // model's settings.
        before = BackgroundReplacement::Saved::of(t.model());
        t.f->state.tools().setReplaceBgPrompt("  a beach at dusk");
        t.f->state.overlays().setReplaceBgItem(item);
    }
    ToolsState& tools() { return t.f->state.tools(); }
    OverlayState& overlays() { return t.f->state.overlays(); }
};

}  // namespace

TEST_F(ReplaceTest, SuccessGivesTheCompositeThenTheSceneAndPutsTheSettingsBack) {
    t.connect();
    const StoredGeneration item = t.addImage(discPicture(96, 128), "portrait.png");
    userSettingsAndSheet(item);
    // The flag is ORed on each change of `isGenerating`, so one busy reading at any change keeps
    // it true.
    bool busyWhileGenerating = false;
    QObject::connect(&t.model(), &StudioModel::isGeneratingChanged, &t.model(),
                     [&] { busyWhileGenerating = busyWhileGenerating || tools().replaceBgBusy(); });

    run(t.replacement.replaceBackgroundTask(item, "  a beach at dusk"));

    // The scene: the prompt as typed, at the image's size, without an input image.
    ASSERT_TRUE(during);
    EXPECT_EQ(during->prompt, "  a beach at dusk");
    EXPECT_EQ(during->width, 96);
    EXPECT_EQ(during->height, 128);
    EXPECT_EQ(during->initImagePath, std::nullopt);
    EXPECT_TRUE(busyWhileGenerating);

    // History is newest first: the composite, then the scene, then the image added above, three
    // entries in all.
    const QList<StoredGeneration> history = t.model().history();
    ASSERT_EQ(history.size(), 3);
    EXPECT_TRUE(history[0].file.startsWith("bg_")) << history[0].file.toStdString();
    EXPECT_EQ(history[0].prompt, "Replaced background:   a beach at dusk");
    EXPECT_EQ(QSize(history[0].width, history[0].height), QSize(96, 128));
    EXPECT_EQ(history[1].prompt, "  a beach at dusk");
    EXPECT_EQ(history[1].modelID, kKlein);
    // The composite is read back from the item's project folder by its stored file name, and its
    // size must match the original's 96 by 128.
    const QImage composite(QDir(t.projectDir(item.project)).filePath(history[0].file));
    EXPECT_EQ(composite.size(), QSize(96, 128));

    EXPECT_EQ(BackgroundReplacement::Saved::of(t.model()), before);
    EXPECT_FALSE(tools().replaceBgBusy());
    EXPECT_FALSE(overlays().replaceBgItem());
    EXPECT_FALSE(BusyGate::forWindow(t.f->context).busy());
    EXPECT_EQ(t.toasts().last(), "✓ Background replaced — in your gallery");
    ASSERT_EQ(t.jobs().size(), 1);
    EXPECT_EQ(t.jobs()[0].label, "Background:   a beach at dusk");
    EXPECT_EQ(t.jobs()[0].status, GenJob::Status::done);
    EXPECT_EQ(t.jobs()[0].model, kKlein);
}

// A flat picture has no subject to cut out. Only the scene joins the original in history, and no
// file with the composite's prefix is written.
TEST_F(ReplaceTest, NoSubjectKeepsTheSceneAndClosesTheSheet) {
    t.connect();
    const StoredGeneration item = t.addImage(flatPicture(96, 80), "landscape.png");
    userSettingsAndSheet(item);

    run(t.replacement.replaceBackgroundTask(item, "a beach"));

    const QList<StoredGeneration> history = t.model().history();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].prompt, "a beach");
    EXPECT_EQ(t.toasts().last(), "Couldn't composite (no subject found?)");
    EXPECT_EQ(BackgroundReplacement::Saved::of(t.model()), before);
    EXPECT_FALSE(tools().replaceBgBusy());
    EXPECT_FALSE(overlays().replaceBgItem());
    for (const QString& file : t.filesOf(item.project)) EXPECT_FALSE(file.startsWith("bg_"));
}

// The recorded 8 by 8 size is one the engine refuses, so the scene fails. History keeps only the
// original, while the sheet and the tool's typed prompt stay for another try.
TEST_F(ReplaceTest, AFailedSceneKeepsTheSheetOpenAndPutsTheSettingsBack) {
    t.connect();
    // An entry recording a size the engine refuses to generate.
    const StoredGeneration item =
        t.addImage(discPicture(96, 80), "portrait.png", std::nullopt, QSize(8, 8));
    userSettingsAndSheet(item);

    run(t.replacement.replaceBackgroundTask(item, "a beach"));

    EXPECT_EQ(t.toasts().last(), "Scene generation failed");
    EXPECT_EQ(t.model().history().size(), 1);
    EXPECT_EQ(BackgroundReplacement::Saved::of(t.model()), before);
    EXPECT_FALSE(tools().replaceBgBusy());
    EXPECT_EQ(overlays().replaceBgItem(), item);
    EXPECT_EQ(tools().replaceBgPrompt(), "  a beach at dusk");
    ASSERT_EQ(t.jobs().size(), 1);
    EXPECT_EQ(t.jobs()[0].status, GenJob::Status::failed);
    EXPECT_EQ(t.jobs()[0].error, t.model().lastError());
    EXPECT_FALSE(BusyGate::forWindow(t.f->context).busy());
}

// Each case sets up its own refusal, either offline, a blank prompt, a gate held by another tool
// or a replacement flagged as running. The checks then show that no job, image or prompt change
// followed.
TEST_F(ReplaceTest, WhatStopsAReplacementBeforeItStarts) {
    struct Case {
        const char* name;
        bool online;
        QString prompt;
        // Any lease returned is kept in `lease` until the end of the loop pass, so the gate stays
        // taken while the replacement is attempted.
        std::function<std::optional<BusyGate::Lease>(ImageToolsFixture&)> busy;
        // The toast, or none for a silent refusal.
        std::function<std::optional<QString>(ImageToolsFixture&)> toast;
    };
    const auto open = [](ImageToolsFixture&) { return std::optional<BusyGate::Lease>(); };
    const QList<Case> cases = {
        // No engine is installed: the install sheet opens, and no toast sends the user past it.
        {"offline", false, "a beach", open,
         [](ImageToolsFixture&) { return std::optional<QString>(); }},
        {"spaces and tabs", true, " \t ", open,
         [](ImageToolsFixture&) {
             return std::optional<QString>("Describe the new background first.");
         }},
        {"another tool holds the gate", true, "a beach",
         [](ImageToolsFixture& t) {
             return BusyGate::forWindow(t.f->context).tryLease("Variations are being made.");
         },
         [](ImageToolsFixture&) { return std::optional<QString>("Variations are being made."); }},
        {"a replacement runs", true, "a beach",
         [](ImageToolsFixture& t) {
             // Only the flag is set, with no lease taken, and this refusal makes no toast.
             t.f->state.tools().setReplaceBgBusy(true);
             return std::optional<BusyGate::Lease>();
         },
         [](ImageToolsFixture&) { return std::optional<QString>(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new fixture per case keeps one case's gate, flag and history from reaching the next.
        ImageToolsFixture t;
        // Without `connect` the fixture has no engine, which is the offline case.
        if (c.online) t.connect();
        const StoredGeneration item = t.addImage(discPicture(96, 80), "portrait.png");
        t.f->state.overlays().setReplaceBgItem(item);
        const int images = int(t.model().history().size());
        const QString prompt = t.model().prompt();
        auto lease = c.busy(t);

        run(t.replacement.replaceBackgroundTask(item, c.prompt));

        const std::optional<QString> toast = c.toast(t);
        // The whole toast list is compared, so an extra toast fails the case just as a missing one
        // does.
        EXPECT_EQ(t.toasts(), toast ? QStringList{*toast} : QStringList{});
        EXPECT_TRUE(t.jobs().isEmpty());
        EXPECT_EQ(t.model().history().size(), images);
        EXPECT_EQ(t.model().prompt(), prompt);
        // The sheet stays open for another try.
        EXPECT_EQ(t.f->state.overlays().replaceBgItem(), item);
    }
}

// The user may go on working while the scene is made: what they change then stays theirs, and
// only what the replacement set itself comes back.
TEST_F(ReplaceTest, WhatTheUserChangesWhileTheSceneIsMadeStaysTheirs) {
    t.connect();
    const StoredGeneration item = t.addImage(discPicture(96, 128), "portrait.png");
    userSettingsAndSheet(item);
    // Connected after the constructor's slot, so `during` is recorded before these edits. The
    // edits then stand in for the user typing while the scene is made.
    QObject::connect(&t.model(), &StudioModel::isGeneratingChanged, &t.model(), [this] {
        if (!t.model().isGenerating()) return;
        t.model().setPrompt("typed meanwhile");
        t.model().setWidth(640);
    });

    run(t.replacement.replaceBackgroundTask(item, "  a beach at dusk"));

    ASSERT_TRUE(during);
    // Only the prompt and width the user changed stay as they left them. Every other field is
    // expected back at `before`.
    BackgroundReplacement::Saved after = before;
    after.prompt = "typed meanwhile";
    after.width = 640;
    EXPECT_EQ(BackgroundReplacement::Saved::of(t.model()), after);
    EXPECT_EQ(t.toasts().last(), "✓ Background replaced — in your gallery");
}
