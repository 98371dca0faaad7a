// POST /api/inpaint: the repainted image lands in the project with its manifest entry and the
// reply names it; bad asks are refused with a detail; a cancelled edit answers 499 and writes
// nothing.
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QImage>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>
#include <future>

#include "TestEnv.h"
#include "TestFiles.h"
#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A plain 64 × 48 picture in project "P".
QString writeBase(const StandinEngine& engine) {
    // Project "P" directly under the output root, which is where the inpaint route looks for
    // base_file.
    const QString dir = QDir(engine.outputRoot()).filePath("P");
    QDir().mkpath(dir);
    // A single flat colour, so any changed pixel shows that repainting happened.
    QImage base(64, 48, QImage::Format_ARGB32);
    base.fill(QColor(10, 20, 30));
    base.save(QDir(dir).filePath("base.png"));
    return dir;
}

// Builds the default edit: a 16 × 12 region at (8, 4), strength 1 and seed 7; a null value in
// changes removes that key, and any other value adds or replaces it. For example, {{"h",
// QJsonValue()}} drops the height.
QJsonObject ask(QJsonObject changes = {}) {
    QJsonObject o{{"model", "sdxl_base_1.0.safetensors"},
                  {"project", "P"},
                  {"prompt", "a red door"},
                  {"base_file", "base.png"},
                  {"x", 8},
                  {"y", 4},
                  {"w", 16},
                  {"h", 12},
                  {"strength", 1.0},
                  {"seed", 7}};
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        if (it.value().isNull())
            o.remove(it.key());
        else
            o.insert(it.key(), it.value());
    }
    return o;
}

}  // namespace

TEST(StandinInpaint, WritesTheEditedImageAndItsEntryAndNamesTheFile) {
    StandinEngine engine;
    const QString dir = writeBase(engine);
    StandinApi api(engine);

    const auto reply = api.post("/api/inpaint", ask());
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QString file = reply.object().value("file").toString();
    ASSERT_FALSE(file.isEmpty());
    EXPECT_TRUE(reply.object().value("url").toString().endsWith(file));

    // Decodes the raw manifest bytes directly; the lambda is invoked at once to produce the
    // QByteArray.
    const auto entries = GenerationStore::decodeManifest([&] {
        QFile f(QDir(dir).filePath("manifest.json"));
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }());
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].file, file);
    EXPECT_EQ(entries[0].prompt, "a red door");
    EXPECT_EQ(entries[0].seed, 7);
    EXPECT_EQ(entries[0].modelID, "sdxl_base_1.0.safetensors");
    // The entry records the size of the whole picture, 64 × 48, not the 16 × 12 region.
    EXPECT_EQ(entries[0].width, 64);
    EXPECT_EQ(entries[0].height, 48);

    const QImage edited(QDir(dir).filePath(file));
    ASSERT_EQ(edited.size(), QSize(64, 48));
    EXPECT_EQ(edited.pixelColor(2, 2), QColor(10, 20, 30));    // outside the region
    EXPECT_EQ(edited.pixelColor(60, 40), QColor(10, 20, 30));  // outside the region
    bool repainted = false;
    // The region spans x 8..23 and y 4..15; at least one pixel in it must differ from the base.
    for (int x = 8; x < 24; ++x)
        for (int y = 4; y < 16; ++y) repainted |= edited.pixelColor(x, y) != QColor(10, 20, 30);
    EXPECT_TRUE(repainted);
}

TEST(StandinInpaint, RefusesWhatItCannotDo) {
    StandinEngine engine;
    writeBase(engine);
    StandinApi api(engine);
    struct Case {
        const char* name;
        QJsonObject changes;
        int status;
    };
    // A "../P/base.png" path answers 422, not 404, because base_file must be a bare name. A model
    // of 300 characters is refused because it would go into the file name, and a blank " " model
    // counts as no model at all.
    const Case cases[] = {
        {"missing base image", {{"base_file", "gone.png"}}, 404},
        {"a path instead of a name", {{"base_file", "../P/base.png"}}, 422},
        {"empty region", {{"w", 0}}, 422},
        {"region outside the picture", {{"x", 500}}, 422},
        {"fractional pixel", {{"x", 1.5}}, 422},
        {"no model", {{"model", " "}}, 422},
        {"no region", {{"h", QJsonValue()}}, 422},
        {"a model name too long for a file name", {{"model", QString(300, 'm')}}, 422},
    };
    for (const Case& c : cases) {
        const auto reply = api.post("/api/inpaint", ask(c.changes));
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_FALSE(reply.detail().isEmpty()) << c.name;
    }
    // No refusal left a manifest in the project.
    EXPECT_FALSE(QFile::exists(QDir(engine.outputRoot()).filePath("P/manifest.json")));
}

TEST(StandinInpaint, ACancelledEditAnswers499AndWritesNothing) {
    // A 60-second job keeps the edit busy long enough for the cancel to reach it.
    StandinEngine engine({.workMs = 60000});
    const QString dir = writeBase(engine);
    auto edit = std::async(std::launch::async, [&engine] {
        StandinApi api(engine);
        return api.post("/api/inpaint", ask());
    });
    StandinApi status(engine);
    // Polls the status route for up to 20 s until the engine reports busy. If it never does, the
    // cancel is still sent and the checks below fail.
    const QDeadlineTimer deadline(20000);
    while (!deadline.hasExpired() && !status.get("/api/status").object().value("busy").toBool())
        QThread::msleep(10);
    ASSERT_EQ(status.post("/api/cancel", QJsonObject{}).status, 200);

    const auto reply = edit.get();
    EXPECT_EQ(reply.status, 499);
    EXPECT_EQ(reply.detail(), "Generation cancelled.");
    // Only base.png remains: there is neither an edited image nor a manifest.
    EXPECT_EQ(QDir(dir).entryList(QDir::Files), QStringList{"base.png"});
}

