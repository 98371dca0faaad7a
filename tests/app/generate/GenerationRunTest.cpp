// The generation run against the stand-in engine: what stops a press, a batch and its job
// cards, the settings a run overrides and puts back, the case preview, private projects, and
// cancelling a local run.
#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTest>
#include <optional>

#include "RunFixture.h"
#include "app/generate/BusyGate.h"
#include "app/generate/GenerationRules.h"
#include "app/generate/RunOverrides.h"
#include "kit/InfluencerLogic.h"
#include "kit/ProviderRegistry.h"
#include "kit/SettingsWriter.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The realism suffix as it appears in a boosted prompt, led by ", ". The realism negative is
// either used alone or appended to the user's own negative prompt.
const QString kSuffix = QStringLiteral(", ") + QString(InfluencerLogic::realismSuffix);
const QString kNegative = InfluencerLogic::realismNegative;
const QString kSDXL = QStringLiteral("sdxl_base_1.0.safetensors");
// The turbo tier's file. During a run it appears in the LoRA list at weight 1.0 unless the user
// already selected it.
const QString kTurboLora = QStringLiteral("turbo_accelerator_lora.safetensors");

// The settings a run may override, as the studio model holds them at one moment.
struct Settings {
    int steps;
    double guidance;
    QList<LoRARef> loras;
    std::optional<int> sampler;
    QString prompt;
    QString negative;
    bool autoDetail;
    // The defaulted equality compares all seven fields, so any setting a run fails to restore
    // makes a comparison fail.
    bool operator==(const Settings&) const = default;
    // Reads the seven settings from the model in field order, giving one snapshot.
    static Settings of(const StudioModel& m) {
        return {m.steps(),  m.guidance(),       m.selectedLoras(), m.dtSampler(),
                m.prompt(), m.negativePrompt(), m.autoDetail()};
    }
    // Writes every field back through the model's setters, so a case can start from a known state.
    void applyTo(StudioModel& m) const {
        m.setSteps(steps);
        m.setGuidance(guidance);
        m.setSelectedLoras(loras);
        m.setDtSampler(sampler);
        m.setPrompt(prompt);
        m.setNegativePrompt(negative);
        m.setAutoDetail(autoDetail);
    }
};

// Scans every key in the default `QSettings` and keeps those starting with "casePreview."; an
// empty list means no case preview was stored.
QStringList casePreviewKeys() {
    QStringList out;
    for (const QString& k : QSettings().allKeys())
        if (k.startsWith("casePreview.")) out.append(k);
    return out;
}

struct RunTest : ::testing::Test {
    // Tests that loop over cases replace this fixture with a fresh one, so connections and state
    // from one case do not carry into the next.
    std::unique_ptr<RunFixture> f = std::make_unique<RunFixture>();

    // Connects to the engine, then selects the model with a small 64×48 size and the prompt "a
    // fox".
    void connectWithModel(const QString& id = QStringLiteral("flux_2_klein_4b_q6p.ckpt")) {
        f->connect();
        f->model().setSelectedModelID(id);
        f->model().setWidth(64);
        f->model().setHeight(48);
        f->model().setPrompt("a fox");
    }
    // The SDXL checkpoint offered as an engine model, with the turbo tier installed.
    void connectOnSDXLWithTurbo() {
        // The turbo tier must install without an error before connecting. A failed `ASSERT` here
        // only leaves this helper, not the calling test.
        ASSERT_EQ(run(f->client().ensureFast("turbo")), std::nullopt);
        f->connect();
        ModelInfo sdxl;
        sdxl.id = kSDXL;
        sdxl.displayName = "SDXL Base 1.0";
        sdxl.providerID = "local";
        sdxl.kind = ModelKind::local;
        // The SDXL checkpoint is added to the model's existing engine models so that it can be
        // selected.
        f->model().setEngineModels(f->model().engineModels() + QList<ModelInfo>{sdxl});
        f->model().setSelectedModelID(kSDXL);
        f->model().setWidth(64);
        f->model().setHeight(48);
        f->state.settings().setFastMode("turbo");
        // Checks that the tier really applies before any test relies on its overrides.
        ASSERT_TRUE(GenerationRules::activeFastTier(f->context));
    }
    QStringList jobLabels() const {
        QStringList out;
        // Prepending reverses the queue, which holds newest first, so the labels come out oldest
        // first.
        for (const GenJob& j : f->generation().genQueue()) out.prepend(j.label);
        return out;
    }
};

}  // namespace

