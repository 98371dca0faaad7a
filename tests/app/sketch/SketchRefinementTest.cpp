// Sketch refinement against the stand-in engine: the settings a render runs with, its job card
// and result, what stops it (offline engine, missing control model, a running refinement or
// another run), and that every setting and the sketch file are dealt with on every way out.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>

#include "app/generate/BusyGate.h"
#include "app/sketch/SketchRefinement.h"
#include "app/sketch/SketchRules.h"
#include "tests/app/generate/RunFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QString kCanny = SketchRules::sketchControlModel;
const QString kKlein = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

struct RefineTest : ::testing::Test {
    std::unique_ptr<RunFixture> f = std::make_unique<RunFixture>();
    std::unique_ptr<SketchRefinement> refinement = std::make_unique<SketchRefinement>(f->context);
    QTemporaryDir files;
    // The settings the studio model held while it generated.
    std::optional<SketchRefinement::Saved> during;

    RefineTest() {
        QObject::connect(&f->model(), &StudioModel::isGeneratingChanged, &f->model(), [this] {
            if (f->model().isGenerating()) during = SketchRefinement::Saved::of(f->model());
        });
    }

    // The user's own settings before a refinement.
    SketchRefinement::Saved userSettings() {
        f->model().setSelectedModelID(kKlein);
        f->model().setInitImagePath(std::nullopt);
        f->model().setStrength(0.4);
        f->model().setPrompt("my own prompt");
        f->model().setWidth(1024);
        f->model().setHeight(576);
        f->model().setSteps(0);
        f->model().setGuidance(0);
        return SketchRefinement::Saved::of(f->model());
    }
    void connectWithCanny() {
        f->connect();
        f->download(kCanny);
    }
    QString sketchFile() {
        QImage image(64, 64, QImage::Format_RGB32);
        image.fill(SketchRules::padBG());
        const QString path = files.filePath(QString("sketch-%1.png").arg(++m_files));
        image.save(path);
        return path;
    }

private:
    int m_files = 0;
};

}  // namespace

TEST_F(RefineTest, RendersWithTheControlModelAndPutsEverySettingBack) {
    connectWithCanny();
    const SketchRefinement::Saved before = userSettings();
    const QString sketch = sketchFile();

    run(refinement->refineSketchTask(sketch, "a castle on a hill", 0.72, false));

    ASSERT_TRUE(during);
    EXPECT_EQ(during->selectedModelID, kCanny);
    EXPECT_EQ(during->initImagePath, sketch);
    EXPECT_EQ(during->prompt, "a castle on a hill");
    EXPECT_EQ(during->width, 768);
    EXPECT_EQ(during->height, 768);
    EXPECT_EQ(during->steps, 18);
    EXPECT_NEAR(during->guidance, 3.4, 1e-9);
    EXPECT_EQ(during->strength, 0.4);  // not changed: the user's own

    // One job card under the control model, done; the image went to the editor.
    ASSERT_EQ(f->generation().genQueue().size(), 1);
    const GenJob job = f->generation().genQueue().first();
    EXPECT_EQ(job.label, "Sketch: a castle on a hill");
    EXPECT_EQ(job.model, kCanny);
    EXPECT_EQ(job.status, GenJob::Status::done) << job.error.value_or("").toStdString();
    ASSERT_EQ(f->model().history().size(), 1);
    const StoredGeneration made = f->model().history().first();
    EXPECT_EQ(made.modelID, kCanny);
    EXPECT_EQ(made.width, 768);
    EXPECT_EQ(made.steps, 18);
    EXPECT_EQ(f->state.overlays().sketchResultURL(), f->model().imageURL(made));
    EXPECT_TRUE(f->toasts.shown.isEmpty()) << f->toasts.shown.join(" | ").toStdString();

    EXPECT_EQ(SketchRefinement::Saved::of(f->model()), before);
    EXPECT_FALSE(f->state.overlays().sketchBusy());
    EXPECT_FALSE(BusyGate::forWindow(f->context).busy());
    EXPECT_FALSE(QFile::exists(sketch));  // the engine has read it; it is not kept
}

