// Applying a setup kit against the stand-in engine (real downloads, refusals, broken downloads)
// and a scripted server (tier status failures), with a window stand-in that records what the
// apply changed.
#include <gtest/gtest.h>

#include "QtPrinters.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include "Coro.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "StandinEngine.h"
#include "app/home/CustomCase.h"
#include "app/home/KitApplier.h"
#include "engine/core/EngineClient.h"
#include "kit/InMemoryKeyStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace std::chrono_literals;

namespace {

// These checkpoint names appear in the dtRow replies and are the models the built-in kits refer to
// in these tests.
const QString kJuggernaut = QStringLiteral("juggernaut_xl_ragnarok_q6p_q8p.ckpt");
const QString kWan = QStringLiteral("wan_v2.2_5b_ti2v_q8p.ckpt");

// The window as the apply sees it: every write recorded, the persisted values starting from an
// earlier apply.
struct RecordingTarget : KitTarget {
    explicit RecordingTarget(StudioModel& model) : model(model) {}

    StudioModel& studioModel() override { return model; }
    void setFastTiers(const FastTiers& tiers) override { tierWrites << tiers; }
    void setFastDownloading(const std::optional<QString>& tier) override {
        downloadingWrites << tier;
    }
    void setFastMode(const QString& tier) override { fastMode = tier; }
    void setPhotorealBoost(bool on) override { photoreal = on; }
    void setActiveCase(const QString& label, const QString& id) override {
        activeLabel = label;
        activeID = id;
    }
    void setVideoModel(const QString& ckpt) override { videoModel = ckpt; }
    void openKitWorkspace(KitWorkspace workspace) override { workspaces << workspace; }
    void showToast(const QString& text) override {
        toasts << text;
        // The toast is recorded first, then passed to the hook, so a test can act at the moment a
        // toast arrives.
        if (onToast) onToast(text);
    }

    StudioModel& model;
    QList<FastTiers> tierWrites;
    QList<std::optional<QString>> downloadingWrites;
    // This starts at turbo rather than off, so a test can tell an apply that wrote the fast mode
    // from a failed one that left it alone.
    QString fastMode = QStringLiteral("turbo");
    bool photoreal = false;
    // expectLabelsUnchanged checks against these starting values, so a failed apply must never
    // call setActiveCase.
    QString activeLabel = QStringLiteral("Earlier · Mode");
    QString activeID = QStringLiteral("earlier-mode");
    std::optional<QString> videoModel;
    QList<KitWorkspace> workspaces;
    QStringList toasts;
    std::function<void(const QString&)> onToast;
};

// Searches every mode of every studio case for the id. An unknown id records a test failure but
// returns a default kit, so the test still runs to its end.
SetupKit builtIn(const QString& id) {
    for (const StudioCase& c : studioCases())
        for (const SetupKit& kit : c.modes)
            if (kit.id == id) return kit;
    ADD_FAILURE() << "no kit " << id.toStdString();
    return {};
}

// One row for the scripted /api/dt/models reply. The downloaded flag decides whether a kit naming
// this ckpt needs a download.
QJsonObject dtRow(const QString& ckpt, bool downloaded) {
    return {{"ckpt", ckpt}, {"label", ckpt}, {"family", "SDXL"}, {"downloaded", downloaded}};
}

QByteArray rowsJson(const QJsonArray& rows) {
    return QJsonDocument(rows).toJson(QJsonDocument::Compact);
}

// Builds a /api/fast/status body in which only the fast tier can be marked installed; turbo is
// always reported as not installed.
QByteArray tierStatus(bool fastInstalled) {
    auto tier = [](bool installed) {
        return QJsonObject{{"installed", installed},
                           {"size_mb", 380},
                           {"file", "a.safetensors"},
                           {"steps", 8},
                           {"cfg", 2.0},
                           {"weight", 1.0}};
    };
    return QJsonDocument(QJsonObject{{"fast", tier(fastInstalled)}, {"turbo", tier(false)}})
        .toJson(QJsonDocument::Compact);
}

class KitApply : public ::testing::Test {
protected:
    // Members are initialized in declaration order, so registry, model and target here can use
    // projects, clock and keys, which are declared above them.
    KitApply()
        : registry(
              std::make_shared<ProviderRegistry>(QList<std::shared_ptr<ImageProvider>>{}, keys)),
          model(GenerationService(registry, GenerationStore(projects.path())), keys, clock),
          target(model) {}

