// Image generation on the stand-in engine: the PNG and its manifest entry are in the project
// folder before the reply, in the app's own format, and nothing lands outside the output root.
#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QJsonArray>
#include <QUrl>

#include "TestFiles.h"
#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Every file under a folder, relative to it, sorted.
QStringList filesUnder(const QString& dir) {
    QStringList out;
    QDirIterator it(dir, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext()) out << QDir(dir).relativeFilePath(it.next());
    out.sort();
    return out;
}

QJsonObject ask(const QString& prompt, const QString& project, int w = 96, int h = 64) {
    return {{"prompt", prompt},
            {"model", "z-image-turbo"},
            {"project", project},
            {"width", w},
            {"height", h}};
}

class GenerateTest : public ::testing::Test {
protected:
    StandinEngine engine;
    StandinApi api{engine};
    GenerationStore store{engine.outputRoot()};
};

}  // namespace

// Generates one picture with every optional field set, then checks the reply, the single manifest
// entry, the PNG on disk and the download route against one another.
TEST_F(GenerateTest, WritesThePngAndItsEntryBeforeReplying) {
    // The project name has non-ASCII letters, so the folder, the manifest and the reply's url must
    // all keep it intact.
    QJsonObject body = ask("a red fox in snow", "Kış Tatili", 120, 80);
    body["seed"] = 4242;
    body["steps"] = 8;
    body["guidance"] = 3.5;
    // An empty negative prompt is sent on purpose: the entry must read back as an empty string.
    body["negative_prompt"] = "";
    body["loras"] = QJsonArray{QJsonObject{{"file", "fox.safetensors"}, {"weight", 0.7}}};
    body["auto_detail"] = true;

    const auto reply = api.post("/api/generate", body);
    // On failure the reply body is printed, so the engine's detail shows in the test log.
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    const json::Object o(reply.object());
    EXPECT_EQ(o.req<qint64>("seed"), 4242);
    const QUrl url(o.req<QString>("url"));
    // A relative url is resolved against the same api, which is how the download further down
    // reaches it.
    EXPECT_TRUE(url.isRelative());

    const auto entries = store.readManifest("Kış Tatili");
    ASSERT_EQ(entries.size(), 1);
    const StoredGeneration& e = entries.first();
    // QUrl::fileName gives the last path segment, which must be exactly the entry's bare file
    // name.
    EXPECT_EQ(e.file, url.fileName()) << "the url names the file of the entry";
    EXPECT_TRUE(FileNaming::isBareName(e.file));
    // The name ends with model, seed and the first six characters of the entry id; for seed 4242
    // and an id starting "abcdef" the tail is "_z-image-turbo_seed4242_abcdef.png".
    EXPECT_TRUE(e.file.endsWith("_z-image-turbo_seed4242_" + e.id.left(6) + ".png"))
        << e.file.toStdString();
    EXPECT_EQ(e.project, "Kış Tatili");
    EXPECT_EQ(e.prompt, "a red fox in snow");
    EXPECT_EQ(e.negativePrompt, QString(""));
    EXPECT_EQ(e.width, 120);
    EXPECT_EQ(e.height, 80);
    EXPECT_EQ(e.steps, 8);
    EXPECT_EQ(e.guidance, 3.5);
    EXPECT_EQ(e.seed, 4242);
    EXPECT_EQ(e.modelID, "z-image-turbo");
    // A local render records provider "local" and no cost at all, rather than a cost of zero.
    EXPECT_EQ(e.providerID, "local");
    EXPECT_EQ(e.costUSD, std::nullopt);
    EXPECT_TRUE(e.createdAt.isValid());
    EXPECT_EQ(e.id.size(), 36);

    // The path comes from the store's own folder rule, so this also checks that the engine and the
    // store agree on where the project lives.
    const QString path = store.projectDir("Kış Tatili") + "/" + e.file;
    const QImage image(path);
    EXPECT_EQ(image.size(), QSize(120, 80));

    // The reply's url serves the same bytes.
    const auto download = api.get(url.toString(QUrl::FullyEncoded).toStdString());
    ASSERT_EQ(download.status, 200);
    EXPECT_EQ(download.contentType, "image/png");
    // Byte-for-byte equality: the route serves the file on disk, not a re-encoded copy.
    EXPECT_EQ(download.body, test::readAll(path));
}

