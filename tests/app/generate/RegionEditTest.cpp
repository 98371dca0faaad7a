// Region edits: the request body, the answer's file, and the whole road through the run against
// the stand-in engine (and a scripted server for replies the stand-in never gives).
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QTest>

#include "LoopbackServer.h"
#include "RunFixture.h"
#include "app/generate/GenerationRules.h"
#include "app/generate/RegionEdit.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Base request for the body tests: fractional region values, a non-ASCII project name and a prompt
// with spaces around it, so each test can check how these are sent.
RegionEdit fixtureAsk() {
    RegionEdit e;
    e.model = QStringLiteral("sdxl_base_1.0.safetensors");
    e.project = QStringLiteral("Kıyı");
    e.prompt = QStringLiteral("  a red door ");
    e.baseFile = QStringLiteral("20250101-000000_m_seed1_ABCDEF.png");
    e.region = QRectF(10.7, 20.2, 300.9, 200.5);
    e.strength = 0.6;
    return e;
}

// Keys are sorted so the comparison has a fixed order.
QStringList keys(const QJsonObject& o) {
    QStringList k = o.keys();
    k.sort();
    return k;
}

}  // namespace

TEST(RegionEditBody, TheMinimalBodyHoldsExactlyTheNineKeys) {
    const QJsonObject body = fixtureAsk().body();
    EXPECT_EQ(keys(body), (QStringList{"base_file", "h", "model", "project", "prompt", "strength",
                                       "w", "x", "y"}));
    EXPECT_EQ(body["model"].toString(), "sdxl_base_1.0.safetensors");
    EXPECT_EQ(body["project"].toString(), "Kıyı");
    // The prompt keeps its spaces; body() does not trim it.
    EXPECT_EQ(body["prompt"].toString(), "  a red door ");  // sent as typed
    EXPECT_EQ(body["base_file"].toString(), "20250101-000000_m_seed1_ABCDEF.png");
    // Whole pixels, fractions dropped, sent as JSON integers.
    const QByteArray json = QJsonDocument(body).toJson(QJsonDocument::Compact);
    // The compact JSON text is checked instead of the values, since only the text shows integers:
    // 10.7 goes out as 10 and 300.9 as 300, cut off rather than rounded.
    for (const char* part : {"\"x\":10", "\"y\":20", "\"w\":300", "\"h\":200", "\"strength\":0.6"})
        EXPECT_TRUE(json.contains(part)) << part << " in " << json.constData();
}

TEST(RegionEditBody, OptionalKeysAppearOnlyWithAValue) {
    RegionEdit e = fixtureAsk();
    e.negativePrompt = QStringLiteral("blurry");
    // Each optional field gets a positive or non-empty value, so each one's key must appear.
    e.steps = 1;
    e.guidance = 0.5;
    e.loras = {LoRARef{"a.safetensors", 0.8}, LoRARef{"b.safetensors", 1.0}};
    const QJsonObject body = e.body();
    EXPECT_EQ(body["negative_prompt"].toString(), "blurry");
    EXPECT_EQ(body["steps"].toInteger(), 1);
    EXPECT_DOUBLE_EQ(body["guidance"].toDouble(), 0.5);
    const QJsonArray loras = body["loras"].toArray();
    ASSERT_EQ(loras.size(), 2);
    EXPECT_EQ(loras[0].toObject()["file"].toString(), "a.safetensors");
    EXPECT_DOUBLE_EQ(loras[0].toObject()["weight"].toDouble(), 0.8);
    EXPECT_EQ(loras[1].toObject()["file"].toString(), "b.safetensors");

    // Zero steps, zero guidance, an empty negative prompt and no LoRAs leave only the nine base
    // keys.
    e.steps = 0;
    e.guidance = 0;
    e.negativePrompt.clear();
    e.loras.clear();
    EXPECT_EQ(keys(e.body()).size(), 9);
    // Negative steps and guidance are left out as well: only values above zero are sent.
    e.steps = -3;
    e.guidance = -1;
    EXPECT_EQ(keys(e.body()).size(), 9);
}

