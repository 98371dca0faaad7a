// The inpaint editor's engine edits: the requests they send, where their results go (the
// editor, the canvas, the next edit's base), what stops them, and how failures read.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <atomic>

#include "ToolsFixture.h"
#include "app/canvas/PrivateTempDir.h"
#include "app/generate/BusyGate.h"
#include "app/tools/EngineEditCall.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The keys are sorted so the expected list can be written alphabetically, whatever order keys()
// returns them in.
QStringList sortedKeys(const QJsonObject& o) {
    QStringList k = o.keys();
    k.sort();
    return k;
}

// A 64×48 base whose project name has a non-ASCII letter, so the body test sees that the name
// passes through unchanged.
StoredGeneration sampleBase() {
    StoredGeneration g;
    g.id = "BASE";
    g.file = "base.png";
    g.project = "Kıyı";
    g.width = 64;
    g.height = 48;
    return g;
}

// A mask file in the user's private folder, as the inpaint editor leaves it.
QString privateMask(QSize size, QRect white) {
    // With no private folder the helper returns an empty path. Callers that need a real mask
    // assert that it is non-empty.
    const auto dir = PrivateTempDir::path();
    if (!dir) return {};
    QByteArray png;
    {
        // The buffer lives in its own scope, so it is closed before the encoded bytes are handed
        // to writeNew.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        maskImage(size, white).save(&buffer, "PNG");
    }
    // writeNew fills the XXXXXX part of the pattern with a fresh name. If the write fails,
    // value_or turns the result into an empty path.
    return PrivateTempDir::writeNew(*dir, "mask-XXXXXX.png", png).value_or(QString());
}

}  // namespace

// ---- requests ----------------------------------------------------------------------------------

TEST(EngineImageEditsBody, AMaskInpaintSendsZerosTheMaskAndTheFixedSettings) {
    // The prompt has a leading space, and the check below shows it is sent untrimmed.
    const QJsonObject body = EngineImageEdits::inpaintBody("sd_v1.5_f16.ckpt", sampleBase(),
                                                           "/run/m.png", " a door", 0.7);
    EXPECT_EQ(sortedKeys(body),
              (QStringList{"base_file", "guidance", "h", "mask_path", "model", "project", "prompt",
                           "steps", "strength", "w", "x", "y"}));
    EXPECT_EQ(body["model"].toString(), "sd_v1.5_f16.ckpt");
    EXPECT_EQ(body["project"].toString(), "Kıyı");
    EXPECT_EQ(body["base_file"].toString(), "base.png");
    EXPECT_EQ(body["prompt"].toString(), " a door");
    EXPECT_EQ(body["mask_path"].toString(), "/run/m.png");
    EXPECT_EQ(body["strength"].toDouble(), 0.7);
    EXPECT_EQ(body["guidance"].toDouble(), 4.0);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    for (const char* whole : {"\"x\":0", "\"y\":0", "\"w\":0", "\"h\":0", "\"steps\":18"})
        EXPECT_TRUE(json.contains(whole)) << whole << " in " << json.constData();
}

// An expansion sends no mask and no region. The side and prompt come from the caller, while amount
// 256, steps 18 and strength 0.95 are fixed.
TEST(EngineImageEditsBody, AnExpansionSendsTheSideAndItsFixedAmountStrengthAndSteps) {
    const QJsonObject body =
        EngineImageEdits::outpaintBody("sd_v1.5_f16.ckpt", sampleBase(), "left", "sea");
    EXPECT_EQ(sortedKeys(body), (QStringList{"amount", "base_file", "model", "project", "prompt",
                                             "side", "steps", "strength"}));
    EXPECT_EQ(body["side"].toString(), "left");
    EXPECT_EQ(body["prompt"].toString(), "sea");
    EXPECT_EQ(body["strength"].toDouble(), 0.95);
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    for (const char* whole : {"\"amount\":256", "\"steps\":18"})
        EXPECT_TRUE(json.contains(whole)) << whole << " in " << json.constData();
    EXPECT_EQ(EngineImageEdits::expandJobLabel("top", "sky"), "Expand top: sky");
}

// ---- on a scripted engine
// ------------------------------------------------------------------------