TEST_F(RunTest, ABatchOfThreeMakesThreeJobsAndThreeImages) {
    connectWithModel();
    f->generation().setBatch(3);
    // A featured image is set so the test can check that the run clears it.
    f->state.canvas().setFeaturedID(QStringLiteral("older"));
    QSignalSpy armed(&f->generation(), &GenerationState::generateArmedChanged);
    // Each pass's request is on its way when its job is queued, and the first when the run is
    // armed: the views that follow them never hold a request back.
    QList<bool> sentWhenQueued;
    std::optional<bool> sentWhenArmed;
    // Records, each time a running job heads the queue, whether the model already reports
    // generating; a `false` would mean a job was shown before its request was sent.
    QObject::connect(&f->generation(), &GenerationState::genQueueChanged, &f->generation(), [&] {
        const QList<GenJob> queue = f->generation().genQueue();
        if (!queue.isEmpty() && queue[0].status == GenJob::Status::running)
            sentWhenQueued << f->model().isGenerating();
    });
    QObject::connect(&f->generation(), &GenerationState::generateArmedChanged, &f->generation(),
                     [&] {
                         // Only the first arming is recorded, so later changes cannot overwrite
                         // it.
                         if (f->generation().generateArmed() && !sentWhenArmed)
                             sentWhenArmed = f->model().isGenerating();
                     });

    run(f->runner.runGenerateTask());

    EXPECT_EQ(sentWhenQueued, QList<bool>({true, true, true}));
    EXPECT_EQ(sentWhenArmed, std::optional<bool>(true));
    // Two changes: armed when the run starts and disarmed when it ends.
    EXPECT_EQ(armed.count(), 2);
    EXPECT_FALSE(f->generation().generateArmed());
    EXPECT_EQ(f->model().history().size(), 3);
    ASSERT_EQ(f->generation().genQueue().size(), 3);
    for (const GenJob& j : f->generation().genQueue()) {
        EXPECT_EQ(j.status, GenJob::Status::done) << j.error.value_or("").toStdString();
        EXPECT_EQ(j.label, "a fox");
        EXPECT_EQ(j.model, "flux_2_klein_4b_q6p.ckpt");
    }
    EXPECT_TRUE(f->generation().lastElapsed().contains("flux_2_klein_4b_q6p.ckpt"));
    EXPECT_FALSE(f->state.canvas().featuredID());
    EXPECT_EQ(f->generation().recentPrompts(), QStringList{"a fox"});
    // Recent prompts reach `QSettings` off the main thread, so the test waits for the writer
    // before reading them.
    SettingsWriter::waitForDone();
    EXPECT_EQ(QSettings().value("recentPrompts").toStringList(), QStringList{"a fox"});
}

TEST_F(RunTest, ABatchBelowOneMakesOneImage) {
    connectWithModel();
    // A batch below one is treated as one.
    f->generation().setBatch(0);
    run(f->runner.runGenerateTask());
    EXPECT_EQ(f->generation().genQueue().size(), 1);
    EXPECT_EQ(f->model().history().size(), 1);
}

TEST_F(RunTest, AFailedSecondPassStopsTheBatchAndStillRestoresEverything) {
    connectOnSDXLWithTurbo();
    f->state.settings().setPhotorealBoost(true);
    f->state.settings().setActiveCaseID("pp-fast");
    // A LoRA, sampler 3 and steps 30 that differ from the turbo tier, so both overriding and
    // restoring show.
    const Settings before{30, 7.0, {LoRARef{"style.safetensors", 0.5}}, 3, "a fox", "", false};
    before.applyTo(f->model());
    f->generation().setBatch(3);
    // The engine goes away as the first image's job ends, before the second is asked for. (A
    // setting changed now would not do: every image is made from the settings of the click.)
    QObject::connect(&f->generation(), &GenerationState::genQueueChanged, &f->generation(), [this] {
        const QList<GenJob> queue = f->generation().genQueue();
        // Fires when the queue holds exactly the first job and it is done, stopping the engine
        // before the second pass is requested.
        if (queue.size() == 1 && queue[0].status == GenJob::Status::done) f->engine.stop();
    });

    run(f->runner.runGenerateTask());

    const QList<GenJob> queue = f->generation().genQueue();
    // The queue is newest first: the failed second pass is at index 0 and the finished first pass
    // at index 1. The third pass is never queued.
    ASSERT_EQ(queue.size(), 2);
    EXPECT_EQ(queue[1].status, GenJob::Status::done);
    EXPECT_EQ(queue[0].status, GenJob::Status::failed);
    ASSERT_TRUE(queue[0].error);
    // The job's error is the context's offline text, and the model's last error is the same text.
    EXPECT_EQ(queue[0].error, f->context.offlineText());
    EXPECT_EQ(queue[0].error, f->model().lastError());
    EXPECT_EQ(f->model().history().size(), 1);
    // Even after the failure, every overridden setting is back and no case preview was recorded.
    EXPECT_EQ(Settings::of(f->model()), before);
    EXPECT_TRUE(casePreviewKeys().isEmpty());
    EXPECT_FALSE(f->generation().generateArmed());
}

