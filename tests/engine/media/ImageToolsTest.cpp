// Image tools and logos: how every call words its results, the logo request bodies, where a
// logo may be loaded from, and the files the stand-in engine really writes.
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <functional>

#include "Coro.h"
#include "LoopbackServer.h"
#include "MediaFixtures.h"
#include "StandinEngine.h"
#include "ToolsFixtures.h"
#include "engine/media/EngineImageTools.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using test::kBadName;
using test::kMissing;
using test::LoopbackServer;
using test::outcome;

namespace {

// Turns a cutout result into one string. Only a file without an error, or an error with no file
// and a zero size, is a consistent state; anything else reads "invalid". For example, file
// a_cut.png at 640 by 480 gives "file:a_cut.png 640x480".
QString cutoutOutcome(const CutoutResult& r) {
    if (r.file && !r.error)
        return QStringLiteral("file:%1 %2x%3").arg(*r.file).arg(r.width).arg(r.height);
    if (r.error && !r.file && r.width == 0 && r.height == 0) return "error:" + *r.error;
    return "invalid";
}

// An error that comes with results reads "invalid". Without an error, the file names are joined by
// commas, and an empty list gives "files:".
QString logoOutcome(const LogoGeneration& g) {
    if (g.error) return g.results.isEmpty() ? "error:" + *g.error : "invalid";
    QStringList files;
    for (const auto& r : g.results) files << r.file;
    return "files:" + files.join(',');
}

struct ImageOnLoopback : test::ToolsOnLoopback<EngineImageTools> {
    // Clears the recorded requests, scripts an empty result list, and generates with fixed text, a
    // strength of 0.6, two images and a transparent background, then returns the one request body
    // parsed.
    QJsonObject logoBody(OptionalText font, OptionalText reference, OptionalText model) {
        server.clearRequests();
        server.reply("POST", "/api/logo/generate", {.body = R"({"results":[]})"});
        test::run(tools.logoGenerate("Kelmora", "lettermark", "crystal", "violet", font, reference,
                                     0.6, model, 2, true, "Logos"));
        return json::parse(server.requests().at(0).body).toObject();
    }
};

// The client's text for a refused connection; expected below wherever the call passes the client's
// error through.
const QString kRefused = "Could not connect to the server.";

}  // namespace

