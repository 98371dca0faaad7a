// The stand-in's clip tools stop on "/api/cancel": reframe, subtitles, combine, upscale and the
// voiceover, each caught under way, answer 499 and leave nothing in the project, whether the
// cancel is the plain empty object or names the video job. A cancel with no tool under way stops
// nothing, and a tool let run makes its clip.

#include <gtest/gtest.h>
#include <QDir>
#include <QJsonArray>
#include <QProcess>
#include <QThread>
#include <future>

#include "StandinApi.h"
#include "StandinEngine.h"

namespace kelmora {
namespace {

// A clip with sound (one second unless told), written by ffmpeg into the project "P".
void makeClip(const test::StandinEngine& engine, const QString& name, int seconds = 1) {
    const QString dir = QDir(engine.outputRoot()).filePath("P");
    QDir().mkpath(dir);
    QProcess p;
    p.start("ffmpeg", {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                       "testsrc=size=320x180:rate=30", "-f", "lavfi", "-i",
                       "sine=frequency=440", "-t", QString::number(seconds), "-pix_fmt", "yuv420p", "-shortest",
                       QDir(dir).filePath(name)});
    ASSERT_TRUE(p.waitForFinished(30000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().constData();
}

QStringList projectFiles(const test::StandinEngine& engine) {
    return QDir(QDir(engine.outputRoot()).filePath("P"))
        .entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

// How many jobs the engine runs beside its render slot.
int beside(test::StandinEngine& engine) {
    test::StandinApi api(engine);
    return api.get("/api/status").object()["beside"].toInt();
}

struct Tool {
    const char* name;
    std::string path;
    QJsonObject body;
};

QList<Tool> tools() {
    return {
        {"reframe", "/api/video/reframe",
         {{"project", "P"}, {"file", "a.mp4"}, {"aspect", "9:16"}, {"cx", 0.5}, {"cy", 0.5}}},
        {"subtitles", "/api/video/subtitle", {{"project", "P"}, {"file", "a.mp4"}}},
        {"combine", "/api/video/combine",
         {{"project", "P"}, {"files", QJsonArray{"a.mp4", "b.mp4"}}, {"aspect", "16:9"}}},
        {"upscale", "/api/upscale/video", {{"project", "P"}, {"file", "a.mp4"}, {"height", 360}}},
        {"voiceover", "/api/video/voiceover",
         {{"project", "P"},
          {"file", "a.mp4"},
          {"script", "Hello there"},
          {"voice", "Samantha"},
          {"captions", true},
          {"engine", "local"}}},
    };
}

TEST(ClipToolCancel, EachToolCaughtUnderWayStopsAndLeavesNothing) {
    test::StandinEngine engine({.workMs = 60000});
    makeClip(engine, "a.mp4");
    makeClip(engine, "b.mp4");
    const QStringList before = projectFiles(engine);
    const QList<QJsonObject> cancels = {QJsonObject{}, QJsonObject{{"job", "video"}}};
    for (const Tool& tool : tools()) {
        for (const QJsonObject& cancel : cancels) {
            SCOPED_TRACE(std::string(tool.name) + (cancel.isEmpty() ? " {}" : " job=video"));
            auto reply = std::async(std::launch::async, [&engine, &tool] {
                test::StandinApi api(engine);
                return api.post(tool.path, tool.body);
            });
            bool underWay = false;
            for (int i = 0; i < 3000 && !underWay; ++i) {
                underWay = beside(engine) == 1;
                if (!underWay) QThread::msleep(10);
            }
            ASSERT_TRUE(underWay);
            test::StandinApi api(engine);
            EXPECT_TRUE(api.post("/api/cancel", cancel).object()["cancelled"].toBool());
            ASSERT_EQ(reply.wait_for(std::chrono::seconds(30)), std::future_status::ready);
            const auto answer = reply.get();
            EXPECT_EQ(answer.status, 499) << answer.body.constData();
            EXPECT_EQ(answer.object()["detail"].toString(), "Generation cancelled.");
            EXPECT_EQ(beside(engine), 0);
            EXPECT_EQ(projectFiles(engine), before);
        }
    }
    // Nothing under way: nothing to stop.
    test::StandinApi api(engine);
    EXPECT_FALSE(api.post("/api/cancel", QJsonObject{}).object()["cancelled"].toBool());
}

// A cancel while ffmpeg renders (a long 4K upscale) stops ffmpeg at once: no clip, and no
// half-written file left behind.
TEST(ClipToolCancel, ACancelWhileTheClipRendersStopsTheRender) {
    test::StandinEngine engine;
    makeClip(engine, "long.mp4", 60);
    const QStringList before = projectFiles(engine);
    auto reply = std::async(std::launch::async, [&engine] {
        test::StandinApi api(engine);
        return api.post("/api/upscale/video",
                        QJsonObject{{"project", "P"}, {"file", "long.mp4"}, {"height", 2160}});
    });
    const auto rendering = [&] {
        for (const QString& f : projectFiles(engine))
            if (f.startsWith(".rendering-")) return true;
        return false;
    };
    bool underWay = false;
    for (int i = 0; i < 3000 && !(underWay = rendering()); ++i) QThread::msleep(10);
    ASSERT_TRUE(underWay);
    test::StandinApi api(engine);
    EXPECT_TRUE(api.post("/api/cancel", QJsonObject{}).object()["cancelled"].toBool());
    ASSERT_EQ(reply.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_EQ(reply.get().status, 499);
    EXPECT_EQ(projectFiles(engine), before);
}

TEST(ClipToolCancel, AToolLetRunMakesItsClip) {
    test::StandinEngine engine;
    makeClip(engine, "a.mp4");
    test::StandinApi api(engine);
    const auto reply = api.post("/api/upscale/video",
                                QJsonObject{{"project", "P"}, {"file", "a.mp4"}, {"height", 360}});
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QString file = reply.object()["file"].toString();
    EXPECT_TRUE(projectFiles(engine).contains(file));
    EXPECT_EQ(projectFiles(engine).size(), 2);
}

}  // namespace
}  // namespace kelmora
