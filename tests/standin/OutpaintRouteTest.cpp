// POST /api/outpaint: the picture grows on the asked side with the old one moved out of the
// way, the result lands in the project with its manifest entry and the reply names it; bad
// asks are refused with a detail and write nothing.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Any pixel still this colour is taken as part of the old picture, and any other colour as newly
// painted.
const QColor kBase(10, 20, 30);

// Writes a 64×48 base.png into project folder P under the output root, making the folder if
// needed, and returns the folder.
QString writeOutpaintBase(const StandinEngine& engine, QSize size = {64, 48}) {
    const QString dir = QDir(engine.outputRoot()).filePath("P");
    QDir().mkpath(dir);
    QImage base(size, QImage::Format_ARGB32);
    base.fill(kBase);
    base.save(QDir(dir).filePath("base.png"));
    return dir;
}

// The default ask grows the left side by 32; `changes` replace or add keys, so each case states
// only what differs, and a JSON null stays in as null.
QJsonObject askOutpaint(QJsonObject changes = {}) {
    QJsonObject o{{"model", "sd_v1.5_f16.ckpt"},
                  {"project", "P"},
                  {"prompt", "more sea"},
                  {"base_file", "base.png"},
                  {"side", "left"},
                  {"amount", 32},
                  {"strength", 0.95},
                  {"steps", 18},
                  {"seed", 3}};
    for (auto it = changes.begin(); it != changes.end(); ++it) o.insert(it.key(), it.value());
    return o;
}

}  // namespace

TEST(StandinOutpaint, EachSideGrowsThePictureAndMovesTheOldOneAway) {
    StandinEngine engine;
    const QString dir = writeOutpaintBase(engine);
    StandinApi api(engine);
    struct Case {
        const char* side;
        QSize size;
        QPoint oldCorner;  // where the old picture's top-left pixel lands
        QPoint newPixel;   // a pixel of the new band, away from the seam
    };
    // Growing by 32 from 64×48 gives 96×48 for left or right and 64×80 for top or bottom; on the
    // left the old picture shifts to x=32, on the top to y=32.
    const Case cases[] = {
        {"left", {96, 48}, {32, 0}, {2, 24}},
        {"right", {96, 48}, {0, 0}, {93, 24}},
        {"top", {64, 80}, {0, 32}, {32, 2}},
        {"bottom", {64, 80}, {0, 0}, {32, 77}},
    };
    // Counts successful outpaints; the manifest should then hold exactly that many entries, the
    // newest at index 0.
    int written = 0;
    for (const Case& c : cases) {
        const auto reply = api.post("/api/outpaint", askOutpaint({{"side", c.side}}));
        ASSERT_EQ(reply.status, 200) << c.side << ": " << reply.body.constData();
        ++written;
        const QString file = reply.object().value("file").toString();
        const QImage grown(QDir(dir).filePath(file));
        EXPECT_EQ(grown.size(), c.size) << c.side;
        EXPECT_EQ(reply.object().value("width").toInt(), c.size.width()) << c.side;
        // The old picture's far corner, untouched by the seam.
        const QPoint far =
            c.oldCorner +
            (QString(c.side) == "left" || QString(c.side) == "top" ? QPoint(63, 47) : QPoint(0, 0));
        EXPECT_EQ(grown.pixelColor(far), kBase) << c.side;
        EXPECT_NE(grown.pixelColor(c.newPixel), kBase) << c.side;

        // Reads the manifest straight from the project folder rather than through the API.
        const auto entries = GenerationStore(engine.outputRoot()).readManifest("P");
        ASSERT_EQ(entries.size(), written);
        EXPECT_EQ(entries[0].file, file);
        EXPECT_EQ(entries[0].prompt, "more sea");
        EXPECT_EQ(entries[0].modelID, "sd_v1.5_f16.ckpt");
        EXPECT_EQ(entries[0].steps, 18);
        EXPECT_EQ(entries[0].seed, 3);
        EXPECT_EQ(QSize(entries[0].width, entries[0].height), c.size);
    }
}

TEST(StandinOutpaint, RefusesWhatItCannotDo) {
    StandinEngine engine;
    const QString dir = writeOutpaintBase(engine);
    StandinApi api(engine);
    struct Case {
        const char* name;
        QJsonObject changes;
        int status;
    };
    const Case cases[] = {
        {"unknown side", {{"side", "middle"}}, 422},
        {"no amount", {{"amount", 0}}, 422},
        {"too much", {{"amount", 5000}}, 422},
        {"strength above one", {{"strength", 1.5}}, 422},
        {"missing base image", {{"base_file", "gone.png"}}, 404},
        {"a path instead of a name", {{"base_file", "../P/base.png"}}, 422},
        {"no model", {{"model", ""}}, 422},
        {"no side", {{"side", QJsonValue::Null}}, 422},
        {"a model name too long for a file name", {{"model", QString(300, 'm')}}, 422},
    };
    for (const Case& c : cases) {
        const auto reply = api.post("/api/outpaint", askOutpaint(c.changes));
        EXPECT_EQ(reply.status, c.status) << c.name << ": " << reply.body.constData();
        // Every refusal must explain itself in the reply's detail, not only in its status code.
        EXPECT_FALSE(reply.detail().isEmpty()) << c.name;
    }
    // A picture already at the limit cannot grow.
    QImage wide(8190, 4, QImage::Format_ARGB32);
    // 8190 + 32 = 8222 pixels, over the 8192 limit the detail names.
    wide.fill(kBase);
    wide.save(QDir(dir).filePath("wide.png"));
    const auto reply =
        api.post("/api/outpaint", askOutpaint({{"base_file", "wide.png"}, {"side", "right"}}));
    EXPECT_EQ(reply.status, 422);
    EXPECT_EQ(reply.detail(), "The result would be larger than 8192 pixels.");
    // No manifest exists after all these refusals and the earlier ones, so none of them wrote an
    // entry.
    EXPECT_FALSE(QFile::exists(QDir(dir).filePath("manifest.json")));
}