// Each table pairs a scripted status and body with the outcome string expected from that call. The
// last argument is the expected outcome when the connection is refused.
TEST_F(ImageOnLoopback, ToolResultsPerOperation) {
    expectOutcomes(
        "POST", "/api/image/removebg",
        [](EngineImageTools& t) {
            return cutoutOutcome(test::run(t.removeBackgroundAI("P", "a.png")));
        },
        {{{200, R"({"file":"a_cut.png","width":640,"height":480})"}, "file:a_cut.png 640x480"},
         {{500, R"({"detail":"Model not installed"})"}, "error:Model not installed"},
         {{500, "<html>boom</html>"}, "error:AI removal failed."},
         {{200, R"({"file":"a_cut.png","width":640})"}, "error:" + kMissing},
         {{200, R"({"file":"/tmp/a.png","width":1,"height":1})"}, kBadName},
         {{200, R"({"file":".a.png","width":1,"height":1})"}, kBadName}},
        "error:" + kRefused);
    expectOutcomes(
        "POST", "/api/image/kenburns",
        [](EngineImageTools& t) {
            return outcome(test::run(t.imageKenBurns("P", "a.png", "zoom_in", "16:9", 5)));
        },
        {{{200, R"({"file":"a_kb.mp4"})"}, "file:a_kb.mp4"},
         {{422, R"({"detail":"Unknown motion"})"}, "error:Unknown motion"},
         {{502, ""}, "error:Ken Burns failed (502)."},
         {{200, "{}"}, "error:" + kMissing}},
        "error:" + kRefused);
    expectOutcomes(
        "POST", "/api/upscale/tool/install",
        [](EngineImageTools& t) { return outcome(test::run(t.installUpscaleTool())); },
        {{{200, "{}"}, "none"},
         {{500, R"({"detail":"Disk full"})"}, "Disk full"},
         {{500, ""}, "Engine error (HTTP 500)."}},
        "Couldn't download the upscaler tool — check your connection.");
    expectOutcomes(
        "POST", "/api/upscale",
        [](EngineImageTools& t) { return outcome(test::run(t.upscaleImage("P", "a.png", 2))); },
        {{{200, "ignored"}, "none"},
         {{422, R"({"detail":"Scale must be 2 to 8."})"}, "Could not upscale the image."}},
        "Could not upscale the image.");
    // The same call naming its picture, so the studio shows that one and not merely the newest.
    expectOutcomes(
        "POST", "/api/upscale",
        [](EngineImageTools& t) {
            const UpscaleOutcome out = test::run(t.upscaleImageFile("P", "a.png", 4));
            return out.error ? "error:" + *out.error : "file:" + out.file.value_or("none");
        },
        {{{200, R"({"file":"a_x4.png","width":8,"height":8})"}, "file:a_x4.png"},
         {{200, "{}"}, "file:none"},
         {{200, R"({"file":"../a.png"})"}, "file:none"},
         {{200, R"({"file":"manifest.json"})"}, "file:none"},
         {{500, R"({"detail":"Out of memory"})"}, "error:Could not upscale the image."}},
        "error:Could not upscale the image.");
    expectOutcomes(
        "POST", "/api/interrogate",
        [](EngineImageTools& t) { return outcome(test::run(t.interrogate("P", "a.png"))); },
        {{{200, R"({"prompt":"a fox in snow"})"}, "a fox in snow"},
         {{200, R"({"prompt":null})"}, "none"},
         {{500, R"({"detail":"no"})"}, "none"}},
        "none");
    expectOutcomes(
        "GET", "/api/upscale/tool",
        [](EngineImageTools& t) {
            return QString(test::run(t.upscaleToolInstalled()) ? "yes" : "no");
        },
        {{{200, R"({"installed":true})"}, "yes"}, {{200, "{}"}, "no"}, {{404, ""}, "no"}}, "no");
    expectOutcomes(
        "GET", "/api/logo/styles",
        [](EngineImageTools& t) { return QString::number(test::run(t.logoStyles()).size()); },
        {{{200, R"({"styles":[{"id":"neon","label":"Neon"}]})"}, "1"},
         {{200, R"({"styles":[{"id":"neon"}]})"}, "0"},
         {{500, ""}, "0"}},
        "0");
    expectOutcomes(
        "GET", "/api/logo/fonts",
        [](EngineImageTools& t) { return QString::number(test::run(t.logoFonts()).size()); },
        {{{200, R"({"fonts":[{"id":"inter","label":"Inter"},{"id":"mono","label":"Mono"}]})"}, "2"},
         {{200, "[]"}, "0"}},
        "0");
    // A result without a url is reported with the same text as a failed connection, which is also
    // the refused-connection outcome.
    const QString connection = "error:Request failed (connection).";
    expectOutcomes(
        "POST", "/api/logo/generate",
        [](EngineImageTools& t) {
            return logoOutcome(
                test::run(t.logoGenerate("K", "symbol", "neon", "violet", std::nullopt,
                                         std::nullopt, 0, std::nullopt, 1, false, "L")));
        },
        {{{200, R"({"results":[{"file":"k.png","project":"L","url":"/api/image/L/k.png"}]})"},
          "files:k.png"},
         {{400, R"({"detail":"Enter a name"})"}, "error:Enter a name"},
         {{503, ""}, "error:Failed (503)."},
         {{200, R"({"results":[{"file":"k.png","project":"L"}]})"}, connection},
         {{200, R"({"results":[{"file":"../k.png","project":"L","url":"/x"}]})"}, kBadName},
         {{200, R"({"results":[{"file":"manifest.json","project":"L","url":"/x"}]})"}, kBadName}},
        connection);
}