    // The engine: the scripted server unless a test points it at the stand-in.
    EngineClient& engine(const QString& base) {
        // Each call replaces both the client and the applier, so a test must call scripted() or
        // standinEngine() before apply. The applier holds the new client and the shared target.
        client = std::make_unique<EngineClient>(QUrl(base), clock);
        applier = std::make_unique<KitApplier>(*client, target);
        return *client;
    }
    EngineClient& scripted() { return engine(server.baseUrl()); }
    // emplace starts a fresh StandinEngine, and the client is pointed at its base URL.
    EngineClient& standinEngine() { return engine(standin.emplace().baseUrl()); }

    // test::run drives the applier's coroutine until it finishes and returns its Outcome.
    KitApplier::Outcome apply(const SetupKit& kit, const QString& caseTitle) {
        return test::run(applier->applyKitTask(kit, caseTitle));
    }
    QStringList paths() const {
        QStringList out;
        // Each request is rendered as "METHOD /path", so tests can compare the exact order of
        // calls.
        for (const test::RecordedRequest& r : server.requests()) out << r.method + " " + r.path;
        return out;
    }
    void expectLabelsUnchanged() const {
        EXPECT_EQ(target.activeLabel, "Earlier · Mode");
        EXPECT_EQ(target.activeID, "earlier-mode");
    }

    QTemporaryDir projects;
    std::shared_ptr<test::ManualClock> clock = std::make_shared<test::ManualClock>();
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    std::shared_ptr<ProviderRegistry> registry;
    StudioModel model;
    RecordingTarget target;
    test::LoopbackServer server;
    // Declared before the client, so the client's connections close before the engine stops.
    std::optional<test::StandinEngine> standin;
    std::unique_ptr<EngineClient> client;
    // The applier is declared last, so it is destroyed first, before the client and target it
    // refers to.
    std::unique_ptr<KitApplier> applier;
};

}  // namespace

TEST_F(KitApply, VoiceAndPersonaKitsNeedNoEngineAndOpenTheirStudio) {
    struct Case {
        const char* kit;
        KitWorkspace workspace;
        bool photoreal;
        const char* toast;
    };
    const QList<Case> table = {
        {"cr-voice", KitWorkspace::audio, false,
         "✓ Creator Studio · Podcast voice — type a script and pick a voice"},
        {"cr-persona", KitWorkspace::persona, true,
         "✓ Creator Studio · Influencer starter — create a persona, then generate packs"},
    };
    // This only builds the client and applier. No replies are registered, so the zero request
    // count below shows these kits never reach the engine.
    scripted();
    for (const Case& c : table) {
        SCOPED_TRACE(c.kit);
        target.toasts.clear();
        target.workspaces.clear();
        // The fast mode is reset to fast on each pass, so the check for off proves this apply
        // wrote it.
        target.fastMode = "fast";
        const SetupKit kit = builtIn(c.kit);
        EXPECT_EQ(apply(kit, "Creator Studio"), KitApplier::Outcome::applied);
        EXPECT_EQ(server.requestCount(), 0) << "no engine call";
        EXPECT_EQ(target.fastMode, "off");
        EXPECT_EQ(target.photoreal, c.photoreal);
        EXPECT_EQ(target.activeLabel, "Creator Studio · " + kit.title);
        EXPECT_EQ(target.activeID, kit.id);
        EXPECT_EQ(target.workspaces, QList<KitWorkspace>{c.workspace});
        EXPECT_EQ(target.toasts, QStringList{QString::fromUtf8(c.toast)});
        // kitBusy returns to nullopt once the apply has finished.
        EXPECT_EQ(applier->kitBusy(), std::nullopt);
    }
}

