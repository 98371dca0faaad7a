#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <thread>

#include "TestEnv.h"
#include "TestFiles.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using kelmora::test::readAll;
using kelmora::test::writeAll;

namespace {

GeneratedImage image(const QString& project, const QString& model = "vendor/model-x") {
    GeneratedImage img;
    img.data = "PNGDATA";
    img.modelID = model;
    img.providerID = "bfl";
    img.seed = 42;
    img.costUSD = 0.04;
    img.elapsed = 3.5;
    img.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27, 600), QTimeZone::utc());
    img.request.modelID = model;
    img.request.prompt = "a cat";
    img.request.width = 1024;
    img.request.height = 768;
    img.request.project = project;
    img.request.guidance = 3.5;
    return img;
}

class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    GenerationStore store{tmp.path() + "/root"};
};

}  // namespace

TEST_F(StoreTest, ProjectsOfMissingRootIsGenelAlone) {
    EXPECT_EQ(store.projects(), QStringList{"Genel"});
}

TEST_F(StoreTest, ProjectsAreFoldersInCharacterCodeOrder) {
    for (const char* d : {"b", "A", "Genel", ".cache"}) QDir().mkpath(store.root() + "/" + d);
    writeAll(store.root() + "/x.png", "x");
    EXPECT_EQ(store.projects(), (QStringList{".cache", "A", "Genel", "b"}));
}

TEST_F(StoreTest, ReadManifestRules) {
    EXPECT_TRUE(store.readManifest("none").isEmpty());
    writeAll(store.manifestURL("empty"), "[]");
    EXPECT_TRUE(store.readManifest("empty").isEmpty());

    const QByteArray entry = R"({"id":"1","file":"a.png","project":"p","prompt":"x","width":1,
        "height":1,"seed":7,"modelID":"m","providerID":"local","elapsed":0,
        "createdAt":"2025-06-01T14:03:27Z","negativePrompt":null,"extra":true})";
    writeAll(store.manifestURL("p"), "[" + entry + "]");
    const auto list = store.readManifest("p");
    ASSERT_EQ(list.size(), 1);
    EXPECT_FALSE(list[0].negativePrompt.has_value());

    QByteArray noSeed = entry;
    noSeed.replace("\"seed\":7,", "");
    writeAll(store.manifestURL("q"), "[" + entry + "," + noSeed + "]");
    EXPECT_THROW(store.readManifest("q"), json::DecodeError);
}

TEST_F(StoreTest, SaveIntoEmptyProjectUsesGenel) {
    const StoredGeneration e = store.save(image(""), "ID-1", "one.png");
    EXPECT_EQ(e.project, "Genel");
    EXPECT_EQ(readAll(store.root() + "/Genel/one.png"), "PNGDATA");
    const QByteArray manifest = readAll(store.manifestURL(""));
    EXPECT_TRUE(manifest.contains("\"modelID\": \"vendor/model-x\"")) << manifest.constData();
    EXPECT_EQ(store.readManifest("").value(0), e);
    EXPECT_EQ(e.createdAt, QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc()));
}

TEST_F(StoreTest, SaveAddsNewEntryFirst) {
    store.save(image("P"), "ID-1", "1.png");
    store.save(image("P"), "ID-2", "2.png");
    store.save(image("P"), "ID-3", "3.png");
    QStringList ids;
    for (const auto& e : store.readManifest("P")) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"ID-3", "ID-2", "ID-1"}));
}

TEST_F(StoreTest, UnreadableManifestIsLeftByteForByte) {
    const QByteArray broken = "[{\"id\": \"half";
    writeAll(store.manifestURL("P"), broken);
    EXPECT_ANY_THROW(store.save(image("P"), "ID-1", "1.png"));
    EXPECT_ANY_THROW(store.registerImage("P", "t.png", 1, 1, "Upscale", "tool",
                                         QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(readAll(store.manifestURL("P")), broken);
}

TEST_F(StoreTest, RegisterNeedsTheFolderAndCreatesNothing) {
    EXPECT_ANY_THROW(
        store.registerImage("Nope", "t.png", 1, 1, "x", "m", QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(QDir(store.projectDir("Nope")).exists());

    QDir().mkpath(store.projectDir("P"));
    const auto e = store.registerImage("P", "t.png", 640, 480, "Upscale", "tool-up",
                                       QDateTime::currentDateTimeUtc());
    EXPECT_EQ(e.providerID, "tool");
    EXPECT_EQ(e.seed, 0);
    EXPECT_EQ(e.id.size(), 36);
    EXPECT_EQ(e.id, e.id.toUpper());
    EXPECT_EQ(store.readManifest("P").value(0), e);
}

TEST_F(StoreTest, GoldenManifestHasSortedKeysAndUnescapedSlash) {
    GeneratedImage img = image("P");
    img.request.negativePrompt = "blur";
    img.request.steps = 20;
    store.save(img, "ID-1", "a.png");
    EXPECT_EQ(readAll(store.manifestURL("P")), readAll(test::dataPath("manifest-golden.json")));
}

TEST_F(StoreTest, ConcurrentWritersLoseNothing) {
    QDir().mkpath(store.projectDir("P"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                store.registerImage("P", QStringLiteral("%1-%2.png").arg(t).arg(i), 1, 1, "x", "m",
                                    QDateTime::currentDateTimeUtc());
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(store.readManifest("P").size(), 40);
}