TEST(RegionEditBody, SeedIsSentOnlyForAWholeNumberWithin64Bits) {
    struct Case {
        const char* text;
        std::optional<QByteArray> sent;
    };
    // Accepted: an optional sign and ASCII digits within the signed 64-bit range, with "+5" sent
    // as 5. Rejected: spaces at either end, decimals, letters, empty text, a lone sign, one past
    // the 64-bit maximum, and digits of another script.
    const Case cases[] = {
        {"42", "\"seed\":42"},
        {"-7", "\"seed\":-7"},
        {"+5", "\"seed\":5"},
        {"9223372036854775807", "\"seed\":9223372036854775807"},
        {"-9223372036854775808", "\"seed\":-9223372036854775808"},
        {" 42", {}},
        {"42 ", {}},
        {"4.2", {}},
        {"abc", {}},
        {"", {}},
        {"+", {}},
        {"9223372036854775808", {}},  // 2^63
        {"٤٢", {}},                   // digits of another script
    };
    for (const Case& c : cases) {
        RegionEdit e = fixtureAsk();
        // fromUtf8 because the table holds UTF-8 literals, including the digits of another script.
        e.seedText = QString::fromUtf8(c.text);
        const QJsonObject body = e.body();
        EXPECT_EQ(body.contains("seed"), c.sent.has_value()) << c.text;
        if (c.sent) {
            // The exact text written in the JSON is matched, so the 64-bit limits are checked
            // digit for digit.
            EXPECT_TRUE(QJsonDocument(body).toJson(QJsonDocument::Compact).contains(*c.sent))
                << c.text;
        }
    }
}

TEST(RegionEditReply, TheResultIsTheNamedEntryElseTheNewest) {
    auto entry = [](const QString& id, const QString& file) {
        StoredGeneration g;
        g.id = id;
        g.file = file;
        return g;
    };
    const QList<StoredGeneration> history = {entry("new", "new.png"), entry("old", "old.png")};
    // writtenFile() takes the "file" string from the reply; a "../" path, a non-string value or
    // text that is not JSON gives nullopt.
    EXPECT_EQ(RegionEdit::writtenFile(R"({"file":"old.png"})"), "old.png");
    EXPECT_EQ(RegionEdit::writtenFile(R"({"file":"../x.png"})"), std::nullopt);
    EXPECT_EQ(RegionEdit::writtenFile(R"({"file":7})"), std::nullopt);
    EXPECT_EQ(RegionEdit::writtenFile("not json"), std::nullopt);
    // result() picks the entry whose file is named; with no name or an unknown one it takes the
    // first entry, the newest, and an empty history gives nullopt.
    EXPECT_EQ(RegionEdit::result(history, QStringLiteral("old.png"))->id, "old");
    EXPECT_EQ(RegionEdit::result(history, std::nullopt)->id, "new");
    EXPECT_EQ(RegionEdit::result(history, QStringLiteral("gone.png"))->id, "new");
    EXPECT_EQ(RegionEdit::result({}, QStringLiteral("x.png")), std::nullopt);
}

namespace {

// A window on the stand-in with one generated image featured and a base model downloaded and
// selected: a region is edited with the model the screen names.
struct RegionRunTest : ::testing::Test {
    std::unique_ptr<RunFixture> f;

    // Each test gets its own fixture; prepare() is a separate void function so it can use ASSERT.
    void SetUp() override { f = std::make_unique<RunFixture>(); }
    // The order matters: an image is made with the flux model first, then the SDXL model is
    // downloaded and selected, and only then is a region set, so the edit has a base image and a
    // model that isInpaintMode accepts.
    void prepare(RunFixture& fx) {
        fx.connect();
        fx.model().setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
        fx.generateOne("a house");
        // If generating did not add exactly one entry, the model's last error is printed with the
        // failure.
        ASSERT_EQ(fx.model().history().size(), 1)
            << fx.model().lastError().value_or("").toStdString();
        fx.download("sdxl_base_1.0.safetensors");
        fx.model().setSelectedModelID("sdxl_base_1.0.safetensors");
        ASSERT_EQ(fx.model().selectedModelID(), "sdxl_base_1.0.safetensors");
        fx.model().setPrompt("a red door");
        fx.model().setSeedText("7");
        // A fractional region; body() cuts it to whole pixels when it is sent.
        fx.generation().setInpaintRegion(QRectF(4.5, 6.9, 20.2, 10.8));
        ASSERT_TRUE(GenerationRules::isInpaintMode(fx.context));
    }
};

}  // namespace