TEST_F(RunTest, TierAndBoostApplyForTheRunAndComeBackAfterIt) {
    struct Case {
        const char* name;
        Settings before;
        bool toggleBoostOffMidRun;
        QList<LoRARef> lorasDuringRun;
    };
    const LoRARef style{"style.safetensors", 0.5};
    const Case cases[] = {
        {"tier LoRA appended",
         {30, 7.0, {style}, 3, "a fox", "blurry", false},
         false,
         {style, LoRARef{kTurboLora, 1.0}}},
        {"tier LoRA already selected keeps its weight",
         {30, 7.0, {LoRARef{kTurboLora, 0.3}, style}, std::nullopt, "a fox", "", false},
         false,
         {LoRARef{kTurboLora, 0.3}, style}},
        {"boost turned off during the run",
         {25, 5.5, {}, 2, "a fox", "blurry", false},
         true,
         {LoRARef{kTurboLora, 1.0}}},
    };
    for (const Case& c : cases) {
        // A fresh fixture and connection for each case, so connections from earlier cases do not
        // fire.
        f = std::make_unique<RunFixture>();
        connectOnSDXLWithTurbo();
        f->state.settings().setPhotorealBoost(true);
        c.before.applyTo(f->model());
        f->generation().setBatch(2);
        QList<Settings> during;
        // One snapshot for each moment `isGenerating` turns true, which is once per pass, hence
        // two for a batch of two.
        QObject::connect(&f->model(), &StudioModel::isGeneratingChanged, &f->model(), [&] {
            if (!f->model().isGenerating()) return;
            during.append(Settings::of(f->model()));
            // Switching boost off mid-run must not change the second pass, because every image
            // uses the settings captured at the click.
            if (c.toggleBoostOffMidRun) f->state.settings().setPhotorealBoost(false);
        });

        run(f->runner.runGenerateTask());

        ASSERT_EQ(during.size(), 2) << c.name;
        // With a user negative the realism negative follows it after ", "; an empty one is
        // replaced by the realism negative alone.
        const QString negative =
            c.before.negative.isEmpty() ? kNegative : c.before.negative + ", " + kNegative;
        for (const Settings& s : during) {
            EXPECT_EQ(s.steps, 4) << c.name;  // the stand-in's turbo tier
            EXPECT_DOUBLE_EQ(s.guidance, 1.0) << c.name;
            EXPECT_EQ(s.loras, c.lorasDuringRun) << c.name;
            EXPECT_EQ(s.sampler, c.before.sampler) << c.name;  // the sampler is not touched
            EXPECT_EQ(s.prompt, "a fox" + kSuffix) << c.name;
            EXPECT_EQ(s.negative, negative) << c.name;
            EXPECT_TRUE(s.autoDetail) << c.name;
        }
        // After the run the model holds exactly the settings from before it.
        EXPECT_EQ(Settings::of(f->model()), c.before) << c.name;
        EXPECT_EQ(jobLabels(), (QStringList{"a fox" + kSuffix, "a fox" + kSuffix})) << c.name;
        // What the engine was asked for, as it recorded it.
        for (const StoredGeneration& g : f->model().history()) {
            EXPECT_EQ(g.steps, 4) << c.name;
            EXPECT_EQ(g.prompt, "a fox" + kSuffix) << c.name;
        }
        // The recent prompt is the one the user typed.
        EXPECT_EQ(f->generation().recentPrompts(), QStringList{"a fox"}) << c.name;
    }
}

