// The stand-in's Civitai downloads (only its own catalogue's files, never an outside address),
// the pictures it serves for its catalogue, and the names and folders it trains on.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QTemporaryDir>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/Json.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Searches the catalogue for checkpoints with nsfw off and returns the first row. When there is
// none it returns an empty object, so the callers' checks on its fields fail instead of reading
// from an empty list.
QJsonObject firstResult(StandinApi& api, const std::string& query) {
    const ApiReply reply = api.get("/api/civitai/search?type=Checkpoint&nsfw=false&query=" + query);
    EXPECT_EQ(reply.status, 200);
    const QJsonArray rows = json::parse(reply.body).toArray();
    return rows.isEmpty() ? QJsonObject() : rows.first().toObject();
}

// Only the address and the file name vary between cases. The kind stays checkpoint, and base and
// sha256 stay empty.
QJsonObject downloadBody(const QString& url, const QString& file) {
    return {{"download_url", url}, {"filename", file}, {"kind", "checkpoint"},
            {"nsfw", false},       {"base", ""},       {"sha256", ""}};
}

}  // namespace

TEST(StandinCivitai, DownloadsOnlyItsOwnCatalogueFilesUnderBareModelNames) {
    StandinEngine engine;
    StandinApi api(engine);
    // The catalogue's own download address for dreamshaper is the only address a download below
    // may use.
    const QJsonObject dream = firstResult(api, "dreamshaper");
    const QString url = dream.value("download_url").toString();
    ASSERT_FALSE(url.isEmpty());

    struct Case {
        const char* why;
        QString url;
        QString file;
        int status;
    };
    // 404 is for an address the catalogue does not list, even one with a single character added.
    // 422 is for a file name with a folder or a wrong extension, or for an address that is not on
    // the web.
    const Case refused[] = {
        {"an address outside the catalogue", "https://example.com/model.safetensors",
         "model.safetensors", 404},
        {"a catalogue address with its query changed", url + "x", "dreamshaper_8.safetensors", 404},
        {"a file name with a folder", url, "../dreamshaper_8.safetensors", 422},
        {"a file name that is no model", url, "dreamshaper_8.sh", 422},
        {"an address that is no web address", "file:///etc/passwd", "passwd.safetensors", 422},
    };
    for (const Case& c : refused) {
        const ApiReply reply = api.post("/api/civitai/download", downloadBody(c.url, c.file));
        EXPECT_EQ(reply.status, c.status) << c.why << ": " << reply.body.toStdString();
        EXPECT_FALSE(reply.detail().isEmpty()) << c.why;
    }
    // None of the refused downloads may leave a file in the checkpoints folder.
    EXPECT_TRUE(QDir(QDir(engine.dataDir()).filePath("models/checkpoints"))
                    .entryList(QDir::Files)
                    .isEmpty());

    // Accepted: a catalogue address under a bare model name.
    const ApiReply ok =
        api.post("/api/civitai/download", downloadBody(url, "dreamshaper_8.safetensors"));
    ASSERT_EQ(ok.status, 200) << ok.body.toStdString();

    // A cancelled download says so, and leaves no file.
    ASSERT_EQ(api.post("/api/civitai/download/cancel", QJsonObject()).status, 200);
    // Read after the cancel, the status must say cancelled, and the named file must not exist.
    const QJsonObject status = api.get("/api/civitai/download/status").object();
    EXPECT_EQ(status.value("status").toString(), "cancelled");
    EXPECT_FALSE(QFile::exists(
        QDir(engine.dataDir()).filePath("models/checkpoints/dreamshaper_8.safetensors")));
}

TEST(StandinCivitai, ServesEachCatalogueModelsPictureFromItsOwnAddress) {
    StandinEngine engine;
    StandinApi api(engine);
    const QJsonObject jugg = firstResult(api, "juggernaut");
    const QString thumb = jugg.value("thumb").toString();
    ASSERT_TRUE(thumb.startsWith("/api/civitai/thumb/")) << thumb.toStdString();

    const ApiReply picture = api.get(thumb.toStdString());
    ASSERT_EQ(picture.status, 200);
    EXPECT_EQ(picture.contentType, "image/png");
    const QImage image = QImage::fromData(picture.body, "PNG");
    // Each catalogue picture decodes as a 160 by 160 PNG.
    EXPECT_EQ(image.size(), QSize(160, 160));
    EXPECT_EQ(api.get(thumb.toStdString()).body, picture.body);  // the same every time
    // An id the catalogue lacks finds no picture.
    EXPECT_EQ(api.get("/api/civitai/thumb/999999.png").status, 404);
}

TEST(StandinTraining, TakesOnlyPlainNamesOfAtMost64CharactersAndAnExistingFolder) {
    StandinEngine engine;
    StandinApi api(engine);
    // A downloaded base: the list moves a download on a quarter per read.
    ASSERT_EQ(api.post("/api/dt/models/download", QJsonObject{{"ckpt", "sd_v1.5_f16.ckpt"}}).status,
              200);
    // At a quarter per read, four reads finish the download; the fifth finds it already done.
    for (int i = 0; i < 5; ++i) api.get("/api/dt/models");
    QTemporaryDir dataset;
    ASSERT_TRUE(dataset.isValid());

    // Every start is a dry run of 10 steps at rank 4 on the downloaded base. Only the name and the
    // folder change.
    auto start = [&](const QString& name, const QString& folder) {
        return api.post("/api/dt/train/start", QJsonObject{{"base", "sd_v1.5_f16.ckpt"},
                                                           {"dataset", folder},
                                                           {"name", name},
                                                           {"steps", 10},
                                                           {"rank", 4},
                                                           {"dry_run", true}});
    };
    // 64 letters is the longest name taken; the same name with one more letter, 65, is refused
    // below.
    const QString longest(64, QLatin1Char('a'));
    // An empty name, a space, a folder climb, a slash, a dot, a non-ASCII letter, 65 characters
    // and a leading dot all break the name rule.
    for (const QString& bad :
         {QString(), QString("my lora"), QString("../escape"), QString("a/b"), QString("dot.name"),
          QString("çiçek"), longest + "a", QString(".hidden")}) {
        const ApiReply reply = start(bad, dataset.path());
        EXPECT_EQ(reply.status, 422) << bad.toStdString();
        // The message is the same whichever rule a name breaks.
        EXPECT_EQ(reply.detail(), "Name the LoRA with 1–64 letters, digits, _ or -.")
            << bad.toStdString();
    }
    // A folder that does not exist is refused.
    EXPECT_EQ(start("benim_lora", dataset.filePath("missing")).status, 422);
    // A plain file given in place of the folder is refused too.
    QFile file(dataset.filePath("not-a-folder"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    EXPECT_EQ(start("benim_lora", file.fileName()).status, 422);

    // The 64-character name with a real folder starts the run.
    const ApiReply ok = start(longest, dataset.path());
    EXPECT_EQ(ok.status, 200) << ok.body.toStdString();
    // A second job waits for the first; these names are fine.
    EXPECT_EQ(start("Style-2_b", dataset.path()).detail(),
              "A training run is already in progress.");
}
