// The stand-in's model files are its state: every way a checkpoint reaches the checkpoints folder
// (a catalogue download, the starter, an import, a Civitai download) lists it as downloaded, and
// a second engine on the same data folder says the same; the chosen models folder is kept too,
// and models downloaded before another folder was chosen stay where they are, downloaded.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QMap>
#include <QTemporaryDir>
#include <functional>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/Json.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Reads the whole checkpoint list and returns the first row whose "ckpt" matches exactly. When no
// row matches it returns an empty object, so reading "downloaded" from it gives false and
// isEmpty() shows that a row is gone.
QJsonObject checkpointRow(StandinApi& api, const QString& ckpt) {
    const QJsonArray rows = json::parse(api.get("/api/dt/models").body).toArray();
    for (const QJsonValue& row : rows)
        if (row.toObject().value("ckpt").toString() == ckpt) return row.toObject();
    return {};
}

// True only when the config's "models" array has an entry whose "id" equals the checkpoint name,
// so a checkpoint counts as served by that id alone.
bool servesImageModel(StandinApi& api, const QString& id) {
    const QJsonArray models = api.get("/api/config").object().value("models").toArray();
    for (const QJsonValue& row : models)
        if (row.toObject().value("id").toString() == id) return true;
    return false;
}

// Finds the starter by its catalogue id, not by its checkpoint file name; false both when it is
// not downloaded and when the catalogue has no such row.
bool starterDownloaded(StandinApi& api) {
    const QJsonArray models = api.get("/api/model/catalog").object().value("models").toArray();
    for (const QJsonValue& row : models)
        if (row.toObject().value("id").toString() == "z-image-turbo")
            return row.toObject().value("downloaded").toBool();
    return false;
}

// Reads `path` until `done` says the job ended (each read moves the stand-in's jobs on).
void readUntil(StandinApi& api, const std::string& path,
               const std::function<bool(const QJsonValue&)>& done) {
    // At most 20 reads, and `done` gets the parsed body of each; the first true returns at once,
    // while 20 misses record a failure but let the test go on.
    for (int i = 0; i < 20; ++i)
        if (done(json::parse(api.get(path).body))) return;
    ADD_FAILURE() << path << " never ended";
}

}  // namespace