TEST(RunOverrides, WhatEachSettingBecomesForTheRun) {
    // From the "tier" case: the fourth field becomes the steps (4), the fifth the guidance (1.5)
    // and the sixth the LoRA weight (0.9).
    const FastTier tier{true, 390, "turbo.safetensors", 4, 1.5, 0.9};
    struct Case {
        const char* name;
        Settings before;
        bool boost;
        std::optional<FastTier> tier;
        Settings during;
    };
    // The table shows that boost on an empty prompt changes nothing, not even auto-detail. Boost
    // on a prompt adds the suffix, sets the negative and turns auto-detail on. A tier sets steps
    // and guidance and appends its LoRA after the existing ones.
    const Case cases[] = {
        {"nothing applied",
         {30, 7, {}, 1, "a", "n", false},
         false,
         {},
         {30, 7, {}, 1, "a", "n", false}},
        {"boost on an empty prompt changes nothing",
         {30, 7, {}, 1, "", "n", false},
         true,
         {},
         {30, 7, {}, 1, "", "n", false}},
        {"boost with a negative prompt",
         {30, 7, {}, 1, "a", "n", false},
         true,
         {},
         {30, 7, {}, 1, "a" + kSuffix, "n, " + kNegative, true}},
        {"boost without a negative prompt",
         {30, 7, {}, 1, "a", "", true},
         true,
         {},
         {30, 7, {}, 1, "a" + kSuffix, kNegative, true}},
        {"tier",
         {30, 7, {LoRARef{"x", 1}}, 1, "a", "", false},
         false,
         tier,
         {4, 1.5, {LoRARef{"x", 1}, LoRARef{"turbo.safetensors", 0.9}}, 1, "a", "", false}},
    };
    for (const Case& c : cases) {
        // A bare model with no providers and a null key store; the overrides only touch its
        // settings.
        StudioModel model(GenerationService(std::make_shared<ProviderRegistry>(
                                                QList<std::shared_ptr<ImageProvider>>{}, nullptr),
                                            GenerationStore(QString())),
                          nullptr);
        c.before.applyTo(model);
        const RunOverrides o = RunOverrides::apply(model, c.boost, c.tier);
        EXPECT_EQ(Settings::of(model), c.during) << c.name;
        model.setSteps(99);  // the user edits during the run
        model.setPrompt("edited");
        o.restore(model);
        Settings after = c.before;
        // Restoring puts back only what was overridden. Steps return to 30 only when a tier
        // applied; otherwise the edit to 99 stays. The prompt returns only when boost applied, so
        // "edited" survives otherwise.
        if (!c.tier) after.steps = 99;  // only what was overridden comes back
        if (!o.boostApplied()) after.prompt = "edited";
        EXPECT_EQ(Settings::of(model), after) << c.name;
    }
}

TEST_F(RunTest, ASuccessfulRunWithAnActiveCaseRecordsItsPreview) {
    connectWithModel();
    // The first run has no active case, so no preview key may appear.
    run(f->runner.runGenerateTask());
    EXPECT_TRUE(casePreviewKeys().isEmpty());  // no active case

    f->state.settings().setActiveCaseID("pp-fast");
    // The preview is written off the window's thread: not yet when the run ends, but once the
    // settings writer has done its work.
    bool writtenAtTheEnd = true;
    // Checked at `runEnded`: the preview must not be written yet, because it is stored off the
    // main thread.
    QObject::connect(&f->runner, &GenerationRun::runEnded, &f->runner,
                     [&] { writtenAtTheEnd = QSettings().contains("casePreview.pp-fast"); });
    run(f->runner.runGenerateTask());
    EXPECT_FALSE(writtenAtTheEnd);
    SettingsWriter::waitForDone();
    ASSERT_EQ(f->model().history().size(), 2);
    // The history holds newest first, so the first entry is the second run's image; the preview
    // stores its image URL, and that file exists.
    const QString newest = *f->model().imageURL(f->model().history().first());
    EXPECT_EQ(casePreviewKeys(), QStringList{"casePreview.pp-fast"});
    EXPECT_EQ(QSettings().value("casePreview.pp-fast").toString(), newest);
    EXPECT_TRUE(QFileInfo::exists(newest));
}

TEST_F(RunTest, APrivateProjectLeavesNoTraceOnTheHomePage) {
    // In a private project the image is still made and the job finishes, but no case preview and
    // no recent prompt is kept, neither in memory nor in `QSettings`.
    connectWithModel();
    f->state.privacy().setPrivateProjects({"Gizli"});
    f->model().setSelectedProject("Gizli");
    f->state.settings().setActiveCaseID("pp-fast");
    run(f->runner.runGenerateTask());
    EXPECT_EQ(f->model().history().size(), 1);
    EXPECT_EQ(f->generation().genQueue().first().status, GenJob::Status::done);
    EXPECT_TRUE(casePreviewKeys().isEmpty());
    EXPECT_TRUE(f->generation().recentPrompts().isEmpty());
    EXPECT_FALSE(QSettings().contains("recentPrompts"));
}

