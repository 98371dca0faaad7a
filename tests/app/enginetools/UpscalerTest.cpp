// Sharp and creative upscaling: the creative size and model rules, the settings a creative
// render runs with and gets back, the sharp tool's install on first use, where results show,
// and what stops either.
#include <gtest/gtest.h>

#include <QSignalSpy>

#include "ToolsFixture.h"
#include "app/generate/BusyGate.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The model ID that addImage records by default and userSettings selects, so a render that keeps
// the current model is expected to run with it.
const QString kKlein = QStringLiteral("flux_2_klein_4b_q6p.ckpt");

}  // namespace

// ---- rules -------------------------------------------------------------------------------------

TEST(UpscalerRules, TheCreativeSizeKeepsTheShapeAndStopsAt2048) {
    // Each case pairs a source size with the creative size expected for it; nullopt means the
    // creative upscale is refused. The cases match a factor equal to the smaller of 2 and 2048
    // over the longer side, with each scaled side rounded to the nearest multiple of 64 and kept
    // at 64 or more. For example, 1000 × 600 gives f = 2 and 2000 × 1200, which round to 1984 and
    // 1216.
    struct Case {
        QSize source;
        std::optional<QSize> size;
    };
    const QList<Case> cases = {
        {{1344, 768}, QSize(2048, 1152)},  // f = 2048 / 1344: 2048 × 1170.3, on the 64 grid
        {{768, 1344}, QSize(1152, 2048)},  {{1024, 1024}, QSize(2048, 2048)},  // twice, exactly
        {{1000, 600}, QSize(1984, 1216)},   // 2000 × 1200, each side to its nearest step
        {{64, 48}, QSize(128, 128)},        // 96 is half way: up
        {{20, 10}, QSize(64, 64)},          // never below one step
        {{2047, 1000}, QSize(2048, 1024)},  // grows a little
        {{2048, 2048}, std::nullopt},       // f = 1: nothing to gain
        {{4096, 1000}, std::nullopt},      {{0, 512}, std::nullopt},
    };
    // The source size is streamed on failure so the failing case can be identified.
    for (const Case& c : cases)
        EXPECT_EQ(Upscaler::creativeSize(c.source), c.size)
            << c.source.width() << "x" << c.source.height();
}

// The cases pin the check to exact, case-sensitive IDs: "tool", "local" and names beginning
// "upscale" pass, while "Tool", "my-upscale" and the empty ID do not.
TEST(UpscalerRules, ToolMadeEntriesKeepTheCurrentModel) {
    for (const char* id : {"tool", "local", "upscale", "upscale-x4", "upscaler"})
        EXPECT_TRUE(Upscaler::keepsCurrentModel(id)) << id;
    for (const char* id : {"flux_2_klein_4b_q6p.ckpt", "gpt-image-1", "Tool", "my-upscale", ""})
        EXPECT_FALSE(Upscaler::keepsCurrentModel(id)) << id;
}

// The factor and pixel sizes are put into fixed wording; the sharp-ready text is the last toast a
// successful sharp upscale shows.
TEST(UpscalerRules, Texts) {
    EXPECT_EQ(Upscaler::upscalingText(4), "Upscaling 4x…");
    EXPECT_EQ(Upscaler::sharpReadyText(4, 4096, 4096), "✓ Sharp 4x ready — 4096×4096");
}

// ---- creative, on the stand-in -----------------------------------------------------------------

struct Creative : ::testing::Test {
    // Built with no base URL, so the tools talk to the StandinEngine that RunFixture starts.
    ToolsFixture t;
    // The settings the studio model held while it generated.
    std::optional<Upscaler::Saved> during;

    // The snapshot is taken on the transition to generating, after upscaleTask has applied its
    // settings and before it restores the user's. The model is the connection's context object, so
    // the lambda is dropped along with the model.
    Creative() {
        QObject::connect(&t.model(), &StudioModel::isGeneratingChanged, &t.model(), [this] {
            if (t.model().isGenerating()) during = Upscaler::Saved::of(t.model());
        });
    }
    // Every saved field is given a value that no test entry carries, so both the settings applied
    // during the render and the later restore can be told apart from them.
    Upscaler::Saved userSettings() {
        StudioModel& m = t.model();
        m.setSelectedModelID(kKlein);
        m.setPrompt("my own prompt");
        m.setNegativePrompt("my negative");
        m.setWidth(1024);
        m.setHeight(576);
        m.setSteps(12);
        m.setGuidance(3.5);
        m.setSeedText("4242");
        // Cleared so that an init image seen during the render can only have come from the
        // upscale.
        m.setInitImagePath(std::nullopt);
        m.setStrength(0.6);
        return Upscaler::Saved::of(m);
    }
};