// ---- masks -------------------------------------------------------------------------------------

namespace {

// White in the rectangle, black elsewhere.
QString writeMask(const QString& path, QSize size, QRect white) {
    // The white fill covers the rectangle's right and bottom edges inclusively; a null QRect() has
    // bottom -1 below top 0, so the loop never runs and the mask stays all black.
    QImage mask(size, QImage::Format_RGB32);
    mask.fill(Qt::black);
    for (int y = white.top(); y <= white.bottom(); ++y)
        for (int x = white.left(); x <= white.right(); ++x)
            mask.setPixel(x, y, qRgb(255, 255, 255));
    mask.save(path);
    return path;
}

// The region is zeroed, so the mask alone must mark the area to repaint.
QJsonObject maskAsk(const QString& maskPath) {
    return ask({{"x", 0}, {"y", 0}, {"w", 0}, {"h", 0}, {"mask_path", maskPath}});
}

}  // namespace

TEST(StandinInpaint, AMaskRepaintsOnlyWhereItIsWhiteAtTheImagesSize) {
    StandinEngine engine;
    const QString dir = writeBase(engine);
    StandinApi api(engine);
    // Half the image's size: the engine scales it up, so white covers 16..31 × 8..23.
    const QString mask =
        writeMask(QDir(test::privateFolder()).filePath("m1.png"), {32, 24}, QRect(8, 4, 8, 8));

    const auto reply = api.post("/api/inpaint", maskAsk(mask));
    ASSERT_EQ(reply.status, 200) << reply.body.constData();
    const QImage edited(QDir(dir).filePath(reply.object().value("file").toString()));
    ASSERT_EQ(edited.size(), QSize(64, 48));
    const QColor base(10, 20, 30);
    int changedInside = 0, changedOutside = 0;
    for (int y = 0; y < 48; ++y)
        for (int x = 0; x < 64; ++x) {
            // White scales up to 16..31 × 8..23. Inside is that area shrunk by 2 px (18..29 ×
            // 10..21) and outside is it grown by 2 px (14..33 × 6..25); the band between them is
            // ignored so that edge blending from scaling cannot fail the test.
            const bool inside = QRect(18, 10, 12, 12).contains(x, y);
            const bool outside = !QRect(14, 6, 20, 20).contains(x, y);
            const bool changed = edited.pixelColor(x, y) != base;
            changedInside += inside && changed;
            changedOutside += outside && changed;
        }
    // More than 100 of the 144 inner pixels must change.
    EXPECT_GT(changedInside, 100);
    EXPECT_EQ(changedOutside, 0);
    EXPECT_EQ(reply.object().value("width").toInt(), 64);
}

TEST(StandinInpaint, AMaskIsReadOnlyFromTheProjectsRootOrThePrivateFolder) {
    StandinEngine engine;
    const QString dir = writeBase(engine);
    StandinApi api(engine);
    // A temporary folder outside both the projects root and the private folder.
    QTemporaryDir elsewhere;
    const QRect white(0, 0, 8, 8);
    const QString outside = writeMask(elsewhere.filePath("m.png"), {64, 48}, white);
    const QString inRoot = writeMask(QDir(dir).filePath("mask.png"), {64, 48}, white);
    const QString inPrivate = writeMask(QDir(test::privateFolder()).filePath("m2.png"), {64, 48}, white);
    const QString link = QDir(test::privateFolder()).filePath("link.png");
    QFile::remove(link);
    // The link sits in the private folder but points outside it, so the mask check has to look at
    // where the link leads.
    ASSERT_TRUE(QFile::link(outside, link));
    const QString black = writeMask(QDir(test::privateFolder()).filePath("m3.png"), {64, 48}, QRect());

    struct Case {
        const char* name;
        QString path;
        int status;
        const char* detail;
    };
    // A missing mask answers 403 like a mask kept elsewhere, not 404.
    const Case cases[] = {
        {"in the private folder", inPrivate, 200, ""},
        {"in the projects root", inRoot, 200, ""},
        {"elsewhere", outside, 403, "The mask is not in a folder the engine reads."},
        {"a link leading out", link, 403, "The mask is not in a folder the engine reads."},
        {"a relative path", "m2.png", 403, "The mask is not in a folder the engine reads."},
        {"missing", QDir(test::privateFolder()).filePath("none.png"), 403,
         "The mask is not in a folder the engine reads."},
        {"all black", black, 422, "The mask marks nothing to change."},
    };
    for (const Case& c : cases) {
        const auto reply = api.post("/api/inpaint", maskAsk(c.path));
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        // The detail is compared only for refusals, since the 200 cases carry an empty one.
        if (c.status != 200) {
            EXPECT_EQ(reply.detail(), c.detail) << c.name;
        }
    }

    // A private folder others may enter is not trusted.
    test::privateFolder(true);
    // The same mask that was accepted above is now refused.
    EXPECT_EQ(api.post("/api/inpaint", maskAsk(inPrivate)).status, 403);
    test::privateFolder();
}