// The checkpoint list is refreshed first, so the client sees the kit's model as downloaded. The
// recorded requests are then cleared, so the final count covers the applies alone.
TEST_F(KitApply, AReadyImageKitSetsItsSettingsAndFillsOnlyABlankPrompt) {
    server.reply("GET", "/api/dt/models", {.body = rowsJson({dtRow(kJuggernaut, true)})});
    EngineClient& client = scripted();
    test::run(client.refreshDTModels());
    server.clearRequests();

    const SetupKit kit = builtIn("pp-balanced");
    struct Case {
        const char* name;
        QString prompt;
        QString after;
    };
    // Only spaces and tabs count as a blank prompt: "\n" is kept as the user's own text and is not
    // replaced by the kit's template.
    const QList<Case> table = {
        {"empty", "", kit.templateText},
        {"spaces and tabs", " \t ", kit.templateText},
        {"a line break is not blank", "\n", "\n"},
        {"the user's words", "my own idea", "my own idea"},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        model.setPrompt(c.prompt);
        // These are set before each apply so the checks show what the kit overwrote. The model and
        // steps are replaced, while the negative prompt and the width stay because this kit has
        // neither.
        model.setNegativePrompt("keep this");
        model.setSelectedModelID("something-else");
        target.toasts.clear();
        EXPECT_EQ(apply(kit, "Portrait Pro"), KitApplier::Outcome::applied);
        EXPECT_EQ(model.prompt(), c.after);
        EXPECT_EQ(model.selectedModelID(), kJuggernaut);
        EXPECT_EQ(model.steps(), 20);
        EXPECT_EQ(model.guidance(), 6.0);
        EXPECT_EQ(model.negativePrompt(), "keep this") << "an empty kit negative leaves it";
        EXPECT_EQ(model.width(), 1024) << "a kit without a size leaves it";
        EXPECT_EQ(target.photoreal, true);
        EXPECT_EQ(target.fastMode, "off");
        EXPECT_TRUE(target.workspaces.isEmpty()) << "image kits stay where they are";
        EXPECT_EQ(target.activeLabel, "Portrait Pro · Signature");
        EXPECT_EQ(target.toasts,
                  QStringList{"✓ Portrait Pro · Signature is ready — edit the starter prompt and "
                              "generate"});
    }
    EXPECT_EQ(server.requestCount(), 0) << "a ready kit downloads nothing";
}

TEST_F(KitApply, ImageKitsWriteZerosAndTheirOptionalSettings) {
    // Both checkpoints are reported as downloaded, so neither kit below needs a download.
    server.reply("GET", "/api/dt/models",
                 {.body = rowsJson({dtRow("z_image_turbo_1.0_q6p.ckpt", true),
                                    dtRow("sd_v1.5_f16.ckpt", true)})});
    test::run(scripted().refreshDTModels());

    // The kit's zeros overwrite 30 and 7.5 instead of being skipped as unset.
    model.setSteps(30);
    model.setGuidance(7.5);
    EXPECT_EQ(apply(builtIn("fc-rush"), "Fast & Curious"), KitApplier::Outcome::applied);
    EXPECT_EQ(model.steps(), 0);
    EXPECT_EQ(model.guidance(), 0.0);

    CustomCase saved;
    saved.id = "custom-ABC123";
    saved.title = "Mine";
    saved.modelCkpt = "sd_v1.5_f16.ckpt";
    saved.steps = 12;
    saved.guidance = 4;
    saved.negative = "blurry";
    saved.width = 832;
    saved.height = 1216;
    saved.loras = QList<LoRARef>{{"grain.safetensors", 0.6}};
    // With an empty case title, the label and the toast use the kit title alone, with no " · "
    // join.
    EXPECT_EQ(apply(kitFrom(saved), ""), KitApplier::Outcome::applied);
    EXPECT_EQ(model.negativePrompt(), "blurry");
    EXPECT_EQ(model.width(), 832);
    EXPECT_EQ(model.height(), 1216);
    EXPECT_EQ(model.selectedLoras(), saved.loras);
    EXPECT_EQ(target.activeLabel, "Mine") << "an empty case title gives the kit title alone";
    EXPECT_EQ(target.toasts.last(), "✓ Mine is ready — edit the starter prompt and generate");
}