TEST_F(RegionRunTest, ARegionEditAddsTheEditedImageAndShowsIt) {
    prepare(*f);
    const StoredGeneration base = f->model().history().first();
    // Counts inpaintingChanged, which must fire exactly twice: on, then off.
    QSignalSpy inpainting(&f->generation(), &GenerationState::inpaintingChanged);

    run(f->runner.runGenerateTask());

    ASSERT_EQ(f->generation().genQueue().size(), 1);
    const GenJob job = f->generation().genQueue().first();
    // A region job's label is "Region: " followed by the prompt.
    EXPECT_EQ(job.label, "Region: a red door");
    EXPECT_EQ(job.status, GenJob::Status::done) << job.error.value_or("").toStdString();
    EXPECT_EQ(inpainting.count(), 2);  // on, then off
    EXPECT_FALSE(f->generation().inpainting());
    EXPECT_FALSE(f->generation().inpaintRegion());
    // After success the inpainting flag, the region and the armed flag are all cleared.
    EXPECT_FALSE(f->generation().generateArmed());

    ASSERT_EQ(f->model().history().size(), 2);
    const StoredGeneration edited = f->model().history().first();
    EXPECT_NE(edited.id, base.id);
    EXPECT_EQ(edited.modelID, "sdxl_base_1.0.safetensors");  // the region model, selected
    EXPECT_EQ(edited.prompt, "a red door");
    EXPECT_EQ(edited.seed, 7);
    EXPECT_EQ(edited.width, base.width);
    // The edited file is checked at 64x48 pixels.
    EXPECT_TRUE(QImage(*f->model().imageURL(edited)).size() == QSize(64, 48));
    // The new image becomes the featured one, and its prompt goes to the front of the recent
    // prompts.
    EXPECT_EQ(GenerationRules::featured(f->context)->id, edited.id);
    EXPECT_EQ(f->generation().recentPrompts().first(), "a red door");
    EXPECT_TRUE(f->toasts.shown.isEmpty());
}

// A selected model that cannot edit regions (none downloaded, or another checkpoint is the
// region model) makes a whole image with itself: the screen names it, and the Generate control
// says "Generate", not "Generate Region". No other model edits the region behind its back.
TEST_F(RegionRunTest, ASelectedModelThatCannotEditRegionsMakesAWholeImageWithItself) {
    // Runs twice, each time with a new fixture, with and without the SDXL model downloaded.
    for (bool regionModelDownloaded : {false, true}) {
        SCOPED_TRACE(regionModelDownloaded ? "another model downloaded" : "none downloaded");
        f = std::make_unique<RunFixture>();
        f->connect();
        if (regionModelDownloaded) f->download("sdxl_base_1.0.safetensors");
        f->model().setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
        f->generateOne("a house");
        f->model().setPrompt("a red door");
        f->generation().setInpaintRegion(QRectF(0, 0, 10, 10));
        // A flux image is featured and a region is set, yet isInpaintMode is false because the
        // selected model does not edit regions.
        f->state.canvas().setFeaturedID(f->model().history().first().id);
        EXPECT_FALSE(GenerationRules::isInpaintMode(f->context));
        const qsizetype before = f->model().history().size();

        run(f->runner.runGenerateTask());

        EXPECT_TRUE(f->toasts.shown.isEmpty());
        ASSERT_EQ(f->generation().genQueue().size(), 1);
        // A plain job: the label is the prompt alone, with no "Region: " in front.
        EXPECT_EQ(f->generation().genQueue().first().label, "a red door");
        ASSERT_EQ(f->model().history().size(), before + 1);
        // The new entry comes from the selected flux model, not from the downloaded SDXL one.
        EXPECT_EQ(f->model().history().first().modelID, "flux_2_klein_4b_q6p.ckpt");
        EXPECT_EQ(f->model().history().first().prompt, "a red door");
    }
}

// Generate on the home page (or in a studio) never edits a region of the canvas's image.
TEST_F(RegionRunTest, NoRegionEditAwayFromTheCanvas) {
    prepare(*f);
    // The home page in photo mode and a non-home page in audio mode both leave region mode off.
    for (bool home : {true, false}) {
        f->state.workspace().setShowHome(home);
        f->state.workspace().setAppMode(home ? AppMode::photo : AppMode::audio);
        EXPECT_FALSE(GenerationRules::isInpaintMode(f->context));
    }
    f->state.workspace().setShowHome(false);
    f->state.workspace().setAppMode(AppMode::photo);
    // Region mode returns only off the home page in photo mode.
    EXPECT_TRUE(GenerationRules::isInpaintMode(f->context));
}

