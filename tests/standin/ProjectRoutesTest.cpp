// The project list and a project's newest images on the stand-in engine, which the engine's
// assistant server reads: full paths, only inside the output root, only files that exist; and a
// project name too long to name a folder, refused wherever a file would be written.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QUrl>

#include "StandinApi.h"
#include "StandinEngine.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

class ProjectRoutesTest : public ::testing::Test {
protected:
    // The file name the engine gave the new image.
    QString generate(const QString& prompt, const QString& project) {
        const auto reply = api.post("/api/generate", QJsonObject{{"prompt", prompt},
                                                                 {"model", "schnell"},
                                                                 {"project", project},
                                                                 {"width", 32},
                                                                 {"height", 32}});
        EXPECT_EQ(reply.status, 200) << reply.body.toStdString();
        return QUrl(reply.object().value("url").toString()).fileName();
    }
    ApiReply images(const QString& query) {
        return api.get("/api/projects/images?" + query.toStdString());
    }
    QStringList prompts(const ApiReply& reply) {
        QStringList out;
        for (const auto& row : reply.object().value("images").toArray())
            out << row.toObject().value("prompt").toString();
        return out;
    }

    StandinEngine engine;
    StandinApi api{engine};
};

}  // namespace

TEST_F(ProjectRoutesTest, ListsProjectsAndNewestImagesWithTheirPaths) {
    generate("first", "Tatil");
    const QString second = generate("second", "Tatil");
    generate("third", "Tatil");
    generate("elsewhere", "İş");

    const auto list = api.get("/api/projects");
    ASSERT_EQ(list.status, 200) << list.body.toStdString();
    EXPECT_EQ(list.object().value("root").toString(), engine.outputRoot());
    EXPECT_EQ(list.object().value("projects").toArray(), (QJsonArray{"Genel", "Tatil", "İş"}));

    const auto newest = images("project=Tatil&limit=2");
    ASSERT_EQ(newest.status, 200) << newest.body.toStdString();
    EXPECT_EQ(prompts(newest), (QStringList{"third", "second"}));
    const QJsonObject row = newest.object().value("images").toArray().at(1).toObject();
    EXPECT_EQ(row.value("path").toString(), engine.outputRoot() + "/Tatil/" + second);
    EXPECT_EQ(row.value("file").toString(), second);
    EXPECT_EQ(row.value("model").toString(), "schnell");
    EXPECT_EQ(row.value("width").toInt(), 32);

    // A file deleted by hand is left out rather than named; the default limit takes the rest.
    ASSERT_TRUE(QFile::remove(engine.outputRoot() + "/Tatil/" + second));
    EXPECT_EQ(prompts(images("project=Tatil")), (QStringList{"third", "first"}));
    // Names are read as the studio spells them into folders.
    EXPECT_EQ(prompts(images("project=%20Tatil%20")), (QStringList{"third", "first"}));
    EXPECT_EQ(images("project=Tatil%2F").status, 404) << "“Tatil-” is another project";
    EXPECT_EQ(images("project=Genel").status, 200) << "the default project always exists";
}

TEST_F(ProjectRoutesTest, RefusesWhatItCannotAnswer) {
    generate("one", "Tatil");
    const struct {
        const char* query;
        int status;
    } cases[] = {
        {"limit=3", 422},
        {"project=Tatil&limit=0", 422},
        {"project=Tatil&limit=101", 422},
        {"project=Tatil&limit=-1", 422},
        {"project=Tatil&limit=2x", 422},
        {"project=Yok", 404},
        {"project=..%2F..", 404},
    };
    for (const auto& c : cases) {
        const auto reply = images(c.query);
        EXPECT_EQ(reply.status, c.status) << c.query;
        EXPECT_FALSE(reply.detail().isEmpty()) << c.query;
    }

    // A manifest that cannot be read is reported, not taken for an empty project.
    QFile manifest(engine.outputRoot() + "/Tatil/manifest.json");
    ASSERT_TRUE(manifest.open(QIODevice::WriteOnly));
    manifest.write("{broken");
    manifest.close();
    const auto broken = images("project=Tatil");
    EXPECT_EQ(broken.status, 500);
    EXPECT_TRUE(broken.detail().contains("manifest")) << broken.detail().toStdString();
}

TEST(ProjectRoutes, WaitForTheOutputFolder) {
    StandinEngine engine({.withOutput = false});
    StandinApi api(engine);
    EXPECT_EQ(api.get("/api/projects").status, 409);
    EXPECT_EQ(api.get("/api/projects/images?project=Genel").status, 409);
}

// A project's folder is named after the project: a name longer than a folder's name may be is
// refused as the asker's mistake wherever a new file would go, as it is on the studio's side.
TEST_F(ProjectRoutesTest, ANameTooLongForAFolderIsRefusedWhereverFilesAreWritten) {
    struct Route {
        std::string path;
        QJsonObject body;
    };
    const Route routes[] = {
        {"/api/generate/video",
         {{"model", "ltx_video.ckpt"},
          {"prompt", "a fox"},
          {"width", 64},
          {"height", 64},
          {"frames", 4}}},
        {"/api/generate/video/cloud",
         {{"model", "kling-2.1"},
          {"prompt", "a fox"},
          {"aspect", "1:1"},
          {"duration", 1},
          {"resolution", "480p"}}},
        {"/api/generate",
         {{"model", "schnell"}, {"prompt", "a fox"}, {"width", 32}, {"height", 32}}},
        {"/api/audio/sfx", {{"prompt", "rain"}, {"duration", 1.0}}},
    };
    struct Name {
        QString project;
        qsizetype bytes;
    };
    const Name names[] = {{QString(100000, QChar('A')), 100000}, {QString(128, QChar(u'ğ')), 256}};
    for (const Route& r : routes) {
        for (const Name& n : names) {
            SCOPED_TRACE(r.path + " " + std::to_string(n.bytes));
            QJsonObject body = r.body;
            body.insert("project", n.project);
            const auto reply = api.post(r.path, body);
            EXPECT_EQ(reply.status, 422) << reply.body.left(200).constData();
            EXPECT_EQ(reply.detail(),
                      QStringLiteral("The project name is too long for a folder: %1 bytes, at "
                                     "most 255.")
                          .arg(n.bytes));
        }
    }
    // The longest name a folder takes is a project like any other.
    const QString longest = QString(127, QChar(u'ğ')) + "A";
    QJsonObject body = routes[0].body;
    body.insert("project", longest);
    const auto made = api.post(routes[0].path, body);
    ASSERT_EQ(made.status, 200) << made.body.constData();
    EXPECT_TRUE(QFileInfo::exists(
        QDir(engine.outputRoot()).filePath(longest + "/" + made.object()["file"].toString())));
}