TEST_F(Creative, RendersTheEntryAgainAtTwiceItsSizeAndPutsEverySettingBack) {
    t.f->connect();
    StoredGeneration entry = t.addImage("SRC", {64, 48});
    const Upscaler::Saved before = userSettings();
    // The source is pinned on the canvas first, so the cleared featured ID afterwards shows the
    // upscale unpinned it.
    t.f->state.canvas().setFeaturedID("SRC");

    // run drives the task to completion before the checks.
    run(t.upscaler->upscaleTask(entry));

    ASSERT_TRUE(during);
    EXPECT_EQ(during->prompt, "a quiet harbour");
    EXPECT_EQ(during->negativePrompt, "");
    // An entry from addImage records no steps or guidance, and zero is what reaches the model for
    // both.
    EXPECT_EQ(during->steps, 0);  // the entry has none: none is sent
    EXPECT_EQ(during->guidance, 0);
    EXPECT_EQ(during->selectedModelID, kKlein);
    // The entry's own picture is the init image, through the same imageURL the model uses for
    // history entries.
    EXPECT_EQ(during->initImagePath, t.model().imageURL(entry));
    // 64 × 48 doubles to 128 × 96; 96 lies half way between 64 and 128, so it rounds up to 128.
    EXPECT_EQ(QSize(during->width, during->height), QSize(128, 128));
    // A fixed strength of 0.35 replaces the user's 0.6, and the empty seed text replaces "4242".
    EXPECT_EQ(during->strength, 0.35);
    EXPECT_EQ(during->seedText, "");

    ASSERT_EQ(t.jobs().size(), 1);
    EXPECT_EQ(t.jobs()[0].label, "Upscale 2x");
    EXPECT_EQ(t.jobs()[0].status, GenJob::Status::done)
        << t.jobs()[0].error.value_or("").toStdString();
    // The source plus the result, with the result first.
    ASSERT_EQ(t.model().history().size(), 2);
    EXPECT_EQ(t.model().history().first().width, 128);
    EXPECT_FALSE(t.f->state.canvas().featuredID());  // the canvas follows the newest
    EXPECT_TRUE(t.toasts().isEmpty()) << t.toasts().join(" | ").toStdString();

    // After the render every saved setting equals the user's own again, and the gate is open.
    EXPECT_EQ(Upscaler::Saved::of(t.model()), before);
    EXPECT_EQ(t.model().seedText(), "4242");
    EXPECT_FALSE(BusyGate::forWindow(t.f->context).busy());
}

TEST_F(Creative, TheEntrysOwnSettingsAreUsedAndToolEntriesKeepTheSelectedModel) {
    t.f->connect();
    struct Case {
        const char* modelID;
        const char* expectedModel;
    };
    const QList<Case> cases = {{"z-image-turbo", "z-image-turbo"},
                               {"tool", "flux_2_klein_4b_q6p.ckpt"},
                               {"local", "flux_2_klein_4b_q6p.ckpt"},
                               {"upscale-x2", "flux_2_klein_4b_q6p.ckpt"}};
    // n gives each entry its own ID, E1 to E4, so each addImage writes a separate file.
    int n = 0;
    for (const Case& c : cases) {
        StoredGeneration entry = t.addImage(QString("E%1").arg(++n), {64, 48}, Qt::gray, c.modelID);
        // What an image of a model run records.
        entry.steps = 9;
        entry.guidance = 2.5;
        entry.negativePrompt = "fog";
        const Upscaler::Saved before = userSettings();
        // Reset each round so that a render which never starts cannot pass on the previous round's
        // snapshot.
        during.reset();
        run(t.upscaler->upscaleTask(entry));
        ASSERT_TRUE(during) << c.modelID;
        EXPECT_EQ(during->selectedModelID, c.expectedModel) << c.modelID;
        EXPECT_EQ(during->steps, 9) << c.modelID;
        EXPECT_EQ(during->guidance, 2.5) << c.modelID;
        EXPECT_EQ(during->negativePrompt, "fog") << c.modelID;
        EXPECT_EQ(Upscaler::Saved::of(t.model()), before) << c.modelID;
    }
}