TEST_F(RegionRunTest, TheEditWorksOnTheImageOnScreenNotTheNewest) {
    prepare(*f);
    // prepare() leaves one image; a second generation becomes the newest, and the older one is
    // then featured again.
    const StoredGeneration older = f->model().history().first();
    f->generateOne("a second house");
    ASSERT_EQ(f->model().history().size(), 2);
    f->model().setPrompt("a red door");
    f->generation().setInpaintRegion(QRectF(1, 1, 8, 8));
    f->state.canvas().setFeaturedID(older.id);

    // Look at the request the stand-in received through the manifest it wrote.
    run(f->runner.runGenerateTask());
    ASSERT_EQ(f->model().history().size(), 3);
    EXPECT_EQ(f->generation().genQueue().first().status, GenJob::Status::done);
    // The stand-in copies the base picture; its pixels outside the region are the older one's.
    const QImage edited(*f->model().imageURL(f->model().history().first()));
    const QImage source(*f->model().imageURL(older));
    // Pixel (60, 40) lies outside the region (1, 1, 8, 8), so it matching the older image's pixel
    // shows that the older image was used as the base.
    EXPECT_EQ(edited.pixelColor(60, 40), source.pixelColor(60, 40));
}

namespace {

// Scripted engine: it answers the calls made while connecting, lists sdxl_base.ckpt as downloaded,
// and holds two hand-written 8x8 entries, OLD and NEW, with OLD featured; each test adds its own
// /api/inpaint reply.
struct ScriptedRegion {
    LoopbackServer server;
    std::unique_ptr<RunFixture> f;
    ScriptedRegion() {
        server.reply("GET", "/api/status", {.body = R"({"status":"ok"})"});
        server.reply("POST", "/api/config/output", {.body = R"({"path":"x"})"});
        server.reply("GET", "/api/config",
                     {.body = R"({"models":[{"id":"flux_2_klein_4b_q6p.ckpt","label":"Klein"},
                                            {"id":"sdxl_base.ckpt","label":"SDXL"}]})"});
        server.reply("GET", "/api/fast/status", {.body = "{}"});
        server.reply("GET", "/api/dt/models",
                     {.body = R"([{"ckpt":"sdxl_base.ckpt","label":"SDXL","family":"SDXL",
                                   "downloaded":true}])"});
        f = std::make_unique<RunFixture>(StandinEngine::Options{}, QUrl(server.baseUrl()));
        f->connect();
        // Two images written by hand, the older one on screen.
        const QString dir = f->model().service().store().projectDir(f->model().selectedProject());
        QDir().mkpath(dir);
        // OLD is prepended first and NEW second, so NEW ends up first in the history as the
        // newest.
        for (const char* id : {"OLD", "NEW"}) {
            StoredGeneration g;
            g.id = id;
            g.file = QStringLiteral("%1.png").arg(id);
            g.project = f->model().selectedProject();
            g.width = 8;
            g.height = 8;
            // Both entries get the same fixed creation time.
            g.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000).toUTC();
            QImage(8, 8, QImage::Format_ARGB32).save(QDir(dir).filePath(g.file));
            GenerationStore::prependEntry(dir, g);
        }
        // refresh() reloads the history, so the two hand-written entries are seen.
        run(f->model().refresh());
        f->model().setSelectedModelID(QStringLiteral("sdxl_base.ckpt"));
        f->model().setPrompt("p");
        f->generation().setInpaintRegion(QRectF(0, 0, 4, 4));
        f->state.canvas().setFeaturedID(QStringLiteral("OLD"));
    }
    // Runs the whole generate task and returns the newest job in the queue.
    GenJob runAndGetJob() {
        run(f->runner.runGenerateTask());
        return f->generation().genQueue().first();
    }
};

}  // namespace

TEST(RegionEditErrors, TheJobCarriesTheEnginesWordsAndNothingIsReloaded) {
    struct Case {
        int status;
        QByteArray body;
        const char* text;
    };
    // A string detail is shown as sent; an empty body or a non-string detail gives "Engine error
    // (HTTP n)." with the status code.
    const Case cases[] = {
        {500, R"({"detail":"Out of memory while repainting."})", "Out of memory while repainting."},
        {404, "", "Engine error (HTTP 404)."},
        {422, R"({"detail":42})", "Engine error (HTTP 422)."},
    };
    for (const Case& c : cases) {
        // Each case builds a new ScriptedRegion, so it runs against its own server and queue.
        ScriptedRegion s;
        s.server.reply("POST", "/api/inpaint", {.status = c.status, .body = c.body});
        const GenJob job = s.runAndGetJob();
        EXPECT_EQ(job.status, GenJob::Status::failed);
        EXPECT_EQ(job.error, c.text);
        EXPECT_EQ(job.label, "Region: p");
        EXPECT_FALSE(s.f->generation().inpainting());
        EXPECT_FALSE(s.f->generation().inpaintRegion());
        EXPECT_TRUE(s.f->toasts.shown.isEmpty());
        // featuredID is empty after the failed edit, although OLD was featured before the run.
        EXPECT_FALSE(s.f->state.canvas().featuredID());
    }
}