struct ScriptedEdits : ::testing::Test {
    // Declared before t, so the fixture is destroyed before the server it talks to.
    ScriptedEngine engine;
    std::unique_ptr<ToolsFixture> t;
    // Added in the order BASE, RESULT, LATER in SetUp, so LATER is the newest history entry.
    StoredGeneration base, result, later;
    // Whether the mask file was there while the engine was asked.
    std::atomic<bool> maskPresentAtRequest{false};

    // Also called again by a test below to rebuild the fixture for each case. The scripted engine
    // and its handlers survive the rebuild.
    void SetUp() override {
        t = std::make_unique<ToolsFixture>(QUrl(engine.server.baseUrl()));
        t->f->connect();
        // The engine's result, and a picture of a batch that finished after it: the newest.
        base = t->addImage("BASE", {64, 48});
        result = t->addImage("RESULT", {64, 48});
        later = t->addImage("LATER", {64, 48});
        t->f->state.canvas().setFeaturedID("BASE");
    }
    // The handler records whether the mask file exists at the moment of the request. It has to be
    // checked there, because the file is gone once the request ends.
    void answerWith(const QString& path, ScriptedReply reply) {
        engine.server.handle("POST", path, [this, reply](const RecordedRequest& r) {
            const QString mask =
                QJsonDocument::fromJson(r.body).object().value("mask_path").toString();
            // An expansion sends no mask_path, so for expansions this stays false.
            maskPresentAtRequest = !mask.isEmpty() && QFile::exists(mask);
            return reply;
        });
    }
};

TEST_F(ScriptedEdits, AnInpaintSendsTheMaskFromThePrivateFolderAndShowsTheNamedResult) {
    answerWith("/api/inpaint", {.body = R"({"file":"RESULT.png"})"});
    QTemporaryDir elsewhere;
    // The mask sits outside the private folder, so the edit must copy it in rather than send this
    // path.
    const QString mask = elsewhere.filePath("kelmora-mask.png");
    maskImage({64, 48}, {8, 8, 16, 16}).save(mask);

    // run drives the coroutine until the edit has finished, including the reply and its
    // bookkeeping.
    run(t->edits->applyInpaintTask(base, mask, "a red door", 0.8));

    const QList<QJsonObject> sent = engine.bodies("/api/inpaint");
    ASSERT_EQ(sent.size(), 1);
    const QString handed = sent[0]["mask_path"].toString();
    EXPECT_TRUE(EngineEditCall::inPrivateFolder(handed)) << handed.toStdString();
    EXPECT_TRUE(maskPresentAtRequest);
    EXPECT_FALSE(QFile::exists(handed));  // removed when the request ended
    EXPECT_TRUE(QFile::exists(mask));     // the caller's own file is left alone
    // The model is the fixture's region model, not something the caller chose.
    EXPECT_EQ(sent[0]["model"].toString(), kRegionModel);
    EXPECT_EQ(sent[0]["base_file"].toString(), "BASE.png");
    EXPECT_EQ(sent[0]["strength"].toDouble(), 0.8);

    // The engine named its picture: that one is the result, not the newer one beside it.
    EXPECT_EQ(t->overlays().inpaintResultURL(), t->model().imageURL(result));
    EXPECT_EQ(t->f->state.canvas().featuredID(), "RESULT");
    // Nothing set an editor base in this test, and an inpaint does not set one.
    EXPECT_EQ(t->overlays().inpaintBase(), std::nullopt);  // an inpaint keeps the editor's base
    ASSERT_EQ(t->jobs().size(), 1);
    EXPECT_EQ(t->jobs()[0].label, "Inpaint: a red door");
    EXPECT_EQ(t->jobs()[0].model, kRegionModel);
    EXPECT_EQ(t->jobs()[0].status, GenJob::Status::done);
    EXPECT_FALSE(t->overlays().inpaintBusy());
    EXPECT_TRUE(t->toasts().isEmpty()) << t->toasts().join(" | ").toStdString();
}