TEST_F(RunTest, WhatStopsAPress) {
    struct Case {
        const char* name;
        std::function<void(RunFixture&)> arrange;
        QStringList toasts;
        int installerRequests;
    };
    // In every case the press is refused without queueing a job, adding history, recording the
    // prompt or clearing the featured image. Only tools holding the gate produce a toast, and an
    // offline local engine requests the installer once.
    const Case cases[] = {
        {"armed", [](RunFixture& x) { x.generation().setGenerateArmed(true); }, {}, 0},
        {"generating", [](RunFixture& x) { x.model().setIsGenerating(true); }, {}, 0},
        {"region edit", [](RunFixture& x) { x.generation().setInpainting(true); }, {}, 0},
        // A tool holding the gate: the press says why nothing starts.
        {"sketch refinement",
         [](RunFixture& x) { x.state.overlays().setSketchBusy(true); },
         {"A sketch refinement is running."},
         0},
        {"background replacement",
         [](RunFixture& x) { x.state.tools().setReplaceBgBusy(true); },
         {"A background replacement is running."},
         0},
        // No engine installed: the install sheet opens and is the one word; a toast sending
        // the user to Home would point past it.
        {"local model, engine offline and not installed",
         [](RunFixture& x) { x.client().setOnline(false); },
         {},
         1},
    };
    for (const Case& c : cases) {
        f = std::make_unique<RunFixture>();
        connectWithModel();
        f->state.canvas().setFeaturedID(QStringLiteral("on screen"));
        c.arrange(*f);
        QSignalSpy installer(&f->process, &EngineProcess::installerRequested);

        run(f->runner.runGenerateTask());

        EXPECT_EQ(f->toasts.shown, c.toasts) << c.name;
        EXPECT_EQ(installer.count(), c.installerRequests) << c.name;
        EXPECT_TRUE(f->generation().genQueue().isEmpty()) << c.name;
        EXPECT_TRUE(f->model().history().isEmpty()) << c.name;
        EXPECT_TRUE(f->generation().recentPrompts().isEmpty()) << c.name;
        EXPECT_EQ(f->state.canvas().featuredID(), "on screen") << c.name;
    }
}

TEST_F(RunTest, AToolHoldingTheGateStopsAPressUntilItLetsGo) {
    connectWithModel();
    // Takes the same gate that the tools use for this window.
    BusyGate gate = BusyGate::forWindow(f->context);
    {
        // The lease is held for this block only. While it is held, a second lease is refused and a
        // press queues nothing; leaving the block releases it, so the gate goes free and the next
        // press runs.
        auto lease = gate.tryLease("Variations are being made.");
        ASSERT_TRUE(lease);
        EXPECT_EQ(gate.reason(), "Variations are being made.");
        EXPECT_FALSE(gate.tryLease("Another tool."));
        run(f->runner.runGenerateTask());
        EXPECT_TRUE(f->generation().genQueue().isEmpty());
    }
    EXPECT_FALSE(gate.busy());
    run(f->runner.runGenerateTask());
    EXPECT_EQ(f->generation().genQueue().size(), 1);
}

TEST_F(RunTest, ACloudModelRunsWhileTheEngineIsOffline) {
    // A cloud model does not need the local engine, so the run goes ahead offline. With no stored
    // key, the job then fails.
    connectWithModel("gpt-image-1");
    f->client().setOnline(false);
    run(f->runner.runGenerateTask());
    ASSERT_EQ(f->generation().genQueue().size(), 1);
    // No key is stored: the job fails with the studio model's words, and nothing else is said.
    EXPECT_EQ(f->generation().genQueue().first().status, GenJob::Status::failed);
    EXPECT_TRUE(f->toasts.shown.isEmpty());
}