// Optional keys appear only when given. reference_strength travels only with reference, and the
// nine keys are the seven base keys plus font and model.
TEST_F(ImageOnLoopback, LogoBodiesCarryOptionalKeysOnlyWhenGiven) {
    const QJsonObject minimal = logoBody(std::nullopt, std::nullopt, std::nullopt);
    EXPECT_EQ(minimal, (QJsonObject{{"text", "Kelmora"},
                                    {"kind", "lettermark"},
                                    {"style", "crystal"},
                                    {"color", "violet"},
                                    {"count", 2},
                                    {"transparent", true},
                                    {"project", "Logos"}}));
    const QJsonObject withReference = logoBody(std::nullopt, QString("/tmp/ref.png"), std::nullopt);
    EXPECT_EQ(withReference.value("reference").toString(), "/tmp/ref.png");
    EXPECT_DOUBLE_EQ(withReference.value("reference_strength").toDouble(), 0.6);
    EXPECT_FALSE(withReference.contains("model") || withReference.contains("font"));
    const QJsonObject withModel = logoBody(QString("inter"), std::nullopt, QString("flux-dev"));
    EXPECT_EQ(withModel.value("font").toString(), "inter");
    EXPECT_EQ(withModel.value("model").toString(), "flux-dev");
    EXPECT_FALSE(withModel.contains("reference") || withModel.contains("reference_strength"));
    EXPECT_EQ(withModel.size(), 9);
}

// Only paths rooted on the engine's own server are resolved, with their percent-encoding kept.
// Absolute, protocol-relative, file and relative addresses are refused, as is a slash followed by
// a backslash.
TEST(LogoImageUrl, OnlyPathsOnTheEnginesOwnServer) {
    EngineClient client(QUrl("http://127.0.0.1:8765"));
    EngineImageTools tools(client);
    struct Case {
        QString url;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"/api/image/My%20Logos/logo_1.png",
         "http://127.0.0.1:8765/api/image/My%20Logos/logo_1.png"},
        {"http://evil.example/x.png", std::nullopt},
        {"//evil.example/x.png", std::nullopt},
        {"file:///etc/passwd", std::nullopt},
        {"api/image/L/k.png", std::nullopt},
        {"/\\evil.example/x.png", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        const auto url = tools.logoImageUrl({"k.png", "L", c.url, std::nullopt});
        EXPECT_EQ(url ? std::optional(url->toString(QUrl::FullyEncoded)) : std::nullopt,
                  c.expected);
    }
}

// ---- against the stand-in engine --------------------------------------------------------------

struct ImageOnStandin : test::ToolsOnStandin<EngineImageTools> {
    // Every picture lives in the "Photos" project. SetUp draws a 400 by 300 fox.png from a
    // near-white colour and an orange one, which the interrogate test expects to be named.
    ImageOnStandin() : ToolsOnStandin("Photos") {}
    void SetUp() override {
        test::makePicture(path("fox.png"), {400, 300}, QColor(250, 250, 250), QColor(220, 90, 20));
    }
};

TEST_F(ImageOnStandin, CutOutMakesTheBackgroundTransparentAndKeepsTheSubject) {
    const CutoutResult cut = test::run(tools.removeBackgroundAI("Photos", "fox.png"));
    ASSERT_TRUE(cut.file) << cut.error.value_or("").toStdString();
    EXPECT_EQ(QSize(cut.width, cut.height), QSize(400, 300));
    const QImage image(path(*cut.file));
    ASSERT_FALSE(image.isNull());
    EXPECT_TRUE(image.hasAlphaChannel());
    // A corner pixel must be fully transparent and the centre pixel fully opaque.
    EXPECT_EQ(qAlpha(image.pixel(5, 5)), 0);
    EXPECT_EQ(qAlpha(image.pixel(200, 150)), 255);
    EXPECT_EQ(cutoutOutcome(test::run(tools.removeBackgroundAI("Photos", "nope.png"))),
              "error:File not found: nope.png");
}