// The video kit writes only target.videoModel and opens the video workspace. The image model, the
// steps and the empty prompt are left as they were.
TEST_F(KitApply, AVideoKitWritesOnlyTheVideoModel) {
    server.reply("GET", "/api/dt/models", {.body = rowsJson({dtRow(kWan, true)})});
    test::run(scripted().refreshDTModels());
    model.setSelectedModelID("image-model");
    model.setSteps(25);
    model.setPrompt("");

    EXPECT_EQ(apply(builtIn("cr-clip"), "Creator Studio"), KitApplier::Outcome::applied);
    EXPECT_EQ(target.videoModel, kWan);
    EXPECT_EQ(model.selectedModelID(), "image-model");
    EXPECT_EQ(model.steps(), 25);
    EXPECT_EQ(model.prompt(), "");
    EXPECT_EQ(target.workspaces, QList<KitWorkspace>{KitWorkspace::video});
    EXPECT_EQ(target.toasts, QStringList{"✓ Creator Studio · Social clip — describe a scene (or "
                                         "attach a photo) and Generate"});
}

// A workspace name that is not recognized goes down the photo path: the settings are written, no
// workspace is opened and no video model is set.
TEST_F(KitApply, AnUnknownWorkspaceIsAppliedAsPhoto) {
    scripted();
    SetupKit kit;
    kit.id = "odd";
    kit.title = "Odd";
    kit.steps = 12;
    kit.workspace = "gallery";
    EXPECT_EQ(apply(kit, "Case"), KitApplier::Outcome::applied);
    EXPECT_EQ(model.steps(), 12);
    EXPECT_TRUE(target.workspaces.isEmpty());
    EXPECT_EQ(target.videoModel, std::nullopt);
    EXPECT_EQ(target.toasts,
              QStringList{"✓ Case · Odd is ready — edit the starter prompt and generate"});
}

TEST_F(KitApply, ARefusedDownloadFailsAndKeepsTheLabels) {
    // The stand-in engine downloads only checkpoints of its own catalogue.
    EngineClient& client = standinEngine();
    model.setSteps(33);
    SetupKit kit = builtIn("pp-balanced");
    kit.modelCkpt = "not_in_the_catalogue_q8p.ckpt";

    // A refusal gives the model-download toast, then "Kit failed:" followed by the engine's
    // message. Nothing else changes: the fast mode stays turbo, the steps stay 33 and the labels
    // stay as they were.
    EXPECT_EQ(apply(kit, "Portrait Pro"), KitApplier::Outcome::failed);
    EXPECT_EQ(target.toasts,
              (QStringList{KitApplier::downloadingModelText,
                           "Kit failed: Unknown model: not_in_the_catalogue_q8p.ckpt"}));
    expectLabelsUnchanged();
    EXPECT_EQ(target.fastMode, "turbo");
    EXPECT_EQ(model.steps(), 33);
    EXPECT_EQ(applier->kitBusy(), std::nullopt);
    // Even on failure, the client's checkpoint list was reloaded.
    EXPECT_FALSE(client.dtModels().isEmpty()) << "the checkpoint list was refreshed";
}

// A case saved while the engine's short model id was selected (as after a restart) names no
// checkpoint row: the studio offers that model already, so the case is ready and applied with
// nothing downloaded. A name nobody offers is still downloaded (and refused, above).
TEST_F(KitApply, ACaseSavedWithAModelTheStudioOffersNeedsNoDownload) {
    EngineClient& client = standinEngine();
    test::run(client.refreshDTModels());
    ASSERT_FALSE(client.dtModels().isEmpty());
    ModelInfo turbo;
    turbo.id = "z-image-turbo";
    turbo.providerID = "local";
    turbo.displayName = "Z-Image Turbo";
    turbo.kind = ModelKind::local;
    model.setEngineModels({turbo});
    CustomCase saved;
    saved.id = "custom-TURBO0";
    saved.title = "Quick turbo";
    saved.modelCkpt = "z-image-turbo";
    saved.steps = 8;
    saved.templateText = "a harbour at dawn";

    // offered comes from the model's effective catalogue after setEngineModels. Only with that
    // list do kitModelThere and kitReady accept the bare id; kitReady without it reports the kit
    // as not ready.
    const QList<ModelInfo> offered = model.effectiveCatalog().models();
    EXPECT_TRUE(kitModelThere("z-image-turbo", client.dtModels(), offered));
    EXPECT_TRUE(kitReady(kitFrom(saved), client.dtModels(), {}, offered));
    EXPECT_FALSE(kitReady(kitFrom(saved), client.dtModels(), {}));
    EXPECT_FALSE(kitModelThere("nobody_offers_this.ckpt", client.dtModels(), offered));

    EXPECT_EQ(apply(kitFrom(saved), "My Cases"), KitApplier::Outcome::applied);
    EXPECT_EQ(target.toasts,
              QStringList{"✓ My Cases · Quick turbo is ready — edit the starter prompt and "
                          "generate"});
    EXPECT_EQ(model.selectedModelID(), "z-image-turbo");
    EXPECT_EQ(model.steps(), 8);
}

