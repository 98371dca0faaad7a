// Video tools: which checkpoints are video models, how every tool words its results, and the
// clips the stand-in engine really makes.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <functional>

#include "Coro.h"
#include "LoopbackServer.h"
#include "MediaFixtures.h"
#include "StandinEngine.h"
#include "ToolsFixtures.h"
#include "engine/media/EngineVideoTools.h"

using namespace kelmora;
using test::kBadFormat;
using test::kBadName;
using test::kMissing;
using test::LoopbackServer;
using test::outcome;

namespace {

// The label copies the checkpoint name, so rows differ only by name and download state.
DTModel row(QString ckpt, bool downloaded) {
    DTModel m;
    m.ckpt = std::move(ckpt);
    m.label = m.ckpt;
    m.downloaded = downloaded;
    return m;
}

using VideoOnLoopback = test::ToolsOnLoopback<EngineVideoTools>;

}  // namespace

// Expects only rows that are downloaded and named after a video family, kept in input order. Names
// in upper and lower case both pass. ltx_video is dropped for not being downloaded, and sdxl and
// flux for their names.
TEST(VideoModels, DownloadedCheckpointsNamedAfterAVideoFamilyInListOrder) {
    const QList<DTModel> rows = {
        row("sdxl_base_1.0.safetensors", true), row("WAN_2.1_t2v_14b.ckpt", true),
        row("ltx_video_0.9.ckpt", false),       row("LTX-Video-2B.ckpt", true),
        row("flux_schnell.ckpt", true),         row("hunyuan_video_ltx_mix.ckpt", true),
        row("stable_video_svd_xt.ckpt", true),  row("AnimateDiff_motion.ckpt", true),
    };
    QStringList names;
    for (const DTModel& m : EngineVideoTools::videoModelsOf(rows)) names << m.ckpt;
    EXPECT_EQ(names, (QStringList{"WAN_2.1_t2v_14b.ckpt", "LTX-Video-2B.ckpt",
                                  "hunyuan_video_ltx_mix.ckpt", "stable_video_svd_xt.ckpt",
                                  "AnimateDiff_motion.ckpt"}));
    // A default-constructed client yields no video models.
    EngineClient fresh;
    EXPECT_TRUE(EngineVideoTools(fresh).videoModels().isEmpty());
}

// Every file tool reduces to one text: file:name on success, error:text otherwise.
TEST_F(VideoOnLoopback, FileToolsNameTheirFileOrOneErrorText) {
    const auto reframe = [](EngineVideoTools& t) {
        return outcome(test::run(t.videoReframe("Clips", "a.mp4", "9:16", 0.5, 0.5)));
    };
    const auto subtitle = [](EngineVideoTools& t) {
        return outcome(test::run(t.videoSubtitle("Clips", "a.mp4")));
    };
    const auto cloud = [](EngineVideoTools& t) {
        return outcome(test::run(t.generateVideoCloud("kling", "Clips", "a fox", std::nullopt,
                                                      std::nullopt, "16:9", 5, QString("720p"))));
    };
    // The refused-connection text that reframe and subtitle share, checked on the client whose
    // port has nothing listening.
    const QString refused = "error:Could not connect to the server.";
    // For reframe, a JSON detail passes through as the error. A reply with no readable detail
    // becomes "Reframe failed (status).". A 200 body missing file, or with a non-string file,
    // gives the unreadable-data sentences. A name with a path part, a manifest or a hidden side
    // file gives kBadName.
    expectOutcomes("POST", "/api/video/reframe", reframe,
                   {{{200, R"({"file":"a_9x16.mp4"})"}, "file:a_9x16.mp4"},
                    {{422, R"({"detail":"Unknown aspect ratio."})"}, "error:Unknown aspect ratio."},
                    {{500, R"({"detail":"ffmpeg crashed"})"}, "error:ffmpeg crashed"},
                    {{500, "<html>oops</html>"}, "error:Reframe failed (500)."},
                    {{404, ""}, "error:Reframe failed (404)."},
                    {{200, "{}"}, "error:" + kMissing},
                    {{200, R"({"file":7})"}, "error:" + kBadFormat},
                    {{200, R"({"file":"../../.ssh/x.mp4"})"}, kBadName},
                    {{200, R"({"file":"manifest.json"})"}, kBadName},
                    {{200, R"({"file":".a.mp4.words.json"})"}, kBadName}},
                   refused);
    expectOutcomes("POST", "/api/video/subtitle", subtitle,
                   {{{200, R"({"file":"a_sub.mp4"})"}, "file:a_sub.mp4"},
                    {{400, R"({"detail":"No speech found."})"}, "error:No speech found."},
                    {{500, ""}, "error:Subtitle failed (500)."}},
                   refused);
    // Cloud generation words a lost connection and a 200 reply without a file key the same way.
    const QString cloudConnection = "error:Cloud video generation failed (connection).";
    expectOutcomes("POST", "/api/generate/video/cloud", cloud,
                   {{{200, R"({"file":"cloud.mp4"})"}, "file:cloud.mp4"},
                    {{402, R"({"detail":"Add your fal key."})"}, "error:Add your fal key."},
                    {{500, ""}, "error:Cloud video failed (500)."},
                    {{200, R"({"url":"cloud.mp4"})"}, cloudConnection},
                    {{200, R"({"file":"sub/cloud.mp4"})"}, kBadName}},
                   cloudConnection);
}