// "no-such-model" is not a tool ID, so it becomes the selected model and the render fails; the
// toast carries the reason, and the settings and the gate are still restored.
TEST_F(Creative, AFailedRenderSaysSoAndStillRestores) {
    t.f->connect();
    const StoredGeneration entry = t.addImage("SRC", {64, 48}, Qt::gray, "no-such-model");
    const Upscaler::Saved before = userSettings();
    run(t.upscaler->upscaleTask(entry));
    ASSERT_EQ(t.jobs().size(), 1);
    EXPECT_EQ(t.jobs()[0].status, GenJob::Status::failed);
    EXPECT_EQ(t.toasts(), QStringList{"Upscale failed: No usable model selected (no-such-model)."});
    EXPECT_EQ(Upscaler::Saved::of(t.model()), before);
    EXPECT_FALSE(BusyGate::forWindow(t.f->context).busy());
}

TEST_F(Creative, AFullSizedPictureIsRefusedWithTheSharpOffer) {
    t.f->connect();
    const Upscaler::Saved before = userSettings();
    struct Case {
        QSize size;
        int scale;
    };
    // The offer's factor follows the "Upscale" dialog: 4 below 1025 pixels wide, else 2.
    for (const Case c : {Case{{2048, 2048}, 2}, Case{{1025, 2048}, 2}, Case{{1024, 2048}, 4}}) {
        // Named by width (F2048, F1025, F1024), so each case writes its own file.
        const StoredGeneration entry =
            t.addImage(QString("F%1").arg(c.size.width()), c.size, Qt::darkGreen);
        // A fresh spy per case, so each case expects exactly one offer. The arguments are the
        // entry, its size, the offered factor and the refusal text.
        QSignalSpy offered(t.upscaler.get(), &Upscaler::sharpOffered);
        run(t.upscaler->upscaleTask(entry));
        ASSERT_EQ(offered.count(), 1);
        EXPECT_EQ(offered[0][0].value<StoredGeneration>(), entry);
        EXPECT_EQ(offered[0][1].toSize(), c.size);
        EXPECT_EQ(offered[0][2].toInt(), c.scale) << c.size.width();
        EXPECT_EQ(offered[0][3].toString(), Upscaler::creativeRefusedText(c.size));
    }
    EXPECT_TRUE(Upscaler::creativeRefusedText({2048, 2048}).contains("2048×2048"));
    // A refusal works only through the signal: no job is queued, no toast is shown and no setting
    // changes.
    EXPECT_TRUE(t.jobs().isEmpty());
    EXPECT_TRUE(t.toasts().isEmpty());
    EXPECT_EQ(Upscaler::Saved::of(t.model()), before);
}

TEST_F(Creative, TheBusyGateOrAnOfflineEngineStopIt) {
    t.f->connect();
    const StoredGeneration entry = t.addImage("SRC", {64, 48});
    struct Case {
        const char* name;
        std::function<void()> arrange;
        QStringList toasts;
        // How many times the engine installer should be requested in this case.
        int installerRequests;
    };
    const QList<Case> cases = {
        {"generating",
         [this] { t.model().setIsGenerating(true); },
         {"A generation is running."},
         0},
        {"region edit",
         [this] { t.f->generation().setInpainting(true); },
         {"A region edit is running."},
         0},
        {"another tool",
         [this] { t.f->generation().setActiveTool("Variations are being made."); },
         {"Variations are being made."},
         0},
        // No engine is installed: the install sheet opens, and no toast sends the user past it.
        {"offline", [this] { t.f->client().setOnline(false); }, {}, 1},
    };
    for (const Case& c : cases) {
        // Toasts and the spy are fresh for each case, so each expectation covers only its own run.
        t.toasts().clear();
        c.arrange();
        QSignalSpy installer(&t.f->process, &EngineProcess::installerRequested);
        run(t.upscaler->upscaleTask(entry));
        EXPECT_EQ(t.toasts(), c.toasts) << c.name;
        EXPECT_EQ(installer.count(), c.installerRequests) << c.name;  // started only here
        EXPECT_TRUE(t.jobs().isEmpty()) << c.name;
        // Every condition the cases set is undone, so each case meets only its own blocker.
        t.model().setIsGenerating(false);
        t.f->generation().setInpainting(false);
        t.f->generation().setActiveTool(std::nullopt);
        t.f->client().setOnline(true);
    }
}

