// Status, configuration and the output folder of the stand-in engine, over HTTP.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/Json.h"

using namespace kelmora;
using namespace kelmora::test;

// Checks that the status route answers "ok" and that the model list has the fields the app
// requires in every row. It also checks that an unknown route gets a 404 with a detail.
TEST(StandinConfig, StatusAndModelListAnswerInTheShapesTheAppReads) {
    StandinEngine engine;
    StandinApi api(engine);

    const auto status = api.get("/api/status");
    ASSERT_EQ(status.status, 200);
    EXPECT_EQ(status.object().value("status").toString(), "ok");

    const auto config = api.get("/api/config");
    ASSERT_EQ(config.status, 200);
    const QJsonArray models = config.object().value("models").toArray();
    ASSERT_FALSE(models.isEmpty());
    QStringList ids;
    // Every row has to pass, because one bad row would make the app drop the whole list.
    for (const auto& row : models) {
        // The app drops the whole list when one row lacks an id or a label.
        const json::Object o(row);
        ids << o.req<QString>("id");
        // The two opt calls afterwards have their results thrown away; they only read the optional
        // fields the way the app does.
        EXPECT_FALSE(o.req<QString>("label").isEmpty());
        (void)o.opt<bool>("negative");
        (void)o.opt<bool>("use_guidance");
    }
    EXPECT_TRUE(ids.contains("z-image-turbo"));

    // An unknown route still answers with a non-empty detail, not an empty body.
    const auto unknown = api.get("/api/no-such-thing");
    EXPECT_EQ(unknown.status, 404);
    EXPECT_FALSE(unknown.detail().isEmpty());
}

// The engine starts without an output folder, so generation answers 409 until one is set. Once a
// folder is set, the next image and its project history are written there.
TEST(StandinConfig, OutputFolderIsSetCreatedAndUsedForTheNextImage) {
    StandinEngine engine({.withOutput = false});
    StandinApi api(engine);
    const QJsonObject ask{{"prompt", "a lake"},
                          {"model", "schnell"},
                          {"project", "Tatil"},
                          {"width", 64},
                          {"height", 64}};

    const auto before = api.post("/api/generate", ask);
    EXPECT_EQ(before.status, 409) << "no folder told yet";
    EXPECT_FALSE(before.detail().isEmpty());

    // Both levels below the start root are missing at this point, so the 200 and the isDir check
    // show that the route creates nested folders.
    const QString root = engine.outputRoot() + "/chosen/later";
    const auto set = api.post("/api/config/output", QJsonObject{{"path", root}});
    ASSERT_EQ(set.status, 200) << set.body.toStdString();
    EXPECT_TRUE(QFileInfo(root).isDir());

    const auto made = api.post("/api/generate", ask);
    ASSERT_EQ(made.status, 200) << made.body.toStdString();
    EXPECT_TRUE(QFileInfo(root + "/Tatil/manifest.json").isFile());
}

// Each path the engine cannot use, and each malformed body, gets a 422 with a detail. None of them
// replaces the folder chosen at start.
TEST(StandinConfig, RefusesOutputFoldersItCannotUse) {
    StandinEngine engine;
    StandinApi api(engine);
    // An empty plain file, so that a folder below it cannot be created.
    const QString aFile = engine.outputRoot() + "/plain-file";
    {
        QFile f(aFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"relative path", R"({"path":"projects/here"})"},
        {"empty path", R"({"path":""})"},
        {"missing path", R"({})"},
        {"path not text", R"({"path":42})"},
        {"not JSON", "path=/tmp/x"},
        {"JSON array", R"(["/tmp/x"])"},
        {"below a file", json::compactBytes(QJsonObject{{"path", aFile + "/sub"}})},
    };
    // The bodies are sent as raw bytes, so the not-JSON and array cases reach the route unparsed.
    for (const auto& c : cases) {
        const auto reply = api.post("/api/config/output", c.body);
        EXPECT_EQ(reply.status, 422) << c.name;
        EXPECT_FALSE(reply.detail().isEmpty()) << c.name;
    }

    // The folder given at start is still the one in use.
    const QJsonObject ask{
        {"prompt", "x"}, {"model", "dev"}, {"project", "P"}, {"width", 32}, {"height", 32}};
    // Generation still lands under the start root, which shows that none of the refused posts took
    // effect.
    ASSERT_EQ(api.post("/api/generate", ask).status, 200);
    EXPECT_TRUE(QFileInfo(engine.outputRoot() + "/P/manifest.json").isFile());
}