TEST_F(GenerateTest, SamePromptAndSeedDrawTheSamePicture) {
    // Posts one 96 × 64 generation to project "Seeds" and returns the PNG bytes read from disk
    // together with the seed the reply reports.
    auto make = [&](const QString& prompt, std::optional<qint64> seed) {
        QJsonObject body = ask(prompt, "Seeds");
        // A null optional leaves "seed" out of the body entirely, so the engine has to choose one.
        if (seed) body["seed"] = *seed;
        const auto reply = api.post("/api/generate", body);
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        const QString file = QUrl(reply.object().value("url").toString()).fileName();
        return std::pair(test::readAll(store.projectDir("Seeds") + "/" + file),
                         json::Object(reply.object()).req<qint64>("seed"));
    };
    const auto first = make("a lighthouse", 7);
    const auto again = make("a lighthouse", 7);
    const auto otherSeed = make("a lighthouse", 8);
    const auto otherPrompt = make("a windmill", 7);
    // Guards the comparisons below, which would otherwise pass on two empty reads.
    ASSERT_FALSE(first.first.isEmpty());
    EXPECT_EQ(first.first, again.first);
    EXPECT_NE(first.first, otherSeed.first);
    EXPECT_NE(first.first, otherPrompt.first);

    // Without a seed the engine picks one, reports it, and records the same one.
    const auto picked = make("a lighthouse", std::nullopt);
    EXPECT_GE(picked.second, 0);
    // The manifest is newest first, so first() is the seedless generation just made.
    EXPECT_EQ(store.readManifest("Seeds").first().seed, picked.second);
}

TEST_F(GenerateTest, PrependsToTheExistingManifestNewestFirst) {
    ASSERT_EQ(api.post("/api/generate", ask("one", "Seri")).status, 200);
    ASSERT_EQ(api.post("/api/generate", ask("two", "Seri")).status, 200);
    const auto entries = store.readManifest("Seri");
    ASSERT_EQ(entries.size(), 2);
    EXPECT_EQ(entries[0].prompt, "two");
    EXPECT_EQ(entries[1].prompt, "one");
    // Two generations in one project get distinct file names, so the second never overwrites the
    // first.
    EXPECT_NE(entries[0].file, entries[1].file);
}

TEST_F(GenerateTest, AnUnreadableManifestIsLeftAsItIsAndNoImageIsKept) {
    const QString dir = store.projectDir("Bozuk");
    QDir().mkpath(dir);
    // A truncated JSON array that the manifest decoder cannot parse.
    const QByteArray broken = "[{\"id\": \"half";
    {
        // Scoped so the QFile closes and flushes before the request reads the manifest.
        QFile f(dir + "/manifest.json");
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(broken);
    }
    const auto reply = api.post("/api/generate", ask("lost?", "Bozuk"));
    // The request itself is well formed; the failure lies in stored state, hence 500 and not 422.
    EXPECT_EQ(reply.status, 500);
    EXPECT_FALSE(reply.detail().isEmpty());
    // The broken manifest is not rewritten, reset or repaired.
    EXPECT_EQ(test::readAll(dir + "/manifest.json"), broken);
    // No PNG is left behind: a picture whose entry cannot be recorded is not kept.
    EXPECT_EQ(filesUnder(dir), QStringList{"manifest.json"});
}

