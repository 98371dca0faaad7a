// Status, configuration, cloud keys, folders, storage and stored generations, against the
// stand-in engine (and a scripted server for replies the stand-in never gives).
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTcpServer>

#include "Coro.h"
#include "LoopbackServer.h"
#include "ManualClock.h"
#include "SignalCounter.h"
#include "StandinEngine.h"
#include "engine/core/EngineClient.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using test::LoopbackServer;

namespace {

// A fresh StandinEngine per test, with the client given a ManualClock instead of the real clock.
struct AgainstStandin : ::testing::Test {
    test::StandinEngine engine;
    EngineClient client{QUrl(engine.baseUrl()), std::make_shared<test::ManualClock>()};
};

// Replies are scripted per method and path, so tests can produce answers a working engine never
// gives.
struct AgainstScript : ::testing::Test {
    LoopbackServer server;
    EngineClient client{QUrl(server.baseUrl()), std::make_shared<test::ManualClock>()};
};

}  // namespace

TEST_F(AgainstStandin, PingFollowsTheEngineAndTheFirstCallThatFindsItGoneTakesItOffline) {
    // The first ping moves the client from offline to online (one signal); the second finds it
    // already online and adds none.
    test::SignalCounter onlineChanges(&client, &EngineClient::onlineChanged);
    EXPECT_TRUE(test::run(client.ping()));
    EXPECT_TRUE(test::run(client.ping()));
    EXPECT_TRUE(client.online());
    EXPECT_EQ(onlineChanges.count(), 1);

    // With the engine stopped, localModels gets no answer, returns an empty list and takes the
    // client offline (second signal); later failures find it already offline and emit nothing.
    engine.stop();
    EXPECT_TRUE(test::run(client.localModels()).isEmpty());
    EXPECT_FALSE(client.online());  // the read found nobody there
    EXPECT_EQ(onlineChanges.count(), 2);
    EXPECT_FALSE(test::run(client.storage()));
    EXPECT_FALSE(test::run(client.ping()));
    EXPECT_FALSE(client.online());
    EXPECT_EQ(onlineChanges.count(), 2);
    // With the engine known down, a failed call says so, a delete too (nothing was deleted);
    // a cancel stays quiet.
    EXPECT_EQ(test::run(client.downloadDTModel("x.ckpt")), "Engine is offline (port 8765).");
    EXPECT_EQ(test::run(client.deleteGeneration("Genel", "a.png")),
              "Engine is offline (port 8765).");
    EXPECT_NO_THROW(test::run(client.cancelGeneration()));
}

TEST_F(AgainstScript, StatusCountsAnyObjectAsAlive) {
    struct Case {
        int status;
        QByteArray body;
        bool alive;
    };
    // A 200 with an empty object or a text status is alive; an array, a numeric status or a 500 is
    // not, and online follows each ping.
    const Case cases[] = {{200, "{}", true},
                          {200, R"({"status":"ok","busy":false})", true},
                          {200, "[]", false},
                          {200, R"({"status":3})", false},
                          {500, R"({"detail":"boom"})", false}};
    for (const Case& c : cases) {
        server.reply("GET", "/api/status", {.status = c.status, .body = c.body});
        EXPECT_EQ(test::run(client.ping()), c.alive) << c.body.constData();
        EXPECT_EQ(client.online(), c.alive);
    }
}

TEST_F(AgainstScript, LocalModelsMapRowsOrFailWhole) {
    // Only the second row sets negative and use_guidance; the first, leaving them out, must read
    // as no negative prompt and guidance on.
    server.reply("GET", "/api/config",
                 {.body = R"({"models":[{"id":"m1","label":"One"},)"
                          R"({"id":"m2","label":"Two","negative":true,"use_guidance":false}]})"});
    const auto models = test::run(client.localModels());
    ASSERT_EQ(models.size(), 2);
    EXPECT_EQ(models[0].id, "m1");
    EXPECT_EQ(models[0].providerID, "local");
    EXPECT_EQ(models[0].displayName, "One");
    EXPECT_EQ(models[0].kind, ModelKind::local);
    EXPECT_FALSE(models[0].capabilities.supportsNegativePrompt);
    EXPECT_TRUE(models[0].capabilities.supportsGuidance);
    EXPECT_TRUE(models[0].capabilities.supportsSeed);
    EXPECT_EQ(models[0].capabilities.sizes, EngineClient::localSizes());
    EXPECT_FALSE(models[0].capabilities.minSteps || models[0].capabilities.maxSteps ||
                 models[0].approxCostPerImageUSD);
    EXPECT_TRUE(models[1].capabilities.supportsNegativePrompt);
    EXPECT_FALSE(models[1].capabilities.supportsGuidance);

    // One row missing its label, a null body or a null models list each give an empty list, not
    // the rows that did decode.
    for (const QByteArray& bad :
         {QByteArray(R"({"models":[{"id":"m1","label":"One"},{"id":"m2"}]})"), QByteArray("null"),
          QByteArray(R"({"models":null})")}) {
        server.reply("GET", "/api/config", {.body = bad});
        EXPECT_TRUE(test::run(client.localModels()).isEmpty()) << bad.constData();
    }
}