// These tools return an optional message instead of a file: none on success, otherwise a text with
// no error: prefix.
TEST_F(VideoOnLoopback, PlainToolsWordFailuresTheirOwnWay) {
    const auto combine = [](EngineVideoTools& t) {
        return outcome(test::run(t.combineVideos("Clips", {"a.mp4", "b.mp4"}, "16:9")));
    };
    const auto upscale = [](EngineVideoTools& t) {
        return outcome(test::run(t.upscaleVideo("Clips", "a.mp4", 2160)));
    };
    const auto install = [](EngineVideoTools& t) { return outcome(test::run(t.installRife())); };
    const auto installed = [](EngineVideoTools& t) {
        return QString(test::run(t.rifeInstalled()) ? "yes" : "no");
    };
    // combine treats a 200 body that is not JSON as success. It shows the detail of a 500 and
    // falls back to the HTTP status text when there is none.
    expectOutcomes(
        "POST", "/api/video/combine", combine,
        {{{200, "not even json"}, "none"},
         {{404, ""}, "Engine error (HTTP 404)."},
         {{500, R"({"detail":"Clips differ in frame rate."})"}, "Clips differ in frame rate."}},
        "Could not connect to the server.");
    // upscaleVideo gives one fixed sentence for every failure, even when the engine sends a detail
    // or is not reachable.
    expectOutcomes("POST", "/api/upscale/video", upscale,
                   {{{200, ""}, "none"},
                    {{500, R"({"detail":"out of memory"})"}, "Could not upscale the clip."}},
                   "Could not upscale the clip.");
    // installRife passes a detail through and uses the HTTP status text when there is none. A
    // refused connection gets its own sentence.
    expectOutcomes("POST", "/api/video/rife/install", install,
                   {{{200, "{}"}, "none"},
                    {{500, R"({"detail":"Disk full"})"}, "Disk full"},
                    {{503, ""}, "Engine error (HTTP 503)."}},
                   "Couldn't download the smoothing tool — check your connection.");
    // The result is yes only for a 200 reply whose installed field is true. A null body, an error
    // status or no engine all read as no.
    expectOutcomes("GET", "/api/video/rife", installed,
                   {{{200, R"({"installed":true})"}, "yes"},
                    {{200, R"({"installed":false})"}, "no"},
                    {{200, "null"}, "no"},
                    {{500, R"({"installed":true})"}, "no"}},
                   "no");
}

