// Which files the engine opens: a file a request names by its full path only when it lies in
// the projects root or the app's private folder; a project file only when it really is in the
// project (a link leading out is not followed); names Qt would take for its own resources not
// at all; and a video height the encoder cannot write is refused up front.
#include <gtest/gtest.h>

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "TestEnv.h"
#include "TestFiles.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Creates parent folders and saves a 32x24 single-colour PNG. It uses EXPECT, not ASSERT, because
// gtest's ASSERT macros cannot be used in a function that returns a value.
QString writePicture(const QString& path) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    QImage picture(32, 24, QImage::Format_RGB32);
    picture.fill(QColor(200, 40, 40));
    EXPECT_TRUE(picture.save(path, "PNG")) << path.toStdString();
    return path;
}

// Removes any existing file at the link name first, because QFile::link returns false when that
// name already exists.
QString freshLink(const QString& target, const QString& link) {
    QFile::remove(link);
    EXPECT_TRUE(QFile::link(target, link)) << link.toStdString();
    return link;
}

// The field argument chooses which image slot of the cloud video request carries the path under
// test.
QJsonObject cloudVideo(const QString& field, const QString& path) {
    return QJsonObject{{"model", "kling-2.1"}, {"project", "P"}, {"prompt", "a red fox"},
                       {"aspect", "1:1"},      {"duration", 1},  {"resolution", "480p"},
                       {field, path}};
}

// A one-logo request whose reference field carries the path under test.
QJsonObject logo(const QString& reference) {
    return QJsonObject{{"text", "Kelmora"},  {"kind", "symbol"},
                       {"style", "minimal"}, {"color", "#223344"},
                       {"count", 1},         {"transparent", false},
                       {"project", "P"},     {"reference", reference}};
}

// The fixture gives an engine, a folder outside the projects root, and project "P". The project
// folder is created up front because the tests write files into it before sending requests.
struct FileAccess : ::testing::Test {
    StandinEngine engine;
    StandinApi api{engine};
    QTemporaryDir elsewhere;
    // Declared after engine, so outputRoot() is ready when this member is initialised.
    QString project = QDir(engine.outputRoot()).filePath("P");

    FileAccess() { QDir().mkpath(project); }
};

}  // namespace

// The same path goes into three fields: start image, end image and logo reference. Allowed paths
// get 200 on all three. Every other path gets 403 with a message naming the field.
TEST_F(FileAccess, FullPathsAreReadOnlyFromTheRootOrThePrivateFolder) {
    const QString outside = writePicture(elsewhere.filePath("outside.png"));
    const QString inProject = writePicture(QDir(project).filePath("start.png"));
    const QString inPrivate = writePicture(QDir(test::privateFolder()).filePath("handed.png"));
    const QString linkOut = freshLink(outside, QDir(test::privateFolder()).filePath("leads-out.png"));
    // The FIFO lies in an allowed folder but is not a regular file, so it is refused even though
    // its location passes.
    const QString fifo = QDir(test::privateFolder()).filePath("held.fifo");
    QFile::remove(fifo);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);

    struct Case {
        const char* name;
        QString path;
        bool readable;
    };
    // A path that starts in the project but climbs out with "..", a relative name, and a link in
    // the private folder that points out are all refused.
    const Case cases[] = {
        {"in the project", inProject, true},
        {"in the private folder", inPrivate, true},
        {"elsewhere", outside, false},
        {"a system file", "/etc/passwd", false},
        {"climbing out of the root",
         QDir(project).filePath("../../" + QFileInfo(outside).fileName()), false},
        {"relative", "start.png", false},
        {"a link leading out", linkOut, false},
        {"a FIFO", fifo, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto start = api.post("/api/generate/video/cloud", cloudVideo("image_path", c.path));
        const auto tail =
            api.post("/api/generate/video/cloud", cloudVideo("tail_image_path", c.path));
        const auto reference = api.post("/api/logo/generate", logo(c.path));
        if (c.readable) {
            EXPECT_EQ(start.status, 200) << start.body.constData();
            EXPECT_EQ(tail.status, 200) << tail.body.constData();
            EXPECT_EQ(reference.status, 200) << reference.body.constData();
        } else {
            EXPECT_EQ(start.status, 403);
            EXPECT_EQ(start.detail(), "The start image is not in a folder the engine reads.");
            EXPECT_EQ(tail.status, 403);
            EXPECT_EQ(tail.detail(), "The end image is not in a folder the engine reads.");
            EXPECT_EQ(reference.status, 403);
            EXPECT_EQ(reference.detail(),
                      "The reference logo is not in a folder the engine reads.");
        }
    }
    // The FIFO and the link sit in the private folder, not in a temporary folder of this test, so
    // they are removed by hand.
    QFile::remove(fifo);
    QFile::remove(linkOut);
}