TEST_F(AgainstScript, CloudKeysSendOnlyWhatIsGiven) {
    // Every save the engine takes is announced, also one that leaves the flags as they were.
    test::SignalCounter saves(&client, &EngineClient::cloudKeysSaved);
    // Only the given key is sent, so the JSON holds just "elevenlabs"; the empty reply turns no
    // flag on.
    server.reply("POST", "/api/config/keys", {.status = 200, .body = ""});
    EXPECT_TRUE(test::run(client.setCloudKeys(std::nullopt, QString("x"), std::nullopt)));
    EXPECT_EQ(json::parse(server.requests().last().body).toObject(),
              (QJsonObject{{"elevenlabs", "x"}}));
    EXPECT_FALSE(client.cloudFal() || client.cloudElevenLabs() || client.cloudHF());

    // Passing no keys still sends an empty object and still counts as a save.
    EXPECT_TRUE(test::run(client.setCloudKeys(std::nullopt, std::nullopt, std::nullopt)));
    EXPECT_EQ(json::parse(server.requests().last().body).toObject(), QJsonObject{});
    EXPECT_EQ(saves.count(), 2);

    server.reply("GET", "/api/config/keys", {.body = R"({"fal":true})"});
    EXPECT_TRUE(test::run(client.refreshCloudKeys()));
    EXPECT_TRUE(client.cloudFal());
    EXPECT_FALSE(client.cloudElevenLabs() || client.cloudHF());

    // An array reply is rejected and the fal flag from the previous refresh stays.
    server.reply("GET", "/api/config/keys", {.body = R"([false,false,false])"});
    EXPECT_FALSE(test::run(client.refreshCloudKeys()));
    EXPECT_TRUE(client.cloudFal());

    // A 500 returns false, keeps the flags whatever its body says, and emits no signal, so the
    // count stays at 2.
    server.reply("POST", "/api/config/keys", {.status = 500, .body = R"({"fal":false})"});
    EXPECT_FALSE(test::run(client.setCloudKeys(QString("k"), std::nullopt, std::nullopt)));
    EXPECT_TRUE(client.cloudFal());
    EXPECT_EQ(saves.count(), 2);
}

TEST_F(AgainstStandin, CloudKeysAreKeptPrivatelyAndNeverEchoed) {
    const QString secret = "fal-secret-123456";
    EXPECT_TRUE(test::run(client.setCloudKeys(secret, std::nullopt, QString("hf_tok"))));
    EXPECT_TRUE(client.cloudFal());
    EXPECT_FALSE(client.cloudElevenLabs());
    EXPECT_TRUE(client.cloudHF());

    // A second client sharing nothing with the first sees the same flags after refreshing, so they
    // come from the engine.
    EngineClient other(QUrl(engine.baseUrl()));
    EXPECT_TRUE(test::run(other.refreshCloudKeys()));
    EXPECT_TRUE(other.cloudFal() && other.cloudHF() && !other.cloudElevenLabs());

    const QString keyFile = QDir(engine.dataDir()).filePath("cloud-keys.json");
    ASSERT_TRUE(QFile::exists(keyFile));
    // The key file must have no group or other read or write bits.
    EXPECT_EQ(QFile::permissions(keyFile) & (QFileDevice::ReadGroup | QFileDevice::ReadOther |
                                             QFileDevice::WriteGroup | QFileDevice::WriteOther),
              QFileDevice::Permissions());
    EXPECT_FALSE(engine.log().contains(secret.toUtf8()));

    // An empty text clears the key the engine keeps.
    EXPECT_TRUE(test::run(client.setCloudKeys(QString(""), std::nullopt, std::nullopt)));
    EXPECT_FALSE(client.cloudFal());
    EXPECT_TRUE(client.cloudHF());
}