// The active tool is read at the moment generation starts; it must be the upscaler's busy reason
// then, and empty again once the task ends and its lease is gone.
TEST_F(Creative, ItHoldsTheBusyGateWhileItRenders) {
    t.f->connect();
    const StoredGeneration entry = t.addImage("SRC", {64, 48});
    std::optional<QString> toolDuring;
    QObject::connect(&t.model(), &StudioModel::isGeneratingChanged, &t.model(), [&] {
        if (t.model().isGenerating()) toolDuring = t.f->generation().activeTool();
    });
    run(t.upscaler->upscaleTask(entry));
    EXPECT_EQ(toolDuring, Upscaler::busyReason);
    EXPECT_EQ(t.f->generation().activeTool(), std::nullopt);
}

// ---- sharp -------------------------------------------------------------------------------------

TEST(Sharp, OnTheStandInTheToolIsInstalledOnceAndTheCanvasShowsTheEnlargedPicture) {
    ToolsFixture t;
    t.f->connect();
    const StoredGeneration entry = t.addImage("SRC", {64, 48});
    t.f->state.canvas().setFeaturedID("SRC");

    // 64 × 48 at 4x gives 256 × 192. The first sharp run on a fresh canvas installs the tool,
    // shown by the download toast.
    run(t.upscaler->fastUpscaleTask(entry, 4));

    EXPECT_EQ(t.toasts(), (QStringList{"Downloading the sharp-upscale tool (~50 MB, one time)…",
                                       "Upscaling 4x…", "✓ Sharp 4x ready — 256×192"}));
    // The canvas remembers the tool is ready, which is why the next run skips the download.
    EXPECT_TRUE(t.f->state.canvas().upscaleToolReady());
    ASSERT_EQ(t.model().history().size(), 2);
    const StoredGeneration made = t.model().history().first();
    EXPECT_EQ(QSize(made.width, made.height), QSize(256, 192));
    // The canvas switches to the new picture, and no job is kept for it.
    EXPECT_EQ(t.f->state.canvas().featuredID(), made.id);
    EXPECT_TRUE(t.jobs().isEmpty());  // the sharp upscale keeps no job

    // The next one needs no download.
    t.toasts().clear();
    // 64 × 48 at 2x gives 128 × 96, with only the progress and ready toasts.
    run(t.upscaler->fastUpscaleTask(entry, 2));
    EXPECT_EQ(t.toasts(), (QStringList{"Upscaling 2x…", "✓ Sharp 2x ready — 128×96"}));
}

// Sharp upscales against the ScriptedEngine. The engine is declared before t so it is built first
// and its base URL exists when t's RunFixture is made.
struct ScriptedSharp : ::testing::Test {
    ScriptedEngine engine;
    ToolsFixture t{QUrl(engine.server.baseUrl())};
    // UP is the picture the scripted upscale names; LATER is added after it, so it is newer, which
    // lets the tests show the canvas follows the engine's reply rather than the newest entry.
    StoredGeneration entry, result, later;

    ScriptedSharp() {
        t.f->connect();
        entry = t.addImage("SRC", {1024, 1024});
        result = t.addImage("UP", {16, 16});
        later = t.addImage("LATER", {16, 16});
        t.f->state.canvas().setFeaturedID("SRC");
        // Default replies: the upscale names UP.png and the install succeeds; tests override these
        // per case.
        engine.server.reply("POST", "/api/upscale", {.body = R"({"file":"UP.png"})"});
        engine.server.reply("POST", "/api/upscale/tool/install", {.body = R"({"installed":true})"});
    }
    // Counts the recorded requests matching method and path; each match adds one as the bool
    // converts to 0 or 1.
    int count(const QString& method, const QString& path) {
        int n = 0;
        for (const RecordedRequest& r : engine.server.requests())
            n += r.method == method && r.path == path;
        return n;
    }
};