// This test expects broken_mirror.ckpt to start downloading and then break off. The recorded clock
// sleeps show the applier polled before it reported downloadUnfinishedText.
TEST_F(KitApply, ADownloadThatBreaksOffFailsAfterFollowingIt) {
    standinEngine();
    SetupKit kit = builtIn("an-max");
    kit.modelCkpt = "broken_mirror.ckpt";

    EXPECT_EQ(apply(kit, "Animation"), KitApplier::Outcome::failed);
    EXPECT_EQ(target.toasts,
              (QStringList{KitApplier::downloadingModelText, KitApplier::downloadUnfinishedText}));
    EXPECT_FALSE(clock->sleeps().isEmpty());
    EXPECT_FALSE(model.engineModels().isEmpty()) << "the engine's models were reloaded";
    expectLabelsUnchanged();
    EXPECT_EQ(applier->kitBusy(), std::nullopt);
}

// A full path: the checkpoint download toast comes first, then the accelerator toast, then the
// ready toast. After that, the settings and labels of the case are written.
TEST_F(KitApply, DownloadsTheCheckpointAndTheAcceleratorEndToEnd) {
    EngineClient& client = standinEngine();
    CustomCase saved;
    saved.id = "custom-E2E000";
    saved.title = "Harbour drafts";
    saved.modelCkpt = "sd_v1.5_f16.ckpt";
    saved.fastTier = "turbo";
    saved.steps = 4;
    saved.guidance = 1;
    saved.templateText = "a harbour at dawn";

    EXPECT_EQ(apply(kitFrom(saved), "My Cases"), KitApplier::Outcome::applied);

    EXPECT_EQ(target.toasts,
              (QStringList{KitApplier::downloadingModelText, KitApplier::downloadingAcceleratorText,
                           "✓ My Cases · Harbour drafts is ready — edit the "
                           "starter prompt and generate"}));
    // Followed every 2.5 s on the client's clock until the checkpoint arrived.
    ASSERT_FALSE(clock->sleeps().isEmpty());
    for (auto interval : clock->sleeps()) EXPECT_EQ(interval, 2500ms);
    // The final tier table together with the refreshed checkpoint list now count the kit as ready.
    EXPECT_TRUE(kitReady(kitFrom(saved), client.dtModels(), target.tierWrites.last()));
    EXPECT_FALSE(model.engineModels().isEmpty());
    // The tier is marked as downloading while the accelerator installs, and cleared afterwards.
    EXPECT_EQ(target.downloadingWrites, (QList<std::optional<QString>>{"turbo", std::nullopt}));
    // There are exactly two tier writes, the status before the install and the status after it,
    // and only the second shows turbo as installed.
    ASSERT_EQ(target.tierWrites.size(), 2);
    EXPECT_FALSE(target.tierWrites.first().value("turbo").installed);
    EXPECT_TRUE(target.tierWrites.last().value("turbo").installed);
    EXPECT_EQ(target.fastMode, "turbo");
    EXPECT_EQ(model.selectedModelID(), "sd_v1.5_f16.ckpt");
    EXPECT_EQ(model.steps(), 4);
    EXPECT_EQ(model.prompt(), "a harbour at dawn");
    EXPECT_EQ(target.activeID, "custom-E2E000");

    // Everything is in place now: a second apply asks only for the tier table.
    target.toasts.clear();
    EXPECT_EQ(apply(kitFrom(saved), "My Cases"), KitApplier::Outcome::applied);
    // Only the ready toast appears this time, with no download toasts.
    EXPECT_EQ(target.toasts.size(), 1);
}