// A link to another file inside the project is followed. A link to a file outside is not, and
// neither is a project folder that is itself a link outside. Image, caption and background-removal
// routes all treat a refused file as not found.
TEST_F(FileAccess, ProjectFilesAreNotReadThroughLinksLeadingOut) {
    const QString secret = elsewhere.filePath("secret.png");
    writePicture(secret);
    freshLink(secret, QDir(project).filePath("link.png"));
    // "Linked/secret.png" resolves to the outside picture, so only the folder check can refuse it.
    freshLink(elsewhere.path(), QDir(engine.outputRoot()).filePath("Linked"));
    writePicture(QDir(project).filePath("own.png"));
    freshLink(QDir(project).filePath("own.png"), QDir(project).filePath("alias.png"));

    struct Case {
        const char* name;
        std::string project;
        std::string file;
        bool readable;
    };
    const Case cases[] = {
        {"a picture of the project", "P", "own.png", true},
        {"a link to another file of the project", "P", "alias.png", true},
        {"a link to a file outside", "P", "link.png", false},
        {"a project folder that is a link outside", "Linked", "secret.png", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto served = api.get("/api/image/" + c.project + "/" + c.file);
        EXPECT_EQ(served.status, c.readable ? 200 : 404);
        const QJsonObject named{{"project", QString::fromStdString(c.project)},
                                {"file", QString::fromStdString(c.file)}};
        const auto caption = api.post("/api/interrogate", named);
        const auto cutOut = api.post("/api/image/removebg", named);
        EXPECT_EQ(caption.status, c.readable ? 200 : 404) << caption.body.constData();
        EXPECT_EQ(cutOut.status, c.readable ? 200 : 404) << cutOut.body.constData();
        if (!c.readable) {
            // A PNG file starts with the bytes "PNG" in its signature, so the body must not
            // contain the picture itself.
            EXPECT_FALSE(served.body.contains("PNG"));
            EXPECT_EQ(caption.detail(), "File not found: " + QString::fromStdString(c.file));
        }
    }
}

// "Linked" points at a real project outside the root, and "Alias" points at "P" inside it. Each
// write route refuses "Linked" with 404 and accepts the same body for "Alias". Afterwards the
// outside project has no new files and an unchanged history, and a delete through "Linked" also
// fails.
TEST_F(FileAccess, AProjectFolderLeadingOutIsNeitherWrittenNorDeletedThrough) {
    // A real project elsewhere, with one listed picture, reached through a linked folder.
    GenerationStore outside(elsewhere.path());
    writePicture(outside.projectDir("Real") + "/kept.png");
    outside.registerImage("Real", "kept.png", 32, 24, "a fox", "sdxl",
                          QDateTime::currentDateTimeUtc());
    const QByteArray history = readAll(outside.projectDir("Real") + "/manifest.json");
    freshLink(outside.projectDir("Real"), QDir(engine.outputRoot()).filePath("Linked"));
    // A link to another project of the root stays usable.
    freshLink(project, QDir(engine.outputRoot()).filePath("Alias"));

    struct Case {
        const char* name;
        std::string path;
        QJsonObject body;
    };
    const Case writes[] = {
        {"an image",
         "/api/generate",
         {{"model", "sdxl"}, {"prompt", "a fox"}, {"width", 64}, {"height", 64}, {"steps", 4}}},
        {"a logo",
         "/api/logo/generate",
         {{"text", "Kelmora"},
          {"kind", "symbol"},
          {"style", "minimal"},
          {"color", "#223344"},
          {"count", 1},
          {"transparent", false}}},
        {"a sound effect", "/api/audio/sfx", {{"prompt", "rain"}, {"duration", 1.0}}},
    };
    for (const Case& c : writes) {
        SCOPED_TRACE(c.name);
        // Each write body is sent twice, first with project "Linked" and then with "Alias".
        QJsonObject body = c.body;
        body.insert("project", "Linked");
        const auto refused = api.post(c.path, body);
        EXPECT_EQ(refused.status, 404) << refused.body.constData();
        EXPECT_EQ(refused.detail(),
                  "The project folder “Linked” leads out of the projects "
                  "folder, so the engine does not use it.");
        body.insert("project", "Alias");
        const auto written = api.post(c.path, body);
        EXPECT_EQ(written.status, 200) << written.body.constData();
    }
    // Only the picture that was there before remains, so none of the refused writes left a file.
    EXPECT_EQ(QDir(outside.projectDir("Real")).entryList({"*.png", "*.wav", "*.mp4"}, QDir::Files),
              QStringList{"kept.png"});
    EXPECT_EQ(readAll(outside.projectDir("Real") + "/manifest.json"), history);

    const auto removal =
        api.post("/api/delete", QJsonObject{{"project", "Linked"}, {"file", "kept.png"}});
    EXPECT_EQ(removal.status, 404) << removal.body.constData();
    EXPECT_TRUE(QFile::exists(outside.projectDir("Real") + "/kept.png"));
    EXPECT_EQ(readAll(outside.projectDir("Real") + "/manifest.json"), history);
}

// Qt reads a path starting with ":" as a resource path. The engine refuses such names: 400 when
// the name arrives in the URL, 422 with the name echoed when it arrives in a JSON body.
TEST_F(FileAccess, NamesStartingWithAColonAreRefusedNotTakenForResources) {
    // Joined by hand: QDir::filePath would give ":a.png" alone.
    writePicture(project + "/:a.png");
    ASSERT_TRUE(QFileInfo::exists(project + "/:a.png"));
    const auto served = api.get("/api/image/P/:a.png");
    EXPECT_EQ(served.status, 400);
    EXPECT_EQ(served.detail(), "Invalid file name.");
    const auto caption =
        api.post("/api/interrogate", QJsonObject{{"project", "P"}, {"file", ":a.png"}});
    EXPECT_EQ(caption.status, 422);
    EXPECT_EQ(caption.detail(), "Invalid file name: :a.png");
}

// 721 and 145 are odd and fail the even check. 143 is odd too but gets the range message, so the
// range check runs first. clip.mp4 was never created, so the height is checked before the file is
// looked up.
TEST_F(FileAccess, VideoHeightsTheEncoderCannotWriteAreRefused) {
    struct Case {
        int height;
        int status;
        const char* detail;
    };
    const Case cases[] = {
        {721, 422, "Height must be an even number of pixels."},
        {145, 422, "Height must be an even number of pixels."},
        {143, 422, "Height must be between 144 and 4320."},
    };
    for (const Case& c : cases) {
        const auto reply =
            api.post("/api/upscale/video",
                     QJsonObject{{"project", "P"}, {"file", "clip.mp4"}, {"height", c.height}});
        EXPECT_EQ(reply.status, c.status) << c.height;
        EXPECT_EQ(reply.detail(), c.detail) << c.height;
    }
}

// With manifest.json made a symbolic link, generation fails with 500 and names the link. An
// existing target keeps its bytes, and a target that did not exist is not created.
TEST_F(FileAccess, AGenerationNeverWritesThroughAManifestThatIsALink) {
    struct Case {
        const char* name;
        bool targetExists;
    };
    for (const Case& c : {Case{"to an existing file", true}, Case{"to a new file", false}}) {
        SCOPED_TRACE(c.name);
        // Each case gets its own target name, so the second case's target really is absent.
        const QString target = elsewhere.filePath(QStringLiteral("target-%1").arg(c.targetExists));
        if (c.targetExists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[\n]\n");
        }
        freshLink(target, QDir(project).filePath("manifest.json"));
        const auto reply = api.post(
            "/api/generate",
            QJsonObject{{"model", "sdxl"}, {"project", "P"}, {"prompt", "a fox"}, {"width", 64},
                        {"height", 64}, {"steps", 4}});
        EXPECT_EQ(reply.status, 500);
        EXPECT_TRUE(reply.detail().contains("symbolic link")) << reply.detail().toStdString();
        EXPECT_EQ(QFile::exists(target), c.targetExists);
        if (c.targetExists) {
            QFile f(target);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            EXPECT_EQ(f.readAll(), "[\n]\n");
        }
        // No picture is left in the project after the failed generation.
        EXPECT_EQ(QDir(project).entryList({"*.png"}, QDir::Files), QStringList());
    }
}