TEST(StandinModelFiles, EveryWayAModelArrivesIsListedAndSurvivesARestart) {
    // The data folder outlives both engines below, which is how the second engine can see what the
    // first left behind.
    QTemporaryDir data;
    QTemporaryDir source;
    // The import source sits outside the data folder, and the arrival below expects its row as
    // my_portrait.ckpt, not under this file's own name.
    const QString importFile = source.filePath("My Portrait.safetensors");
    {
        QFile f(importFile);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }
    // One way a checkpoint arrives: a label for failure messages, the row it should leave, whether
    // the config should then serve it, and the requests that bring it in.
    struct Arrival {
        const char* how;
        QString ckpt;  // the row it leaves in the checkpoint list
        bool imageModel;
        std::function<void(StandinApi&)> run;
    };
    const QList<Arrival> arrivals{
        {"catalogue download", "animagine_xl_v3.1_q6p_q8p.ckpt", true,
         [](StandinApi& api) {
             api.post("/api/dt/models/download",
                      QJsonObject{{"ckpt", "animagine_xl_v3.1_q6p_q8p.ckpt"}});
             // The predicate ignores the parsed list it is handed and fetches the list again
             // through checkpointRow, so every try makes two reads.
             readUntil(api, "/api/dt/models", [&api](const QJsonValue&) {
                 return checkpointRow(api, "animagine_xl_v3.1_q6p_q8p.ckpt")
                     .value("downloaded")
                     .toBool();
             });
         }},
        {"starter download", "z_image_turbo_1.0_q6p.ckpt", true,
         [](StandinApi& api) {
             // The starter is asked for by catalogue id but checked later under its checkpoint
             // name z_image_turbo_1.0_q6p.ckpt.
             api.post("/api/model/download", QJsonObject{{"model", "z-image-turbo"}});
             readUntil(api, "/api/model/download/status?model=z-image-turbo",
                       [](const QJsonValue& v) { return v["status"].toString() == "done"; });
         }},
        {"import", "my_portrait.ckpt", true,
         [&importFile](StandinApi& api) {
             api.post("/api/dt/models/import", QJsonObject{{"path", importFile}});
             readUntil(api, "/api/dt/models/import/status",
                       [](const QJsonValue& v) { return v["status"].toString() == "done"; });
         }},
        {"Civitai download", "dreamshaper_8.safetensors", true,
         [](StandinApi& api) {
             // The download URL comes from the first search result rather than being written in,
             // so this arrival goes through the search route too.
             const QJsonArray rows = json::parse(api.get("/api/civitai/search?type=Checkpoint&"
                                                         "nsfw=false&query=dreamshaper")
                                                     .body)
                                         .toArray();
             // A fatal assertion inside this lambda returns only from the lambda, so the loop
             // below still checks this arrival's row and reports it as well.
             ASSERT_FALSE(rows.isEmpty());
             const QString url = rows.first()["download_url"].toString();
             const QJsonObject body{{"download_url", url}, {"filename", "dreamshaper_8.safetensors"},
                                    {"kind", "checkpoint"}, {"nsfw", false},
                                    {"base", ""},           {"sha256", ""}};
             // Only this arrival checks the status of the request that starts it; the others rely
             // on the row check that follows.
             ASSERT_EQ(api.post("/api/civitai/download", body).status, 200);
             readUntil(api, "/api/civitai/download/status",
                       [](const QJsonValue& v) { return v["status"].toString() == "done"; });
         }},
    };

    {
        // Inner scope: the first engine is destroyed at the closing brace, before the second one
        // starts on the same data folder.
        StandinEngine engine({.extraArgs = {"--data-dir", data.path()}});
        StandinApi api(engine);
        // A fresh data folder has no starter, so the true check after the loop shows that the
        // starter arrival is what downloaded it.
        EXPECT_FALSE(starterDownloaded(api));
        // Arrivals run in list order on one engine, and each check reads the whole list, so a
        // later arrival must not drop an earlier row.
        for (const Arrival& a : arrivals) {
            a.run(api);
            const QJsonObject row = checkpointRow(api, a.ckpt);
            EXPECT_TRUE(row.value("downloaded").toBool()) << a.how;
            EXPECT_EQ(servesImageModel(api, a.ckpt), a.imageModel) << a.how;
        }
        EXPECT_TRUE(starterDownloaded(api));
    }

    // No request below brings anything in, so every row this engine lists comes from what the
    // first engine left in the data folder.
    StandinEngine again({.extraArgs = {"--data-dir", data.path()}});
    StandinApi api(again);
    for (const Arrival& a : arrivals) {
        const QJsonObject row = checkpointRow(api, a.ckpt);
        EXPECT_TRUE(row.value("downloaded").toBool()) << "after a restart: " << a.how;
        // The imported source held only the seven bytes of "weights", yet its row must still
        // report a size_mb of at least 1.
        EXPECT_GE(row.value("size_mb").toInt(), 1) << "after a restart: " << a.how;
        EXPECT_EQ(servesImageModel(api, a.ckpt), a.imageModel) << "after a restart: " << a.how;
    }
    EXPECT_TRUE(starterDownloaded(api));
    // The starter's status reads "done" after the restart even though this engine was never asked
    // to download it.
    const QJsonObject starter =
        api.get("/api/model/download/status?model=z-image-turbo").object();
    EXPECT_EQ(starter.value("status").toString(), "done");
    // A file removed while the engine was away is not downloaded any more.
    EXPECT_EQ(api.post("/api/dt/models/delete", QJsonObject{{"ckpt", "my_portrait.ckpt"}}).status,
              200);
    // The deleted row is gone from the list altogether, not kept and marked as not downloaded, and
    // the config stops serving it.
    EXPECT_TRUE(checkpointRow(api, "my_portrait.ckpt").isEmpty());
    EXPECT_FALSE(servesImageModel(api, "my_portrait.ckpt"));
}