// Optional arguments left as nullopt must add no key to the JSON body.
TEST_F(VideoOnLoopback, RequestBodiesCarryOnlyTheKeysGiven) {
    server.reply("POST", "/api/generate/video/cloud", {.body = R"({"file":"c.mp4"})"});
    server.reply("POST", "/api/video/combine", {.body = "{}"});
    server.reply("POST", "/api/video/rife/install", {.body = "{}"});
    test::run(tools.generateVideoCloud("kling", "Clips", "a fox", std::nullopt, std::nullopt,
                                       "9:16", 5, std::nullopt));
    test::run(tools.generateVideoCloud("kling", "Clips", "a fox", QString("/p/start.png"),
                                       QString("/p/end.png"), "16:9", 10, QString("1080p")));
    test::run(tools.combineVideos("Clips", {"b.mp4", "a.mp4"}, "1:1"));
    test::run(tools.installRife());
    const auto requests = server.requests();
    ASSERT_EQ(requests.size(), 4);
    // Bodies are parsed and compared as objects, so key order plays no part in the check.
    EXPECT_EQ(json::parse(requests[0].body).toObject(), (QJsonObject{{"model", "kling"},
                                                                     {"project", "Clips"},
                                                                     {"prompt", "a fox"},
                                                                     {"aspect", "9:16"},
                                                                     {"duration", 5}}));
    // Given images and a resolution add resolution, image_path and tail_image_path.
    EXPECT_EQ(json::parse(requests[1].body).toObject(),
              (QJsonObject{{"model", "kling"},
                           {"project", "Clips"},
                           {"prompt", "a fox"},
                           {"aspect", "16:9"},
                           {"duration", 10},
                           {"resolution", "1080p"},
                           {"image_path", "/p/start.png"},
                           {"tail_image_path", "/p/end.png"}}));
    // The file list keeps the caller's order, b before a.
    EXPECT_EQ(
        json::parse(requests[2].body).toObject(),
        (QJsonObject{
            {"project", "Clips"}, {"files", QJsonArray{"b.mp4", "a.mp4"}}, {"aspect", "1:1"}}));
    // installRife sends an empty JSON object, compared here as raw bytes.
    EXPECT_EQ(requests[3].body, "{}");
}

// ---- against the stand-in engine --------------------------------------------------------------

struct VideoOnStandin : test::ToolsOnStandin<EngineVideoTools> {
    // Uses the project folder Clips under the engine's output root, which the ToolsOnStandin
    // constructor creates.
    VideoOnStandin() : ToolsOnStandin("Clips") {}
};

TEST_F(VideoOnStandin, ReframedClipHasTheRequestedAspect) {
    test::makeClip(path("wide.mp4"), {640, 360}, 1.0, true);
    struct Case {
        QString aspect;
        double cx;
        QSize expected;
    };
    // Each expected size keeps the height of 360 and takes the width from the aspect. 360 × 9/16 =
    // 202.5 comes out as 202, 360 × 4/5 = 288, 1:1 gives 360, and 16:9 keeps the full 640. The
    // centre x moves where the crop is taken but not its size.
    const Case cases[] = {{"9:16", 0.9, {202, 360}},
                          {"1:1", 0.1, {360, 360}},
                          {"4:5", 0.5, {288, 360}},
                          {"16:9", 0.5, {640, 360}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.aspect.toStdString());
        const FileResult r =
            test::run(tools.videoReframe("Clips", "wide.mp4", c.aspect, c.cx, 0.5));
        ASSERT_TRUE(r.file) << outcome(r).toStdString();
        const auto clip = test::probeClip(path(*r.file));
        ASSERT_TRUE(clip);
        EXPECT_EQ(clip->size, c.expected);
        // The audio stream survives the crop.
        EXPECT_TRUE(clip->hasSound);
    }
    // A missing file and a name that climbs out of the project are refused with different texts.
    EXPECT_EQ(outcome(test::run(tools.videoReframe("Clips", "missing.mp4", "1:1", 0.5, 0.5))),
              "error:File not found: missing.mp4");
    EXPECT_EQ(outcome(test::run(tools.videoReframe("Clips", "../wide.mp4", "1:1", 0.5, 0.5))),
              "error:Invalid file name: ../wide.mp4");
}