// A 500 from the status call gives an empty tier table, so the tier counts as not installed and
// ensure is posted. An ensure reply of installed:true is enough to set the fast mode, even though
// the status call that follows also fails.
TEST_F(KitApply, AFailedTierStatusCountsAsNotInstalled) {
    server.reply("GET", "/api/dt/models", {.body = rowsJson({dtRow(kJuggernaut, true)})});
    server.reply("GET", "/api/fast/status", {.status = 500, .body = R"({"detail":"boom"})"});
    server.reply("POST", "/api/fast/ensure", {.body = R"({"installed":true})"});
    test::run(scripted().refreshDTModels());
    server.clearRequests();

    EXPECT_EQ(apply(builtIn("fc-real"), "Fast & Curious"), KitApplier::Outcome::applied);
    EXPECT_EQ(paths(), (QStringList{"GET /api/fast/status", "POST /api/fast/ensure",
                                    "GET /api/fast/status"}));
    EXPECT_EQ(server.requests().at(1).body, R"({"tier":"fast"})");
    // There are two empty FastTiers writes, one for each failed status call.
    EXPECT_EQ(target.tierWrites, (QList<FastTiers>{{}, {}}));
    EXPECT_EQ(target.downloadingWrites, (QList<std::optional<QString>>{"fast", std::nullopt}));
    EXPECT_EQ(target.fastMode, "fast") << "set even though the second status failed too";
    EXPECT_EQ(target.toasts.first(), KitApplier::downloadingAcceleratorText);
    EXPECT_EQ(target.activeID, "fc-real");
}

TEST_F(KitApply, AnInstalledTierIsNotDownloadedAgain) {
    server.reply("GET", "/api/dt/models", {.body = rowsJson({dtRow(kJuggernaut, true)})});
    server.reply("GET", "/api/fast/status", {.body = tierStatus(true)});
    test::run(scripted().refreshDTModels());
    server.clearRequests();

    // The status already shows fast as installed, so the only request is the status call: no
    // ensure call and no downloading flag.
    EXPECT_EQ(apply(builtIn("pp-fast"), "Portrait Pro"), KitApplier::Outcome::applied);
    EXPECT_EQ(paths(), QStringList{"GET /api/fast/status"});
    EXPECT_EQ(target.fastMode, "fast");
    EXPECT_TRUE(target.downloadingWrites.isEmpty());
    EXPECT_EQ(target.toasts.size(), 1);
}

// A 507 from ensure has its detail shown after "Kit failed:". The downloading flag is still set
// and then cleared, but the fast mode, photoreal and the labels stay as they were.
TEST_F(KitApply, AFailedAcceleratorInstallFailsTheKit) {
    server.reply("GET", "/api/dt/models",
                 {.body = rowsJson({dtRow("animagine_xl_v3.1_q6p_q8p.ckpt", true)})});
    server.reply("GET", "/api/fast/status", {.body = tierStatus(false)});
    server.reply("POST", "/api/fast/ensure",
                 {.status = 507, .body = R"({"detail":"Not enough disk space."})"});
    test::run(scripted().refreshDTModels());
    // Photoreal is set to false first, so any photoreal write by this kit would show in the check
    // below.
    target.photoreal = false;

    EXPECT_EQ(apply(builtIn("an-fast"), "Animation"), KitApplier::Outcome::failed);
    EXPECT_EQ(target.toasts, (QStringList{KitApplier::downloadingAcceleratorText,
                                          "Kit failed: Not enough disk space."}));
    EXPECT_EQ(target.downloadingWrites, (QList<std::optional<QString>>{"fast", std::nullopt}));
    EXPECT_EQ(target.fastMode, "turbo") << "the previous speed mode stays";
    EXPECT_FALSE(target.photoreal);
    expectLabelsUnchanged();
    EXPECT_EQ(applier->kitBusy(), std::nullopt);
}