TEST(StandinModelFiles, TheChosenModelsFolderIsKeptAcrossARestart) {
    QTemporaryDir data;
    QTemporaryDir models;
    {
        StandinEngine engine({.extraArgs = {"--data-dir", data.path()}});
        StandinApi api(engine);
        // Only the folder is chosen here; no file is put in it while the engine runs.
        ASSERT_EQ(api.post("/api/config/models-dir", QJsonObject{{"path", models.path()}}).status,
                  200);
    }
    // A model file put there while the engine was away is found by the next one.
    QFile f(QDir(models.path()).filePath("checkpoints/sd_v1.5_f16.ckpt"));
    // QFile does not create missing folders, so this open succeeds only if choosing the folder
    // made its checkpoints subfolder.
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("weights");
    f.close();
    StandinEngine again({.extraArgs = {"--data-dir", data.path()}});
    StandinApi api(again);
    // The reported path is compared with the cleaned form of the folder, for example with no
    // trailing separator.
    EXPECT_EQ(api.get("/api/config/models-dir").object().value("path").toString(),
              QDir::cleanPath(models.path()));
    // The file never went through a download or an import; lying in checkpoints/ of the kept
    // folder is enough for it to be listed.
    EXPECT_TRUE(checkpointRow(api, "sd_v1.5_f16.ckpt").value("downloaded").toBool());
}

// Choosing another models folder sends new downloads there; what was downloaded before stays
// put and stays downloaded (listed, served, counted in the storage list and deletable), after a
// restart too.
TEST(StandinModelFiles, ModelsDownloadedBeforeTheFolderChangedStayDownloaded) {
    QTemporaryDir data;
    QTemporaryDir chosen;
    // The earlier checkpoint is downloaded before the folder changes and the later one after, so
    // each should end up in a different folder.
    const QString earlier = "animagine_xl_v3.1_q6p_q8p.ckpt";
    const QString later = "z_image_turbo_1.0_q6p.ckpt";
    // Starts a catalogue download and polls the list until that checkpoint's row reads downloaded.
    const auto download = [](StandinApi& api, const QString& ckpt) {
        api.post("/api/dt/models/download", QJsonObject{{"ckpt", ckpt}});
        readUntil(api, "/api/dt/models", [&](const QJsonValue&) {
            return checkpointRow(api, ckpt).value("downloaded").toBool();
        });
    };
    // The "path" of every storage item, so a test can check that a file is counted by its full
    // location.
    const auto storagePaths = [](StandinApi& api) {
        QStringList out;
        for (const QJsonValue& v : api.get("/api/storage").object().value("items").toArray())
            out.append(v.toObject().value("path").toString());
        return out;
    };
    QString oldFolder;
    {
        StandinEngine engine({.extraArgs = {"--data-dir", data.path()}});
        StandinApi api(engine);
        // The default models folder, read before any choice, so paths into it can still be built
        // once another folder is chosen.
        oldFolder = api.get("/api/config/models-dir").object().value("path").toString();
        download(api, earlier);
        // A model file of its own in the old folder, as an import leaves it.
        QFile own(QDir(oldFolder).filePath("checkpoints/my_portrait.safetensors"));
        // As at the other open, this needs the default folder's checkpoints subfolder to exist
        // already.
        ASSERT_TRUE(own.open(QIODevice::WriteOnly));
        own.write("weights");
        own.close();
        ASSERT_EQ(api.post("/api/config/models-dir", QJsonObject{{"path", chosen.path()}}).status,
                  200);
        download(api, later);
        // The later download lands only in the chosen folder; the next line checks that the old
        // folder did not get a copy.
        EXPECT_TRUE(QFileInfo::exists(QDir(chosen.path()).filePath("checkpoints/" + later)));
        EXPECT_FALSE(QFileInfo::exists(QDir(oldFolder).filePath("checkpoints/" + later)));
    }

    StandinEngine again({.extraArgs = {"--data-dir", data.path()}});
    StandinApi api(again);
    // One catalogue download and one file of its own, both in the old folder, and one download in
    // the chosen folder.
    for (const QString& ckpt : {earlier, QString("my_portrait.safetensors"), later}) {
        SCOPED_TRACE(ckpt.toStdString());
        EXPECT_TRUE(checkpointRow(api, ckpt).value("downloaded").toBool());
        EXPECT_TRUE(servesImageModel(api, ckpt));
    }
    const QString earlierPath = QDir(oldFolder).filePath("checkpoints/" + earlier);
    // Storage names the earlier file by its full path in the old folder, and that same string is
    // sent back to delete it.
    EXPECT_TRUE(storagePaths(api).contains(earlierPath));

    // Freed in Storage or deleted in the library, a model in the old folder goes.
    EXPECT_EQ(api.post("/api/storage/delete", QJsonObject{{"path", earlierPath}}).status, 200);
    EXPECT_FALSE(QFileInfo::exists(earlierPath));
    // A catalogue checkpoint's row may stay listed once its file is gone; only its "downloaded"
    // flag is checked.
    EXPECT_FALSE(checkpointRow(api, earlier).value("downloaded").toBool());
    EXPECT_EQ(
        api.post("/api/dt/models/delete", QJsonObject{{"ckpt", "my_portrait.safetensors"}}).status,
        200);
    EXPECT_FALSE(
        QFileInfo::exists(QDir(oldFolder).filePath("checkpoints/my_portrait.safetensors")));
    // The user's own checkpoint has no catalogue row to fall back on, so after deletion it leaves
    // the list entirely.
    EXPECT_TRUE(checkpointRow(api, "my_portrait.safetensors").isEmpty());
}