TEST_F(AgainstStandin, FoldersReportTheirOwnFailureTexts) {
    const auto initial = test::run(client.modelsDir());
    ASSERT_TRUE(initial);
    EXPECT_TRUE(QDir::isAbsolutePath(*initial));

    const QString chosen = QDir(engine.dataDir()).filePath("elsewhere/models");
    EXPECT_EQ(test::run(client.setModelsDir(chosen)), std::nullopt);
    EXPECT_EQ(test::run(client.modelsDir()), chosen);

    // A relative models folder is refused with the engine's own explanation, a refused output root
    // with one generic sentence.
    const auto refused = test::run(client.setModelsDir("relative/models"));
    ASSERT_TRUE(refused);
    EXPECT_TRUE(refused->startsWith("The models folder must be an absolute path"));
    EXPECT_EQ(test::run(client.setOutputRoot("relative/out")), "Could not set the folder.");
    EXPECT_EQ(test::run(client.setOutputRoot(engine.outputRoot())), std::nullopt);

    // With the engine gone, setModelsDir reports the connection failure, setOutputRoot keeps its
    // generic sentence and modelsDir gives no folder.
    engine.stop();
    EXPECT_EQ(test::run(client.setModelsDir(chosen)), "Could not connect to the server.");
    EXPECT_EQ(test::run(client.setOutputRoot(chosen)), "Could not set the folder.");
    EXPECT_EQ(test::run(client.modelsDir()), std::nullopt);
}

TEST_F(AgainstStandin, StorageListsAndDeletesOnlyItsOwnItems) {
    // ensureFast("fast") leaves one image LoRA, not in use, whose size is the whole total.
    ASSERT_EQ(test::run(client.ensureFast("fast")), std::nullopt);
    auto info = test::run(client.storage());
    ASSERT_TRUE(info);
    ASSERT_EQ(info->items.size(), 1);
    const StorageItem item = info->items[0];
    EXPECT_EQ(item.category, "image");
    EXPECT_EQ(item.usage, "LoRA");
    EXPECT_EQ(info->total_bytes, item.bytes);
    EXPECT_FALSE(item.inUse);

    // A file the listing never named is refused, wherever it is.
    const QString outside = QDir(engine.outputRoot()).filePath("keep.txt");
    QFile f(outside);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("keep");
    f.close();
    // A real file under the output root that the listing never named is refused and left on disk.
    EXPECT_FALSE(test::run(client.storageDelete(outside)));
    EXPECT_TRUE(QFile::exists(outside));

    EXPECT_TRUE(test::run(client.storageDelete(item.path)));
    EXPECT_FALSE(QFile::exists(item.path));
    EXPECT_TRUE(test::run(client.storage())->items.isEmpty());
    EXPECT_FALSE(test::run(client.storageDelete(item.path)));
}

TEST_F(AgainstStandin, DeletingAGenerationRemovesFileAndManifestEntry) {
    GenerationStore store(engine.outputRoot());
    const QString dir = store.projectDir("Tatil");
    ASSERT_TRUE(QDir().mkpath(dir));
    // Two files are written and registered for project "Tatil", so the delete must remove one file
    // and one manifest entry and leave "b.png".
    for (const QString name : {"a.png", "b.png"}) {
        QFile png(QDir(dir).filePath(name));
        ASSERT_TRUE(png.open(QIODevice::WriteOnly));
        png.write("png");
        png.close();
        store.registerImage("Tatil", name, 8, 8, "label", "schnell",
                            QDateTime::currentDateTimeUtc());
    }
    EXPECT_EQ(test::run(client.deleteGeneration("Tatil", "a.png")), std::nullopt);
    EXPECT_FALSE(QFile::exists(QDir(dir).filePath("a.png")));
    const auto entries = store.readManifest("Tatil");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].file, "b.png");
}

// A delete the engine answered, even with a refusal, reports nothing (the history read
// afterwards shows what the engine left); one that never reached it says why nothing happened.
TEST_F(AgainstScript, ADeleteReportsOnlyAnEngineItCouldNotReach) {
    server.reply("POST", "/api/delete", {.status = 404, .body = R"({"detail":"no such image"})"});
    EXPECT_EQ(test::run(client.deleteGeneration("Tatil", "a.png")), std::nullopt);

    EngineClient gone(test::closedPortBase());
    // Marked online against a closed port, the first delete reports the connection failure and
    // goes offline; the second reports the offline sentence.
    gone.setOnline(true);
    EXPECT_EQ(test::run(gone.deleteGeneration("Tatil", "a.png")),
              "Could not connect to the server.");
    EXPECT_FALSE(gone.online());
    EXPECT_EQ(test::run(gone.deleteGeneration("Tatil", "a.png")), "Engine is offline (port 8765).");
}

TEST_F(AgainstScript, DeletingNeverAsksForTheManifestOrAHiddenFile) {
    server.reply("POST", "/api/delete", {.body = R"({"ok":true})"});
    // The manifest, a dot file, a name with "..", and the empty name are each refused before any
    // request; a plain name then sends exactly one.
    for (const QString file : {"manifest.json", ".a.wav.words.json", "../Tatil/a.png", ""})
        test::run(client.deleteGeneration("Tatil", file));
    EXPECT_EQ(server.requestCount(), 0);
    test::run(client.deleteGeneration("Tatil", "a.png"));
    EXPECT_EQ(server.requestCount(), 1);
}