TEST_F(ScriptedSharp, TheToolIsInstalledOnlyWhenItIsNotReady) {
    struct Case {
        const char* name;
        bool ready;
        const char* installedReply;
        // probes counts GET /api/upscale/tool and installs counts POST /api/upscale/tool/install.
        // Known ready skips the probe; an unknown state probes once and installs only when the
        // reply says the tool is not installed.
        int probes, installs;
        bool installingToast;
    };
    const QList<Case> cases = {
        {"known ready", true, R"({"installed":false})", 0, 0, false},
        {"not known, but there", false, R"({"installed":true})", 1, 0, false},
        {"missing", false, R"({"installed":false})", 1, 1, true},
    };
    for (const Case& c : cases) {
        // Requests are cleared per case, so counts cover one run and the bodies read after the
        // loop come from the last case only.
        engine.server.clearRequests();
        t.toasts().clear();
        // The ready flag and the probe's reply are both set per case, and every case must leave
        // the tool marked ready.
        t.f->state.canvas().setUpscaleToolReady(c.ready);
        engine.server.reply("GET", "/api/upscale/tool", {.body = c.installedReply});
        run(t.upscaler->fastUpscaleTask(entry, 4));
        EXPECT_EQ(count("GET", "/api/upscale/tool"), c.probes) << c.name;
        EXPECT_EQ(count("POST", "/api/upscale/tool/install"), c.installs) << c.name;
        EXPECT_EQ(t.toasts().contains(Upscaler::installingText), c.installingToast) << c.name;
        EXPECT_TRUE(t.f->state.canvas().upscaleToolReady()) << c.name;
        // The picture the engine named, though another one is newer; 1024 wide gives 4x.
        EXPECT_EQ(t.f->state.canvas().featuredID(), "UP") << c.name;
        EXPECT_EQ(t.toasts().last(), "✓ Sharp 4x ready — 4096×4096") << c.name;
    }
    const QList<QJsonObject> sent = engine.bodies("/api/upscale");
    ASSERT_FALSE(sent.isEmpty());
    // The upscale request names the project, the file within it and the factor.
    EXPECT_EQ(sent[0],
              (QJsonObject{{"project", entry.project}, {"file", "SRC.png"}, {"scale", 4}}));
}

TEST_F(ScriptedSharp, AFailedInstallOrUpscaleIsToldAndChangesNothing) {
    engine.server.reply("GET", "/api/upscale/tool", {.body = R"({"installed":false})"});
    // The install fails with a detail text, which is shown verbatim; readiness stays false and no
    // upscale is sent.
    engine.server.reply("POST", "/api/upscale/tool/install",
                        {.status = 500, .body = R"({"detail":"Disk full."})"});
    run(t.upscaler->fastUpscaleTask(entry, 4));
    EXPECT_EQ(t.toasts(), (QStringList{Upscaler::installingText, "Disk full."}));
    EXPECT_FALSE(t.f->state.canvas().upscaleToolReady());
    EXPECT_EQ(count("POST", "/api/upscale"), 0);

    t.toasts().clear();
    // Marked ready so the second run skips the probe and install and reaches the upscale itself.
    t.f->state.canvas().setUpscaleToolReady(true);
    engine.server.reply("POST", "/api/upscale", {.status = 422, .body = R"({"detail":"Too big"})"});
    run(t.upscaler->fastUpscaleTask(entry, 2));
    // A failing upscale shows fixed wording rather than the engine's detail, and the canvas keeps
    // the source featured.
    EXPECT_EQ(t.toasts(), (QStringList{"Upscaling 2x…", "Could not upscale the image."}));
    EXPECT_EQ(t.f->state.canvas().featuredID(), "SRC");
}

TEST_F(ScriptedSharp, OfflineItSaysSoStartsTheEngineAndSendsNothing) {
    t.f->client().setOnline(false);
    QSignalSpy installer(&t.f->process, &EngineProcess::installerRequested);
    // Cleared after going offline, so the start-up requests from the fixture's constructor are not
    // counted.
    engine.server.clearRequests();
    run(t.upscaler->fastUpscaleTask(entry, 4));
    // No engine is installed: the install sheet opens alone.
    EXPECT_EQ(t.toasts(), QStringList{});
    EXPECT_EQ(installer.count(), 1);
    EXPECT_EQ(count("POST", "/api/upscale"), 0);
}