TEST_F(VideoOnStandin, CombineUpscaleSubtitleAndCloudVideoMakeRealClips) {
    test::makeClip(path("a.mp4"), {320, 240}, 1.0, true);
    test::makeClip(path("b.mp4"), {240, 320}, 0.5, false);
    // combineVideos returns no message on success. Its output is found by the combined_ prefix,
    // since the rest of the name is not fixed.
    EXPECT_FALSE(test::run(tools.combineVideos("Clips", {"a.mp4", "b.mp4"}, "16:9")));
    QStringList made = QDir(dir).entryList({"combined_*.mp4"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    auto clip = test::probeClip(path(made[0]));
    ASSERT_TRUE(clip);
    // The expected length is 1.0 s plus 0.5 s, the two clips joined end to end.
    EXPECT_NEAR(clip->duration, 1.5, 0.2);
    // A ratio above 1.7, close to 16:9, shows that the portrait b.mp4 was fitted into the chosen
    // frame.
    EXPECT_EQ(double(clip->size.width()) / clip->size.height() > 1.7, true);
    // One clip with sound is enough for the result to have audio.
    EXPECT_TRUE(clip->hasSound);
    // Fewer than two files are refused with a message instead of producing a file.
    EXPECT_EQ(test::run(tools.combineVideos("Clips", {"a.mp4"}, "16:9")),
              QString("Choose at least two clips to combine."));

    EXPECT_FALSE(test::run(tools.upscaleVideo("Clips", "a.mp4", 1080)));
    made = QDir(dir).entryList({"a_1080p_*.mp4"}, QDir::Files);
    ASSERT_EQ(made.size(), 1);
    // Upscaling to 1080 lines keeps the 4:3 shape of a.mp4, so 320x240 becomes 1440x1080.
    EXPECT_EQ(test::probeClip(path(made[0]))->size, QSize(1440, 1080));

    const FileResult sub = test::run(tools.videoSubtitle("Clips", "a.mp4"));
    ASSERT_TRUE(sub.file) << outcome(sub).toStdString();
    EXPECT_EQ(test::probeClip(path(*sub.file))->size, QSize(320, 240));
    // Subtitling keeps the clip's size and writes an .srt file beside the output with the same
    // base name.
    EXPECT_TRUE(QFile::exists(path(QFileInfo(*sub.file).completeBaseName() + ".srt")));

    const FileResult cloud =
        test::run(tools.generateVideoCloud("kling-2.1", "Clips", "a red fox in snow", std::nullopt,
                                           std::nullopt, "9:16", 1, QString("480p")));
    ASSERT_TRUE(cloud.file) << outcome(cloud).toStdString();
    clip = test::probeClip(path(*cloud.file));
    ASSERT_TRUE(clip);
    // 9:16 at 480p gives 480 wide. 480 × 16/9 ≈ 853.3, which comes out as 854 tall.
    EXPECT_EQ(clip->size, QSize(480, 854));
    EXPECT_NEAR(clip->duration, 1.0, 0.2);

    // Nothing half-written is left behind.
    EXPECT_TRUE(QDir(dir).entryList({".rendering-*"}, QDir::Files | QDir::Hidden).isEmpty());
}

// The flag is false on a fresh engine and true after an install, and the install itself returns no
// message.
TEST_F(VideoOnStandin, SmoothingToolInstallFlipsItsFlag) {
    EXPECT_FALSE(test::run(tools.rifeInstalled()));
    EXPECT_FALSE(test::run(tools.installRife()));
    EXPECT_TRUE(test::run(tools.rifeInstalled()));
}