// A mask already in the private folder is sent under its own path, with no copy, and is then
// deleted like a copied one.
TEST_F(ScriptedEdits, AMaskAlreadyInThePrivateFolderIsTakenOverAndRemoved) {
    answerWith("/api/inpaint", {.body = R"({"file":"RESULT.png"})"});
    const QString mask = privateMask({64, 48}, {0, 0, 10, 10});
    ASSERT_FALSE(mask.isEmpty());
    run(t->edits->applyInpaintTask(base, mask, "p", 0.5));
    ASSERT_EQ(engine.bodies("/api/inpaint").size(), 1);
    EXPECT_EQ(engine.bodies("/api/inpaint")[0]["mask_path"].toString(), mask);
    EXPECT_TRUE(maskPresentAtRequest);
    EXPECT_FALSE(QFile::exists(mask));
}

// The base is set first, so the move to the result after the expansion can be seen.
TEST_F(ScriptedEdits, AnExpansionWithoutPromptSendsTheDefaultAndMovesTheBaseToItsResult) {
    answerWith("/api/outpaint", {.body = R"({"file":"RESULT.png"})"});
    t->overlays().setInpaintBase(base);

    run(t->edits->applyOutpaintTask(base, "left", ""));

    const QList<QJsonObject> sent = engine.bodies("/api/outpaint");
    ASSERT_EQ(sent.size(), 1);
    // The empty prompt is replaced by the default before sending, and the job label at 479 uses
    // the replacement too.
    EXPECT_EQ(sent[0]["prompt"].toString(), EngineImageEdits::defaultExpandPrompt);
    EXPECT_EQ(sent[0]["side"].toString(), "left");
    EXPECT_EQ(sent[0]["amount"].toInt(), 256);
    EXPECT_EQ(sent[0]["strength"].toDouble(), 0.95);
    ASSERT_EQ(t->jobs().size(), 1);
    EXPECT_EQ(t->jobs()[0].label, "Expand left: seamless continuation of the scene, same style");
    // The editor now holds the expanded picture, so the next expansion builds on it.
    EXPECT_EQ(t->overlays().inpaintBase(), result);
    EXPECT_EQ(t->overlays().inpaintResultURL(), t->model().imageURL(result));
    EXPECT_EQ(t->f->state.canvas().featuredID(), "RESULT");
}

// The user opened the editor on another image, or chose another image on the canvas, while an
// edit ran: its result goes to the history, and neither the editor's image and result pane nor
// the canvas is taken from what the user chose. Left as it was, the result shows.
TEST_F(ScriptedEdits, AnEditEndingAfterTheUserChoseAnotherImageLeavesTheirChoice) {
    // Both paths are answered because the cases below mix inpaints and expansions.
    answerWith("/api/outpaint", {.body = R"({"file":"RESULT.png"})"});
    answerWith("/api/inpaint", {.body = R"({"file":"RESULT.png"})"});
    struct Case {
        const char* name;
        bool expand;
        bool reopen;  // the editor is opened on LATER meanwhile
        bool choose;  // LATER is chosen on the canvas meanwhile
    };
    // The last case changes nothing and is the control: the result lands everywhere as usual.
    for (const Case& c : {Case{"expand, editor reopened", true, true, false},
                          Case{"expand, canvas choice", true, false, true},
                          Case{"inpaint, editor reopened and canvas choice", false, true, true},
                          Case{"expand, nothing chosen", true, false, false}}) {
        SCOPED_TRACE(c.name);
        t->overlays().setInpaintBase(base);
        t->overlays().setInpaintResultURL(std::nullopt);
        t->f->state.canvas().setFeaturedID("BASE");
        // The task starts at once and suspends on its request, so the changes on the next two
        // lines happen while the edit is in flight.
        QCoro::Task<> edit = c.expand
                                 ? t->edits->applyOutpaintTask(base, "left", "sea")
                                 : t->edits->applyInpaintTask(
                                       base, privateMask({64, 48}, {0, 0, 10, 10}), "a door", 0.5);
        if (c.reopen) t->overlays().setInpaintBase(later);
        if (c.choose) t->f->state.canvas().setFeaturedID("LATER");
        run(std::move(edit));
        EXPECT_TRUE(t->toasts().isEmpty()) << t->toasts().join(" | ").toStdString();
        EXPECT_FALSE(t->overlays().inpaintBusy());
        if (c.reopen) {
            EXPECT_EQ(t->overlays().inpaintBase(), later);
            // Still nullopt from the reset above: a reopened editor is not given the finished
            // result.
            EXPECT_EQ(t->overlays().inpaintResultURL(), std::nullopt);
        } else {
            // When left alone, an expansion moves the editor's base to its result, while an
            // inpaint keeps the base it started from.
            EXPECT_EQ(t->overlays().inpaintBase(), c.expand ? result : base);
            EXPECT_EQ(t->overlays().inpaintResultURL(), t->model().imageURL(result));
        }
        EXPECT_EQ(t->f->state.canvas().featuredID(),
                  std::optional<QString>(c.choose ? "LATER" : "RESULT"));
    }
}