TEST(RegionEditErrors, TheRequestGoesAsJsonWithTheImageOnScreen) {
    ScriptedRegion s;
    s.server.reply("POST", "/api/inpaint", {.body = R"({"file":"OLD.png"})"});
    s.runAndGetJob();
    RecordedRequest sent;
    // The last recorded /api/inpaint request is kept.
    for (const auto& r : s.server.requests())
        if (r.path == "/api/inpaint") sent = r;
    // startsWith allows a charset parameter after the media type.
    EXPECT_TRUE(sent.header("Content-Type").startsWith("application/json"));
    const QJsonObject body = QJsonDocument::fromJson(sent.body).object();
    // base_file is the featured OLD.png, not the newest NEW.png.
    EXPECT_EQ(body["base_file"].toString(), "OLD.png");
    EXPECT_EQ(body["model"].toString(), "sdxl_base.ckpt");
    EXPECT_EQ(body["prompt"].toString(), "p");
}

TEST(RegionEditErrors, TheEditedImageShownIsTheOneTheEngineNamed) {
    struct Case {
        QByteArray reply;
        std::optional<QString> featured;
    };
    // featuredID is set only when the named file is not the newest entry; when the result is the
    // newest, or the reply names no file or an unknown one, result() falls back to the newest and
    // featuredID stays empty.
    const Case cases[] = {
        {R"({"file":"OLD.png"})", QStringLiteral("OLD")},  // named and not the newest
        {R"({"file":"NEW.png"})", std::nullopt},           // the newest shows anyway
        {R"({})", std::nullopt},
        {R"({"file":"missing.png"})", std::nullopt},
    };
    for (const Case& c : cases) {
        ScriptedRegion s;
        s.server.reply("POST", "/api/inpaint", {.body = c.reply});
        const GenJob job = s.runAndGetJob();
        EXPECT_EQ(job.status, GenJob::Status::done);
        EXPECT_EQ(s.f->state.canvas().featuredID(), c.featured) << c.reply.constData();
    }
}

TEST(RegionRunCancel, CancelEndsARegionEditAsFailedAndClearsItsState) {
    // workMs of 60000 keeps the engine busy long enough for the cancel to arrive during the run.
    RunFixture f({.workMs = 60000});
    f.connect();
    f.download("sdxl_base_1.0.safetensors");
    f.model().setSelectedModelID("sdxl_base_1.0.safetensors");
    // An image already in the project (generating one would take the engine's full minute).
    const QString dir = f.model().service().store().projectDir(f.model().selectedProject());
    QDir().mkpath(dir);
    StoredGeneration base;
    base.id = "BASE";
    base.file = "base.png";
    base.project = f.model().selectedProject();
    base.width = 32;
    base.height = 32;
    base.createdAt = QDateTime::fromSecsSinceEpoch(1'750'000'000).toUTC();
    QImage(32, 32, QImage::Format_ARGB32).save(QDir(dir).filePath(base.file));
    // The entry is prepended by hand, and refresh() then loads it as the project's only image.
    GenerationStore::prependEntry(dir, base);
    run(f.model().refresh());
    f.model().setPrompt("a red door");
    f.generation().setInpaintRegion(QRectF(2, 2, 10, 10));
    QSignalSpy ended(&f.runner, &GenerationRun::runEnded);

    // runGenerate() returns while the edit is still running; the test then waits for runEnded.
    f.runner.runGenerate();
    ASSERT_TRUE(f.generation().inpainting());
    // Polls the engine's /api/status until "busy" is true, for up to 15 s, so the cancel reaches a
    // running edit.
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            const QByteArray status = run(f.client().getBytes("/api/status"));
            return QJsonDocument::fromJson(status).object().value("busy").toBool();
        },
        15000));
    // The cancel goes straight through the client, not through a card.
    GenQueue::requestCancel(f.client());

    ASSERT_TRUE(ended.wait(15000));
    const GenJob job = f.generation().genQueue().first();
    EXPECT_EQ(job.status, GenJob::Status::failed);
    EXPECT_EQ(job.error, "Generation cancelled.");
    EXPECT_FALSE(f.generation().inpainting());
    EXPECT_FALSE(f.generation().inpaintRegion());
    // History still holds only BASE: the cancelled edit added no image.
    EXPECT_EQ(f.model().history().size(), 1);
}