TEST_F(ImageOnStandin, UpscaleWritesTheScaledPictureWithItsManifestEntry) {
    EXPECT_FALSE(test::run(tools.upscaleToolInstalled()));
    // Like the engine, the stand-in upscales only once the tool is there.
    EXPECT_EQ(test::run(tools.upscaleImage("Photos", "fox.png", 2)),
              QString("Could not upscale the image."));
    EXPECT_FALSE(test::run(tools.installUpscaleTool()));
    EXPECT_TRUE(test::run(tools.upscaleToolInstalled()));
    const UpscaleOutcome out = test::run(tools.upscaleImageFile("Photos", "fox.png", 2));
    EXPECT_FALSE(out.error);
    // The upscaled picture is the project's only manifest entry, and scale 2 doubles 400 by 300 to
    // 800 by 600.
    const auto entries = GenerationStore(engine.outputRoot()).readManifest("Photos");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(out.file, entries[0].file);
    EXPECT_EQ(QSize(entries[0].width, entries[0].height), QSize(800, 600));
    EXPECT_EQ(QImage(path(entries[0].file)).size(), QSize(800, 600));
    // An out-of-range scale of 40 is refused with the same fixed text.
    EXPECT_EQ(test::run(tools.upscaleImage("Photos", "fox.png", 40)),
              QString("Could not upscale the image."));
}

TEST_F(ImageOnStandin, InterrogateAndKenBurnsReadThePicture) {
    const auto prompt = test::run(tools.interrogate("Photos", "fox.png"));
    ASSERT_TRUE(prompt);
    EXPECT_TRUE(prompt->contains("landscape")) << prompt->toStdString();
    EXPECT_TRUE(prompt->contains("400x300"));
    EXPECT_TRUE(prompt->contains("white"));
    EXPECT_TRUE(prompt->contains("orange"));

    const FileResult clip =
        test::run(tools.imageKenBurns("Photos", "fox.png", "pan_left", "9:16", 1));
    ASSERT_TRUE(clip.file) << outcome(clip).toStdString();
    const auto probed = test::probeClip(path(*clip.file));
    ASSERT_TRUE(probed);
    // A 9:16 clip comes out at 720 by 1280, and its one-second length is allowed 0.15 s of slack.
    EXPECT_EQ(probed->size, QSize(720, 1280));
    EXPECT_NEAR(probed->duration, 1.0, 0.15);
    EXPECT_EQ(outcome(test::run(tools.imageKenBurns("Photos", "fox.png", "spin", "9:16", 1))),
              "error:Unknown motion: spin");
}

TEST_F(ImageOnStandin, LogosAreDrawnWrittenAndServedAtTheirUrl) {
    const auto styles = test::run(tools.logoStyles());
    const auto fonts = test::run(tools.logoFonts());
    ASSERT_FALSE(styles.isEmpty());
    ASSERT_FALSE(fonts.isEmpty());
    const LogoGeneration made = test::run(
        tools.logoGenerate("Kelmora Studio", "wordmark", styles.first().id, "teal",
                           fonts.first().id, std::nullopt, 0, std::nullopt, 2, true, "Brand Kit"));
    // Two logos are requested, and each result must carry a seed.
    ASSERT_FALSE(made.error) << made.error->toStdString();
    ASSERT_EQ(made.results.size(), 2);
    const LogoResult& logo = made.results.first();
    EXPECT_EQ(logo.project, "Brand Kit");
    EXPECT_TRUE(logo.seed);
    const QImage onDisk(QDir(engine.outputRoot()).filePath("Brand Kit/" + logo.file));
    ASSERT_FALSE(onDisk.isNull());
    EXPECT_EQ(qAlpha(onDisk.pixel(2, 2)), 0);  // transparent background

    const auto url = tools.logoImageUrl(logo);
    ASSERT_TRUE(url);
    // Fetches the logo's URL with a real network manager, spinning a local event loop until the
    // reply finishes.
    QNetworkAccessManager nam;
    QNetworkReply* reply = nam.get(QNetworkRequest(*url));
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
    EXPECT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    EXPECT_EQ(QImage::fromData(reply->readAll()).size(), QSize(1024, 1024));
    reply->deleteLater();

    // A name of only spaces is refused with the engine's own message.
    const LogoGeneration refused =
        test::run(tools.logoGenerate("  ", "symbol", "neon", "violet", std::nullopt, std::nullopt,
                                     0, std::nullopt, 1, false, "L"));
    EXPECT_EQ(logoOutcome(refused), "error:Enter a name or description for the logo.");
}