TEST_F(ScriptedEdits, WithoutANamedFileTheNewestEntryIsTheResult) {
    // The reply has a url but no file name, so the result is taken from history instead.
    answerWith("/api/outpaint", {.body = R"({"url":"/api/image/x/y.png"})"});
    run(t->edits->applyOutpaintTask(base, "top", "sky"));
    // LATER is the newest entry, so the base moves to LATER rather than to RESULT.
    EXPECT_EQ(t->overlays().inpaintBase(), later);
}

TEST_F(ScriptedEdits, FailuresAreToldWithTheToolsPrefixAndChangeNothing) {
    struct Case {
        ScriptedReply reply;
        QString text;
    };
    // Covers a JSON detail used as the message, a non-JSON body reduced to its HTTP status, and a
    // 429 whose detail is passed through.
    const QList<Case> cases = {
        {{.status = 404, .body = R"({"detail":"Base image not found: BASE.png"})"},
         "Base image not found: BASE.png"},
        {{.status = 500, .body = "<html>oops</html>"}, "Engine error (HTTP 500)."},
        {{.status = 429, .body = R"({"detail":"The engine is busy with another generation."})"},
         "The engine is busy with another generation."},
    };
    // Set beforehand so that every failure can be shown to leave them untouched.
    t->overlays().setInpaintBase(base);
    t->overlays().setInpaintResultURL("/earlier/result.png");
    for (const Case& c : cases) {
        for (const bool expand : {false, true}) {
            t->toasts().clear();
            // Each run registers its own reply for the endpoint being tried.
            answerWith(expand ? "/api/outpaint" : "/api/inpaint", c.reply);
            const QString mask = expand ? QString() : privateMask({64, 48}, {0, 0, 4, 4});
            if (expand)
                run(t->edits->applyOutpaintTask(base, "right", "x"));
            else
                run(t->edits->applyInpaintTask(base, mask, "x", 0.5));
            const QString prefix = expand ? "Expand failed: " : "Inpaint failed: ";
            EXPECT_EQ(t->toasts(), QStringList{prefix + c.text});
            // The end-to-end test reverses jobs() into run order, so first() here is the job of
            // this run.
            EXPECT_EQ(t->jobs().first().status, GenJob::Status::failed);
            EXPECT_EQ(t->jobs().first().error, c.text);
            EXPECT_EQ(t->overlays().inpaintBase(), base);
            EXPECT_EQ(t->overlays().inpaintResultURL(), "/earlier/result.png");
            EXPECT_EQ(t->f->state.canvas().featuredID(), "BASE");
            EXPECT_FALSE(t->overlays().inpaintBusy());
            if (!expand) {
                // The mask is deleted on failure as well as on success.
                EXPECT_FALSE(QFile::exists(mask));
            }
        }
    }
}

// The engine is held in a unique_ptr so it can be destroyed while the fixture still points at its
// address.
TEST(EngineImageEditsDown, AStoppedEngineReadsAsTheConnectionFailure) {
    auto engine = std::make_unique<ScriptedEngine>();
    ToolsFixture t(QUrl(engine->server.baseUrl()));
    t.f->connect();
    const StoredGeneration base = t.addImage("BASE", {64, 48});
    engine.reset();  // the engine stops; the window has not noticed yet

    // The request finds nothing listening, and the failure reads as a connection error under the
    // Expand prefix.
    run(t.edits->applyOutpaintTask(base, "right", "x"));

    EXPECT_EQ(t.toasts(), QStringList{"Expand failed: Could not connect to the server."});
    ASSERT_EQ(t.jobs().size(), 1);
    EXPECT_EQ(t.jobs()[0].status, GenJob::Status::failed);
    EXPECT_FALSE(t.overlays().inpaintBusy());
}