TEST_F(GenerateTest, ProjectAndModelNamesNeverLeaveTheOutputRoot) {
    // The projects root one level down inside the fixture's private folder, so anything that
    // escapes it shows up beside it.
    const QString outside = engine.outputRoot();
    const QString root = outside + "/root";
    ASSERT_EQ(api.post("/api/config/output", QJsonObject{{"path", root}}).status, 200);
    // This local store shadows the fixture's and reads the reconfigured root.
    const GenerationStore store{root};
    // Each case gives project, model and the folder the files must land in: separators in a
    // project become hyphens ("a/b" to "a-b", "../escape" to "-escape"), while ".." and "" fall
    // back to "Genel"; model names never change the folder.
    const struct {
        QString project;
        QString model;
        QString folder;
    } cases[] = {
        {"../escape", "z-image-turbo", "-escape"}, {"..", "z-image-turbo", "Genel"},
        {"a/b", "z-image-turbo", "a-b"},           {"", "z-image-turbo", "Genel"},
        {"Genel", "../../evil", "Genel"},          {"Genel", "..\\..\\evil.ckpt", "Genel"},
        {"Genel", "vendor/model", "Genel"},
    };
    for (const auto& c : cases) {
        QJsonObject body = ask("p", c.project);
        body["model"] = c.model;
        const auto reply = api.post("/api/generate", body);
        ASSERT_EQ(reply.status, 200) << c.project.toStdString() << " " << c.model.toStdString();
        const QString file = QUrl(reply.object().value("url").toString()).fileName();
        // A bare name has no separators, so a model such as "../../evil" cannot inject path parts
        // into the file name.
        EXPECT_TRUE(FileNaming::isBareName(file)) << file.toStdString();
        EXPECT_TRUE(QFileInfo::exists(root + "/" + c.folder + "/" + file))
            << c.project.toStdString() << " -> " << file.toStdString();
        // The file name is sanitised, but the manifest keeps the raw model id.
        EXPECT_EQ(store.readManifest(c.folder).first().modelID, c.model)
            << "the entry keeps the model id as given";
    }
    // Only "root" exists beside the projects root, so no case wrote anything outside it.
    EXPECT_EQ(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
              QStringList{"root"});
}

TEST_F(GenerateTest, RefusesMalformedAsksAndWritesNothing) {
    // Bodies are raw bytes, so non-JSON and non-object bodies can be sent as well.
    const struct {
        const char* name;
        QByteArray body;
    } cases[] = {
        {"not JSON", "prompt=x"},
        {"array", "[]"},
        {"no prompt", R"({"model":"dev","project":"P","width":64,"height":64})"},
        {"no project", R"({"prompt":"x","model":"dev","width":64,"height":64})"},
        {"width as text", R"({"prompt":"x","model":"dev","project":"P","width":"64","height":64})"},
        {"fractional height",
         R"({"prompt":"x","model":"dev","project":"P","width":64,"height":64.5})"},
        {"zero width", R"({"prompt":"x","model":"dev","project":"P","width":0,"height":64})"},
        {"huge", R"({"prompt":"x","model":"dev","project":"P","width":100000,"height":100000})"},
        {"seed as text",
         R"({"prompt":"x","model":"dev","project":"P","width":64,"height":64,"seed":"1"})"},
        {"loras not a list",
         R"({"prompt":"x","model":"dev","project":"P","width":64,"height":64,"loras":{}})"},
        {"init image gone", R"({"prompt":"x","model":"dev","project":"P","width":64,"height":64,)"
                            R"("image_path":"/nonexistent/start.png","image_strength":0.6})"},
    };
    for (const auto& c : cases) {
        const auto reply = api.post("/api/generate", c.body);
        EXPECT_EQ(reply.status, 422) << c.name << ": " << reply.body.toStdString();
        EXPECT_FALSE(reply.detail().isEmpty()) << c.name;
    }
    // Even the cases naming project "P" create no folder, so every check runs before anything is
    // written.
    EXPECT_EQ(filesUnder(engine.outputRoot()), QStringList{});
}