TEST_F(RefineTest, FastTakesTenStepsAndCreativityGivesTheGuidance) {
    connectWithCanny();
    userSettings();
    run(refinement->refineSketchTask(sketchFile(), "a", 0.9, true));
    ASSERT_TRUE(during);
    EXPECT_EQ(during->steps, 10);
    EXPECT_NEAR(during->guidance, 2.5, 1e-9);
    EXPECT_EQ(f->model().history().first().steps, 10);
}

TEST_F(RefineTest, AFailedRenderSaysSoAndRestoresEverything) {
    connectWithCanny();
    const SketchRefinement::Saved before = userSettings();
    f->state.overlays().setSketchResultURL("/earlier/result.png");
    // The engine turns prompts this long away.
    const QString tooLong(10'001, QChar('a'));

    run(refinement->refineSketchTask(sketchFile(), tooLong, 0.5, false));

    ASSERT_TRUE(during);  // it did run, with the control model
    EXPECT_EQ(during->selectedModelID, kCanny);
    ASSERT_EQ(f->toasts.shown.size(), 1);
    EXPECT_TRUE(f->toasts.shown[0].startsWith(SketchRefinement::failedPrefix))
        << f->toasts.shown[0].toStdString();
    ASSERT_EQ(f->generation().genQueue().size(), 1);
    const GenJob job = f->generation().genQueue().first();
    EXPECT_EQ(job.status, GenJob::Status::failed);
    EXPECT_EQ(SketchRefinement::failedPrefix + job.error.value_or(""), f->toasts.shown[0]);

    EXPECT_EQ(SketchRefinement::Saved::of(f->model()), before);
    EXPECT_EQ(f->state.overlays().sketchResultURL(), "/earlier/result.png");
    EXPECT_FALSE(f->state.overlays().sketchBusy());
    EXPECT_FALSE(BusyGate::forWindow(f->context).busy());
}

TEST_F(RefineTest, AMissingOrUndownloadedControlModelIsNamed) {
    f->connect();
    // The engine lists the model, but it is not downloaded yet.
    const auto& rows = f->client().dtModels();
    ASSERT_TRUE(std::any_of(rows.begin(), rows.end(),
                            [](const DTModel& m) { return m.ckpt == kCanny && !m.downloaded; }));
    const SketchRefinement::Saved before = userSettings();
    const QString sketch = sketchFile();
    run(refinement->refineSketchTask(sketch, "a", 0.72, false));
    EXPECT_EQ(f->toasts.shown, QStringList{SketchRefinement::missingModelText});

    // Another model downloaded is no help either.
    f->download(QStringLiteral("sd_v1.5_f16.ckpt"));
    run(refinement->refineSketchTask(sketchFile(), "a", 0.72, false));
    EXPECT_EQ(f->toasts.shown.size(), 2);
    EXPECT_EQ(f->toasts.shown.last(), SketchRefinement::missingModelText);

    EXPECT_TRUE(f->generation().genQueue().isEmpty());
    EXPECT_FALSE(during);
    EXPECT_EQ(SketchRefinement::Saved::of(f->model()), before);
    EXPECT_FALSE(f->state.overlays().sketchBusy());
    EXPECT_FALSE(QFile::exists(sketch));
}

TEST_F(RefineTest, OfflineItStartsTheEngineAndQueuesNothing) {
    // Never connected: the client has not seen the engine yet.
    ASSERT_FALSE(f->client().online());
    // No engine is installed here, so starting it asks for the installer.
    QSignalSpy start(&f->process, &EngineProcess::installerRequested);
    const QString sketch = sketchFile();
    run(refinement->refineSketchTask(sketch, "a", 0.72, false));
    EXPECT_EQ(start.count(), 1);
    // The install sheet alone says what to do: no toast speaks of starting an engine that
    // isn't there.
    EXPECT_EQ(f->toasts.shown, QStringList{});
    EXPECT_TRUE(f->generation().genQueue().isEmpty());
    EXPECT_FALSE(f->state.overlays().sketchBusy());
    EXPECT_FALSE(QFile::exists(sketch));
}

// With an engine installed but not running, Refine says it is starting the engine, and starts
// it rather than asking for the installer.
TEST_F(RefineTest, OfflineWithAnEngineInstalledItSaysItStartsIt) {
    QTemporaryDir scripts;
    const QString script = scripts.filePath("start-engine.sh");
    {
        QFile file(script);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("#!/bin/sh\nexit 0\n");
    }
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    QSettings().setValue(EngineProcess::engineScriptPathKey, script);
    // The script goes with this test: later tests in the process find no engine installed.
    const struct Forget {
        ~Forget() { QSettings().remove(EngineProcess::engineScriptPathKey); }
    } forget;
    ASSERT_FALSE(f->client().online());
    QSignalSpy installer(&f->process, &EngineProcess::installerRequested);
    run(refinement->refineSketchTask(sketchFile(), "a", 0.72, false));
    EXPECT_EQ(installer.count(), 0);
    ASSERT_FALSE(f->toasts.shown.isEmpty());
    EXPECT_EQ(f->toasts.shown.first(), SketchRefinement::offlineText);
    EXPECT_TRUE(f->generation().genQueue().isEmpty());
}

TEST_F(RefineTest, ASecondRefineWhileOneRunsIsIgnored) {
    connectWithCanny();
    userSettings();
    QCoro::Task<> first = refinement->refineSketchTask(sketchFile(), "first", 0.72, false);
    ASSERT_TRUE(f->state.overlays().sketchBusy());
    const QString second = sketchFile();
    refinement->refineSketch(second, "second", 0.72, false);
    EXPECT_EQ(f->generation().genQueue().size(), 1);
    EXPECT_TRUE(f->toasts.shown.isEmpty());
    EXPECT_FALSE(QFile::exists(second));
    run(std::move(first));
    ASSERT_EQ(f->generation().genQueue().size(), 1);
    EXPECT_EQ(f->generation().genQueue().first().label, "Sketch: first");
    EXPECT_EQ(f->model().history().size(), 1);
}

TEST_F(RefineTest, ARunOrAToolHoldingTheGateStopsIt) {
    connectWithCanny();
    const SketchRefinement::Saved before = userSettings();
    {
        f->generation().setGenerateArmed(true);
        run(refinement->refineSketchTask(sketchFile(), "a", 0.72, false));
        f->generation().setGenerateArmed(false);
    }
    {
        auto lease = BusyGate::forWindow(f->context).tryLease("Variations are being made.");
        ASSERT_TRUE(lease);
        run(refinement->refineSketchTask(sketchFile(), "a", 0.72, false));
    }
    EXPECT_EQ(f->toasts.shown,
              (QStringList{"A generation is running.", "Variations are being made."}));
    EXPECT_TRUE(f->generation().genQueue().isEmpty());
    EXPECT_EQ(SketchRefinement::Saved::of(f->model()), before);
    EXPECT_FALSE(f->state.overlays().sketchBusy());

    // While a refinement holds the gate, a generation does not start.
    QCoro::Task<> running = refinement->refineSketchTask(sketchFile(), "a", 0.72, false);
    EXPECT_TRUE(BusyGate::forWindow(f->context).busy());
    run(f->runner.runGenerateTask());
    EXPECT_EQ(f->generation().genQueue().size(), 1);
    run(std::move(running));
}

// What the user changes while the sketch renders stays theirs; the rest of what the refinement
// set comes back.
TEST_F(RefineTest, WhatTheUserChangesWhileItRendersStaysTheirs) {
    connectWithCanny();
    const SketchRefinement::Saved before = userSettings();
    QObject::connect(&f->model(), &StudioModel::isGeneratingChanged, &f->model(), [this] {
        if (!f->model().isGenerating()) return;
        f->model().setPrompt("typed meanwhile");
        f->model().setSteps(40);
    });

    run(refinement->refineSketchTask(sketchFile(), "a castle on a hill", 0.72, false));

    ASSERT_TRUE(during);
    SketchRefinement::Saved after = before;
    after.prompt = "typed meanwhile";
    after.steps = 40;
    EXPECT_EQ(SketchRefinement::Saved::of(f->model()), after);
    EXPECT_FALSE(f->state.overlays().sketchBusy());
}