// ---- what stops an edit ------------------------------------------------------------------------

TEST_F(ScriptedEdits, ABusyEditorTheBusyGateAnOfflineEngineOrNoModelStopBeforeAnyJob) {
    // Expected for both edits when a start script is configured but the engine is offline.
    const QString offline = "The engine is offline — start it from the banner on Home.";
    QTemporaryDir scripts;
    const QString script = scripts.filePath("start-engine.sh");
    // Creates an empty file, so the configured start-script path points at something that exists.
    ASSERT_TRUE(QFile(script).open(QIODevice::WriteOnly));
    struct Case {
        const char* name;
        std::function<void(ToolsFixture&)> arrange;
        QStringList inpaintToasts;
        QStringList expandToasts;
        // Install sheets asked for by the two edits together.
        int sheets = 0;
    };
    const QList<Case> cases = {
        {"editor busy", [](ToolsFixture& x) { x.overlays().setInpaintBusy(true); }, {}, {}},
        {"a batch runs",
         [](ToolsFixture& x) { x.f->generation().setGenerateArmed(true); },
         {"A generation is running."},
         {"A generation is running."}},
        {"a region edit runs",
         [](ToolsFixture& x) { x.f->generation().setInpainting(true); },
         {"A region edit is running."},
         {"A region edit is running."}},
        // Said, never started: the editor stays open.
        {"engine offline",
         [script](ToolsFixture& x) {
             // Written to QSettings, which stays in effect across the later cases too.
             QSettings().setValue(EngineProcess::engineScriptPathKey, script);
             x.f->client().setOnline(false);
         },
         {offline},
         {offline}},
        // Nothing to start: the install sheet, as for Generate, and no toast sending the user
        // to Home past it.
        {"no engine installed",
         [](ToolsFixture& x) {
             // With no start script there is nothing to start, so each edit asks for the installer
             // instead of toasting.
             QSettings().remove(EngineProcess::engineScriptPathKey);
             x.f->client().setOnline(false);
         },
         {},
         {},
         2},
        {"only a control model",
         [this](ToolsFixture& x) {
             // The only model listed is a control model, so neither edit finds a model it can use,
             // and each reports its own text.
             engine.server.reply("GET", "/api/dt/models",
                                 {.body = R"([{"ckpt":"flux_1_canny_dev_q5p.ckpt","label":"C",
                                               "family":"FLUX","downloaded":true}])"});
             run(x.f->client().refreshDTModels());
         },
         {EngineImageEdits::noInpaintModelText},
         {EngineImageEdits::noExpandModelText}},
    };
    answerWith("/api/inpaint", {.body = R"({"file":"RESULT.png"})"});
    answerWith("/api/outpaint", {.body = R"({"file":"RESULT.png"})"});
    for (const Case& c : cases) {
        // Each case starts from a fresh fixture, so busy flags and online state from the previous
        // case do not carry over.
        SetUp();
        c.arrange(*t);
        // The spy is attached after arrange, so it counts only the sheets requested by the two
        // edits.
        QSignalSpy installer(&t->f->process, &EngineProcess::installerRequested);
        const QString mask = privateMask({64, 48}, {0, 0, 4, 4});
        run(t->edits->applyInpaintTask(base, mask, "x", 0.5));
        EXPECT_EQ(t->toasts(), c.inpaintToasts) << c.name;
        // Even a stopped edit deletes its mask.
        EXPECT_FALSE(QFile::exists(mask)) << c.name;
        t->toasts().clear();
        run(t->edits->applyOutpaintTask(base, "left", "x"));
        EXPECT_EQ(t->toasts(), c.expandToasts) << c.name;
        // Stopped edits never create a job, so the stop happens before any bookkeeping.
        EXPECT_TRUE(t->jobs().isEmpty()) << c.name;
        EXPECT_EQ(installer.count(), c.sheets) << c.name;  // nor is the engine started
    }
    // Across all cases, no request reached the engine.
    EXPECT_TRUE(engine.bodies("/api/inpaint").isEmpty());
    EXPECT_TRUE(engine.bodies("/api/outpaint").isEmpty());
}

