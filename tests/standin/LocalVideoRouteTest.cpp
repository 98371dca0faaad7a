// The stand-in's local video call: a clip as long as its frames last at 16 a second, in the
// size asked, written to the project; the start image only from a folder the engine reads; and
// the asks it refuses.

#include <gtest/gtest.h>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QThread>
#include <future>

#include "StandinApi.h"
#include "StandinEngine.h"

namespace kelmora {
namespace {

QJsonObject localVideo(int frames, int width = 320, int height = 192) {
    return QJsonObject{{"model", "ltx_video.ckpt"}, {"project", "P"},   {"prompt", "a red fox"},
                       {"width", width},            {"height", height}, {"frames", frames},
                       {"guidance", 5.0},           {"smooth", true}};
}

// "<width>x<height> <seconds>" of a clip, as ffprobe reads it.
QString probe(const QString& path) {
    QProcess p;
    p.start("ffprobe", {"-v", "error", "-select_streams", "v:0", "-show_entries",
                        "stream=width,height:format=duration", "-of", "default=nw=1:nk=1", path});
    p.waitForFinished(20000);
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    if (lines.size() < 3) return {};
    return lines[0] + "x" + lines[1] + " " + QString::number(std::round(lines[2].toDouble() * 2) / 2);
}

TEST(LocalVideoRoute, WritesAClipOfTheFramesLengthAndSize) {
    test::StandinEngine engine;
    test::StandinApi api(engine);
    const auto reply = api.post("/api/generate/video", localVideo(32));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QString file = reply.object()["file"].toString();
    const QString path = QDir(engine.outputRoot()).filePath("P/" + file);
    ASSERT_TRUE(QFileInfo(path).isFile());
    EXPECT_TRUE(file.endsWith(".mp4"));
    EXPECT_EQ(probe(path), "320x192 2");
}

// The video studio's Cancel: a clip under way stops, answers 499 and leaves no clip; a later
// clip is not touched by that cancel, and an image generation holding the engine takes a cancel
// before the clip does.
TEST(LocalVideoRoute, CancelStopsTheClipUnderWayAndOnlyIt) {
    test::StandinEngine engine({.workMs = 60000});
    const auto started = [&engine] {
        return std::async(std::launch::async, [&engine] {
            test::StandinApi api(engine);
            return api.post("/api/generate/video", localVideo(8));
        });
    };
    // Cancels until one reaches a job (the clip may not be under way yet).
    const auto cancelSomething = [&engine] {
        test::StandinApi api(engine);
        for (int i = 0; i < 2000; ++i) {
            if (api.post("/api/cancel", QJsonObject{}).object()["cancelled"].toBool()) return true;
            QThread::msleep(10);
        }
        return false;
    };
    auto clip = started();
    ASSERT_TRUE(cancelSomething());
    const auto reply = clip.get();
    EXPECT_EQ(reply.status, 499) << reply.body.constData();
    const QDir project(QDir(engine.outputRoot()).filePath("P"));
    EXPECT_EQ(project.entryList({"*.mp4"}, QDir::Files), QStringList());

    // An image generation holding the engine takes the cancel; the clip beside it goes on.
    auto next = started();
    auto image = std::async(std::launch::async, [&engine] {
        test::StandinApi api(engine);
        return api.post("/api/generate", QJsonObject{{"prompt", "slow"},
                                                     {"model", "dev"},
                                                     {"project", "P"},
                                                     {"width", 64},
                                                     {"height", 64}});
    });
    test::StandinApi status(engine);
    for (int i = 0; i < 2000 && !status.get("/api/status").object()["busy"].toBool(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(status.get("/api/status").object()["busy"].toBool());
    ASSERT_TRUE(cancelSomething());
    EXPECT_EQ(image.get().status, 499);
    EXPECT_EQ(next.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    ASSERT_TRUE(cancelSomething());
    EXPECT_EQ(next.get().status, 499);

    // The video studio's cancel names its job: the clip stops, the image generation holding the
    // engine goes on to its picture.
    auto clip3 = started();
    auto image2 = std::async(std::launch::async, [&engine] {
        test::StandinApi api(engine);
        return api.post("/api/generate", QJsonObject{{"prompt", "kept"},
                                                     {"model", "dev"},
                                                     {"project", "P"},
                                                     {"width", 64},
                                                     {"height", 64}});
    });
    for (int i = 0; i < 2000 && !status.get("/api/status").object()["busy"].toBool(); ++i)
        QThread::msleep(10);
    ASSERT_TRUE(status.get("/api/status").object()["busy"].toBool());
    const QJsonObject videoJob{{"job", "video"}};
    bool stopped = false;
    for (int i = 0; i < 2000 && !stopped; ++i) {
        stopped = status.post("/api/cancel", videoJob).object()["cancelled"].toBool();
        if (!stopped) QThread::msleep(10);
    }
    ASSERT_TRUE(stopped);
    EXPECT_EQ(clip3.get().status, 499);
    EXPECT_EQ(image2.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
    EXPECT_TRUE(status.get("/api/status").object()["busy"].toBool());
    // With no clip under way, the named cancel stops nothing.
    EXPECT_FALSE(status.post("/api/cancel", videoJob).object()["cancelled"].toBool());
    ASSERT_TRUE(cancelSomething());
    EXPECT_EQ(image2.get().status, 499);
}

TEST(LocalVideoRoute, StartImageAndRefusals) {
    test::StandinEngine engine;
    test::StandinApi api(engine);
    QDir().mkpath(QDir(engine.outputRoot()).filePath("P"));
    const QString still = QDir(engine.outputRoot()).filePath("P/still.png");
    QImage image(64, 64, QImage::Format_RGB32);
    image.fill(Qt::blue);
    ASSERT_TRUE(image.save(still));
    QJsonObject withImage = localVideo(8);
    withImage["image_path"] = still;
    withImage["image_strength"] = 0.3;
    EXPECT_EQ(api.post("/api/generate/video", withImage).status, 200);

    withImage["image_path"] = "/etc/hostname";
    const auto outside = api.post("/api/generate/video", withImage);
    EXPECT_EQ(outside.status, 403);
    EXPECT_EQ(outside.detail(), "The start image is not in a folder the engine reads.");

    QJsonObject noModel = localVideo(8);
    noModel["model"] = "";
    EXPECT_EQ(api.post("/api/generate/video", noModel).status, 422);
    EXPECT_EQ(api.post("/api/generate/video", localVideo(0)).status, 422);
    EXPECT_EQ(api.post("/api/generate/video", localVideo(8, 32, 192)).status, 422);
}

}  // namespace
}  // namespace kelmora
