// Importing a LoRA into the stand-in engine's LoRA folder, over HTTP.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>

#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/Json.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// A failing ASSERT here returns only from this helper, and the test goes on.
void writeBytes(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Yields an empty array when the file cannot be opened, so a missing file never matches the
// expected content.
QByteArray readBytes(const QString& path) {
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

TEST(StandinLoraImport, CopiesInReplacesAnEarlierImportAndKeepsAFileAlreadyInTheFolder) {
    StandinEngine engine;
    StandinApi api(engine);
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    const QString source = outside.filePath("anime_style_sdxl.safetensors");
    // The import lands under the data folder at models/loras, keeping the source's file name.
    const QString imported =
        QDir(engine.dataDir()).filePath("models/loras/anime_style_sdxl.safetensors");

    writeBytes(source, "first");
    auto reply = api.post("/api/dt/loras/import", QJsonObject{{"path", source}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(readBytes(imported), "first");

    // Re-importing the same name after the source has changed replaces the earlier copy.
    writeBytes(source, "second");
    reply = api.post("/api/dt/loras/import", QJsonObject{{"path", source}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(readBytes(imported), "second");

    // Importing the folder's own file must not delete it.
    reply = api.post("/api/dt/loras/import", QJsonObject{{"path", imported}});
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_EQ(readBytes(imported), "second");
    // Still a single row: neither the re-import nor the self-import added a duplicate.
    const QJsonArray rows = json::parse(api.get("/api/dt/loras").body).toArray();
    ASSERT_EQ(rows.size(), 1);
    EXPECT_EQ(rows.at(0).toObject().value("file").toString(), "anime_style_sdxl.safetensors");
}

// A LoRA's family reads as the studio names its models' families, so one made for the selected
// model's family is never flagged as made for another.
TEST(StandinLoraImport, ALorasFamilyIsNamedAsTheStudioNamesModelFamilies) {
    StandinEngine engine;
    StandinApi api(engine);
    QTemporaryDir outside;
    ASSERT_TRUE(outside.isValid());
    struct Case {
        const char* file;
        const char* base;  // none: "" (no family guessed)
    };
    // Each file name maps to the family label the studio uses; a name with no family hint yields
    // an empty base.
    const Case cases[] = {{"watercolor_flux_v1.safetensors", "FLUX.1"},
                          {"klein_flux_2_style.safetensors", "FLUX.2"},
                          {"film_grain_sdxl.safetensors", "SDXL"},
                          {"detail_sd15.safetensors", "SD 1.5"},
                          {"mystery.safetensors", ""}};
    for (const Case& c : cases) {
        // Puts the file name into every failure raised inside this iteration.
        SCOPED_TRACE(c.file);
        const QString source = outside.filePath(QString::fromUtf8(c.file));
        writeBytes(source, "weights");
        const auto reply = api.post("/api/dt/loras/import", QJsonObject{{"path", source}});
        ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
        // The import reply reports the family straight away, without a separate listing.
        EXPECT_EQ(reply.object().value("base").toString(), QString::fromUtf8(c.base));
    }
    // The listing must report the same family, matched by file name; a file missing from the
    // listing goes unchecked here.
    const QJsonArray rows = json::parse(api.get("/api/dt/loras").body).toArray();
    for (const Case& c : cases)
        for (const QJsonValue& row : rows)
            if (row.toObject().value("file").toString() == QString::fromUtf8(c.file)) {
                EXPECT_EQ(row.toObject().value("base").toString(), QString::fromUtf8(c.base))
                    << c.file;
            }
}