TEST_F(ScriptedEdits, OnlyOneEditRunsAtATime) {
    // The 300 ms delay keeps the first expansion in flight while the others are tried.
    answerWith("/api/outpaint",
               {.body = R"({"file":"RESULT.png"})", .delay = std::chrono::milliseconds(300)});
    // Not awaited yet: the edit runs to its request and suspends, leaving the editor busy.
    QCoro::Task<> first = t->edits->applyOutpaintTask(base, "left", "a");
    EXPECT_TRUE(t->overlays().inpaintBusy());
    run(t->edits->applyOutpaintTask(base, "right", "b"));  // ignored at once
    const QString mask = privateMask({64, 48}, {0, 0, 4, 4});
    run(t->edits->applyInpaintTask(base, mask, "c", 0.5));  // so is an inpaint
    // An inpaint that is turned away still deletes its mask.
    EXPECT_FALSE(QFile::exists(mask));
    run(std::move(first));
    EXPECT_EQ(engine.bodies("/api/outpaint").size(), 1);
    EXPECT_TRUE(engine.bodies("/api/inpaint").isEmpty());
    // Only the first edit made a job. The rejected ones left no trace and no toast.
    EXPECT_EQ(t->jobs().size(), 1);
    EXPECT_TRUE(t->toasts().isEmpty());
}

// ---- end to end on the stand-in ----------------------------------------------------------------

TEST(EngineImageEditsOnStandin, ExpansionsBuildOnEachOtherWhileInpaintsKeepTheirBase) {
    // A default-constructed fixture connected with a region model, so each edit produces a real
    // picture of the stated size.
    ToolsFixture t;
    t.connectWithRegionModel();
    const StoredGeneration base = t.addImage("BASE", {64, 48});
    t.overlays().setInpaintBase(base);

    run(t.edits->applyOutpaintTask(*t.overlays().inpaintBase(), "left", "more shore"));
    const auto first = t.overlays().inpaintBase();
    ASSERT_TRUE(first && first->id != base.id) << t.toasts().join(" | ").toStdString();
    // Expanding left adds the fixed 256 to the width and leaves the height alone: 64 + 256 = 320.
    EXPECT_EQ(QSize(first->width, first->height), QSize(64 + 256, 48));
    // Built on the first result. Expanding top adds 256 to the height, and the empty prompt
    // becomes the default.
    run(t.edits->applyOutpaintTask(*t.overlays().inpaintBase(), "top", ""));
    const auto second = t.overlays().inpaintBase();
    ASSERT_TRUE(second && second->id != first->id);
    EXPECT_EQ(QSize(second->width, second->height), QSize(64 + 256, 48 + 256));
    EXPECT_EQ(second->prompt, EngineImageEdits::defaultExpandPrompt);

    // Two inpaints on the expanded picture: both start from it.
    for (const char* prompt : {"a boat", "a gull"}) {
        // The mask is sized to the expanded picture: 320 wide and 48 + 256 = 304 high.
        const QString mask = privateMask({320, 304}, {10, 10, 40, 40});
        run(t.edits->applyInpaintTask(*t.overlays().inpaintBase(), mask, prompt, 0.9));
        EXPECT_EQ(t.overlays().inpaintBase(), second);
        EXPECT_FALSE(QFile::exists(mask));
    }
    // BASE, two expansions and two inpaints make five entries, with the newest first.
    ASSERT_EQ(t.model().history().size(), 5);
    const StoredGeneration newest = t.model().history().first();
    EXPECT_EQ(newest.prompt, "a gull");
    EXPECT_EQ(QSize(newest.width, newest.height), QSize(320, 304));
    EXPECT_EQ(t.overlays().inpaintResultURL(), t.model().imageURL(newest));
    EXPECT_EQ(t.f->state.canvas().featuredID(), newest.id);
    QStringList labels;
    for (const GenJob& j : t.jobs()) {
        // Prepending reverses jobs() into the order the edits ran.
        labels.prepend(j.label);
        EXPECT_EQ(j.status, GenJob::Status::done) << j.error.value_or("").toStdString();
    }
    EXPECT_EQ(labels, (QStringList{"Expand left: more shore",
                                   "Expand top: seamless continuation of the scene, same style",
                                   "Inpaint: a boat", "Inpaint: a gull"}));
    EXPECT_TRUE(t.toasts().isEmpty()) << t.toasts().join(" | ").toStdString();
}