// The storage list files each model under what it is: a downloaded video model under video
// ("Video generation"), an image model and a checkpoint of the user's own under image, a LoRA
// under image as a LoRA.
TEST(StandinModelFiles, StorageFilesEachModelUnderWhatItIs) {
    QTemporaryDir data;
    StandinEngine engine({.extraArgs = {"--data-dir", data.path()}});
    StandinApi api(engine);
    // Three video checkpoints and one image checkpoint, each downloaded and waited for before the
    // next begins.
    for (const QString ckpt : {"wan_v2.1_1.3b_480p_q8p.ckpt", "wan_v2.2_5b_ti2v_q8p.ckpt",
                               "ltx_2_19b_distilled_q6p.ckpt", "z_image_turbo_1.0_q6p.ckpt"}) {
        api.post("/api/dt/models/download", QJsonObject{{"ckpt", ckpt}});
        readUntil(api, "/api/dt/models", [&](const QJsonValue&) {
            return checkpointRow(api, ckpt).value("downloaded").toBool();
        });
    }
    // Files of the user's own go into the default models folder, as the engine reports it.
    const QString folder = api.get("/api/config/models-dir").object().value("path").toString();
    for (const QString own :
         {"checkpoints/my_portrait.safetensors", "loras/my_style.safetensors"}) {
        // QFile makes no folders, so this needs the checkpoints and loras subfolders to exist
        // already.
        QFile f(QDir(folder).filePath(own));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("weights");
    }

    // QMap::insert replaces an existing key, so two storage items with the same label would leave
    // only the later one.
    QMap<QString, std::pair<QString, QString>> listed;  // label: category, usage
    for (const QJsonValue& v : api.get("/api/storage").object().value("items").toArray()) {
        const QJsonObject item = v.toObject();
        listed.insert(item.value("label").toString(),
                      {item.value("category").toString(), item.value("usage").toString()});
    }
    const std::pair<QString, QString> video{"video", "Video generation"};
    const std::pair<QString, QString> image{"image", "Image generation"};
    const QList<std::pair<QString, std::pair<QString, QString>>> cases = {
        {"wan_v2.1_1.3b_480p_q8p.ckpt", video},  {"wan_v2.2_5b_ti2v_q8p.ckpt", video},
        {"ltx_2_19b_distilled_q6p.ckpt", video}, {"z_image_turbo_1.0_q6p.ckpt", image},
        {"my_portrait.safetensors", image},      {"my_style.safetensors", {"image", "LoRA"}},
    };
    for (const auto& [label, expected] : cases) {
        SCOPED_TRACE(label.toStdString());
        // ASSERT ends the whole test at the first missing label, so the later cases are not
        // checked after it.
        ASSERT_TRUE(listed.contains(label));
        // Compared as std::string so a failure prints readable text.
        EXPECT_EQ(listed.value(label).first.toStdString(), expected.first.toStdString());
        EXPECT_EQ(listed.value(label).second.toStdString(), expected.second.toStdString());
    }
}