TEST_F(RunTest, AnAcceleratorStillDownloadingIsMentionedAndTheRunGoesOn) {
    connectWithModel();
    // Turbo is chosen on the default model while its accelerator is marked as downloading. The run
    // uses standard settings, says so once, and still finishes.
    f->state.settings().setFastMode("turbo");
    f->generation().setFastDownloading(QStringLiteral("turbo"));
    run(f->runner.runGenerateTask());
    EXPECT_EQ(f->toasts.shown,
              QStringList{"Accelerator is still downloading — this run uses standard settings."});
    EXPECT_EQ(f->generation().genQueue().first().status, GenJob::Status::done);

    // A tier that simply does not apply is not worth a word.
    f->generation().setFastDownloading(std::nullopt);
    // With nothing downloading, turbo simply does not apply to this non-SDXL model, and no toast
    // is shown.
    f->toasts.shown.clear();
    run(f->runner.runGenerateTask());
    EXPECT_TRUE(f->toasts.shown.isEmpty());
}

TEST(RunCancel, CancelStopsALocalRunAndTheBatch) {
    RunFixture f({.workMs = 20000});
    f.connect();
    f.model().setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
    f.model().setWidth(64);
    f.model().setHeight(48);
    f.model().setPrompt("slow");
    f.generation().setBatch(3);
    QSignalSpy ended(&f.runner, &GenerationRun::runEnded);

    // `runGenerate` does not wait for the run, so the test can poll the engine's status until it
    // reports busy.
    f.runner.runGenerate();
    ASSERT_TRUE(f.generation().generateArmed());
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray status = run(f.client().getBytes("/api/status"));
            return QJsonDocument::fromJson(status).object().value("busy").toBool();
        },
        15000));
    ASSERT_TRUE(GenQueue::canCancel(f.generation().genQueue().first()));
    GenQueue::requestCancel(f.client());

    // Cancelling fails the current job with "Generation cancelled.", queues no further batch
    // passes, and stores no image.
    ASSERT_TRUE(ended.wait(15000));
    ASSERT_EQ(f.generation().genQueue().size(), 1);
    EXPECT_EQ(f.generation().genQueue().first().status, GenJob::Status::failed);
    EXPECT_EQ(f.generation().genQueue().first().error, "Generation cancelled.");
    EXPECT_FALSE(f.generation().generateArmed());
    EXPECT_TRUE(f.model().history().isEmpty());
}

// Choosing another output folder mid-run gives the window a new model: the image the run
// then finishes shows in it, not only in the model the run started on.
TEST(RunModelReplaced, AnImageFinishedAfterTheModelIsReplacedShowsInTheNewOne) {
    RunFixture f({.workMs = 1500});
    f.connect();
    f.model().setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
    f.model().setWidth(64);
    f.model().setHeight(48);
    f.model().setPrompt("slow");
    QSignalSpy ended(&f.runner, &GenerationRun::runEnded);
    f.runner.runGenerate();
    ASSERT_TRUE(f.generation().generateArmed());
    // Keeps the model the run started on alive after the app switches to a new model on the same
    // base folder.
    const std::shared_ptr<StudioModel> started = f.app.model();
    f.app.setModel(modelOn(f.base, f.clock));
    ASSERT_TRUE(f.model().history().isEmpty());

    ASSERT_TRUE(ended.wait(15000));
    ASSERT_EQ(f.generation().genQueue().size(), 1);
    EXPECT_EQ(f.generation().genQueue().first().status, GenJob::Status::done);
    ASSERT_EQ(started->history().size(), 1);
    // The finished image reaches the new model later than the old one, so the test polls for it
    // and then compares file names.
    ASSERT_TRUE(QTest::qWaitFor([&] { return f.model().history().size() == 1; }, 5000));
    EXPECT_EQ(f.model().history().first().file, started->history().first().file);
}

TEST_F(RunTest, UseAsInitImageTakesTheEntrysFileAndRefusesAPathOutOfTheProject) {
    connectWithModel();
    run(f->runner.runGenerateTask());
    const StoredGeneration entry = f->model().history().first();
    // Sets the init image to the entry's image URL, a file that exists on disk.
    GenerationRules::useAsInitImage(f->model(), entry);
    EXPECT_EQ(f->model().initImagePath(), f->model().imageURL(entry));
    EXPECT_TRUE(QFileInfo::exists(*f->model().initImagePath()));

    StoredGeneration outside = entry;
    outside.file = "../../secret.png";
    // The init path is cleared first, so the `nullopt` afterwards shows that a file path leading
    // out of the project was refused.
    f->model().setInitImagePath(std::nullopt);
    GenerationRules::useAsInitImage(f->model(), outside);
    EXPECT_EQ(f->model().initImagePath(), std::nullopt);
}