// The first model-list reply reports the download as running, so the applier sleeps once. onSleep
// runs during that sleep and tries to start a second kit.
TEST_F(KitApply, ASecondApplyWhileOneRunsIsRefused) {
    server.reply("POST", "/api/dt/models/download", {.body = R"({"ok":true})"});
    scripted();
    // The download shows as running for one poll, then done.
    server.replies("GET", "/api/dt/models",
                   {{.body = rowsJson({QJsonObject{{"ckpt", kJuggernaut},
                                                   {"label", "J"},
                                                   {"family", "SDXL"},
                                                   {"downloaded", false},
                                                   {"status", "downloading"}}})},
                    {.body = rowsJson({dtRow(kJuggernaut, true)})}});
    server.reply("GET", "/api/status", {.body = R"({"status":"ok"})"});
    server.reply("GET", "/api/config", {.body = R"({"models":[]})"});

    std::optional<QString> busyDuringPoll;
    // This starts as true, so a false value afterwards proves applyKit itself returned false.
    bool secondStarted = true;
    clock->onSleep = [&](std::chrono::milliseconds) {
        busyDuringPoll = applier->kitBusy();
        secondStarted = applier->applyKit(builtIn("cr-voice"), "Creator Studio");
    };

    EXPECT_EQ(apply(builtIn("pp-balanced"), "Portrait Pro"), KitApplier::Outcome::applied);
    EXPECT_EQ(busyDuringPoll, "pp-balanced");
    EXPECT_FALSE(secondStarted);
    EXPECT_EQ(target.toasts,
              (QStringList{KitApplier::downloadingModelText, KitApplier::busyText("Signature"),
                           "✓ Portrait Pro · Signature is ready — edit the starter prompt and "
                           "generate"}));
    EXPECT_EQ(target.activeID, "pp-balanced") << "the refused kit changed nothing";
    EXPECT_EQ(applier->kitBusy(), std::nullopt);

    // Free again.
    clock->onSleep = nullptr;
    // cr-voice makes no engine call, so by the time applyKit returns, the apply has already set
    // activeID.
    EXPECT_TRUE(applier->applyKit(builtIn("cr-voice"), "Creator Studio"));
    EXPECT_EQ(target.activeID, "cr-voice");
}

TEST_F(KitApply, ApplyReturnsAtOnceWithTheKitMarkedBusy) {
    // The 50 ms delay keeps the apply waiting on the status call when applyKit returns, so the kit
    // is marked busy and no toast has appeared yet.
    server.reply("GET", "/api/fast/status", {.body = tierStatus(true), .delay = 50ms});
    scripted();
    SetupKit kit;
    kit.id = "tiered";
    kit.title = "Tiered";
    kit.fastTier = "fast";

    int busyChanges = 0;
    QObject::connect(applier.get(), &KitApplier::kitBusyChanged, [&] { ++busyChanges; });
    EXPECT_TRUE(applier->applyKit(kit, ""));
    EXPECT_EQ(applier->kitBusy(), "tiered");
    EXPECT_TRUE(target.toasts.isEmpty());

    // Events are processed for up to 5 s until the busy flag clears. The count of 2 is one change
    // to busy and one back to nullopt.
    QDeadlineTimer deadline(5s);
    while (applier->kitBusy() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_EQ(applier->kitBusy(), std::nullopt);
    EXPECT_EQ(busyChanges, 2);
    EXPECT_EQ(target.fastMode, "fast");
}

TEST_F(KitApply, AnApplierClosedMidwayTouchesNothingMore) {
    server.reply("GET", "/api/fast/status", {.body = tierStatus(true), .delay = 50ms});
    scripted();
    SetupKit kit;
    kit.id = "tiered";
    kit.title = "Tiered";
    kit.fastTier = "fast";

    // The task is taken before the applier is destroyed and is run only afterwards. It then ends
    // as failed and writes no tiers, toasts or labels to the target.
    QCoro::Task<KitApplier::Outcome> task = applier->applyKitTask(kit, "");
    applier.reset();
    EXPECT_EQ(test::run(std::move(task)), KitApplier::Outcome::failed);
    EXPECT_TRUE(target.tierWrites.isEmpty());
    EXPECT_TRUE(target.toasts.isEmpty());
    expectLabelsUnchanged();
}