TEST_F(GenerateTest, ServesOnlyFilesInsideProjectFolders) {
    // A file beside the projects root that no address may reach.
    const QString root = engine.outputRoot() + "/root";
    ASSERT_EQ(api.post("/api/config/output", QJsonObject{{"path", root}}).status, 200);
    ASSERT_EQ(api.post("/api/generate", ask("x", "Genel")).status, 200);
    {
        // Written at the output root, one level above the projects root, where no image address
        // may lead.
        QFile secret(engine.outputRoot() + "/secret.png");
        ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
        secret.write("secret");
    }
    // Percent-encoded "..%2F" and "%2E%2E" must not be decoded into traversal; "%2E%2E" as the
    // file part answers 400, and as the folder part 404.
    const struct {
        std::string path;
        int status;
    } cases[] = {
        {"/api/image/Genel/manifest.json", 200},        {"/api/image/Genel/missing.png", 404},
        {"/api/image/Genel/..%2F..%2Fsecret.png", 404}, {"/api/image/%2E%2E/secret.png", 404},
        {"/api/image/..%2F/secret.png", 404},           {"/api/image/Genel/%2E%2E", 400},
        {"/api/image/Nowhere/manifest.json", 404},
    };
    for (const auto& c : cases) {
        const auto reply = api.get(c.path);
        EXPECT_EQ(reply.status, c.status) << c.path;
        // Whatever the status, the body never carries the file outside the root.
        EXPECT_NE(reply.body, "secret") << c.path;
    }
}

// An init image that is there (chosen anywhere, not only in a project) or an empty path goes
// ahead; a path to nothing is refused with the file's name.
TEST_F(GenerateTest, AnInitImageMustBeThereUnlessItsPathIsEmpty) {
    // The init image sits in the data folder, outside every project, and is still accepted.
    const QString start = QDir(engine.dataDir()).filePath("start.png");
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(Qt::red);
    ASSERT_TRUE(picture.save(start));
    // An empty path counts as no init image at all and is not treated as a missing file.
    for (const QString& path : {start, QString()}) {
        QJsonObject withImage = ask("from an image", "P");
        withImage["image_path"] = path;
        withImage["image_strength"] = 0.6;
        EXPECT_EQ(api.post("/api/generate", withImage).status, 200) << path.toStdString();
    }
    QJsonObject gone = ask("from an image", "P");
    gone["image_path"] = QDir(engine.dataDir()).filePath("gone.png");
    const auto reply = api.post("/api/generate", gone);
    EXPECT_EQ(reply.status, 422);
    // The detail names only the file name, never the full path.
    EXPECT_EQ(reply.detail(), "The init image is missing: gone.png");
}

// The storage list tells which LoRAs the engine's renders use: one a finished generation
// applied is in use; one never applied, or named only by a refused request, is not.
TEST_F(GenerateTest, TheStorageListCountsALoraInUseOnceARenderAppliedIt) {
    // The LoRA folder is the "loras" subfolder of the models directory that the config route
    // reports.
    const QString loras =
        QDir(api.get("/api/config/models-dir").object().value("path").toString()).filePath("loras");
    ASSERT_TRUE(QDir().mkpath(loras));
    for (const char* name : {"film.safetensors", "grain.safetensors", "spare.safetensors"}) {
        QFile f(QDir(loras).filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    // Takes the body by value and returns a copy carrying one LoRA at weight 0.8.
    auto withLora = [](QJsonObject body, const QString& file) {
        body["loras"] = QJsonArray{QJsonObject{{"file", file}, {"weight", 0.8}}};
        return body;
    };
    ASSERT_EQ(api.post("/api/generate", withLora(ask("a fox", "Foxes"), "film.safetensors")).status,
              200);
    // This 8 × 8 request is refused with 422, so "grain" is named only by a refused request.
    ASSERT_EQ(api.post("/api/generate", withLora(ask("a fox", "Foxes", 8, 8), "grain.safetensors"))
                  .status,
              422);

    // Maps each LoRA row's label to its in_use flag; rows with any other usage are ignored.
    QHash<QString, bool> inUse;
    for (const QJsonValue& v : api.get("/api/storage").object().value("items").toArray())
        if (v.toObject().value("usage").toString() == "LoRA")
            inUse.insert(v.toObject().value("label").toString(),
                         v.toObject().value("in_use").toBool());
    const QHash<QString, bool> expected{
        {"film.safetensors", true}, {"grain.safetensors", false}, {"spare.safetensors", false}};
    // Hash equality also fails on any extra LoRA row or any missing one.
    EXPECT_EQ(inUse, expected);
}
