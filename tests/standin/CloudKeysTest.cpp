// The engine's cloud key file at start: one that does not decode is moved aside with its bytes
// unchanged instead of being written over, and one that others can read is made private.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <sys/stat.h>

#include "TestFiles.h"
#include "StandinApi.h"
#include "StandinEngine.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Writes the bytes, then sets the permission bits with chmod so the file ends with exactly the
// mode given, whatever the process umask is. The default 0600 leaves it readable and writable by
// the owner only. A failed open or chmod records a fatal failure but returns only from this
// helper, so the calling test keeps running.
void writeFile(const QString& path, const QByteArray& bytes, mode_t mode = 0600) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
}

// Masks st_mode with 07777, which keeps the permission, setuid, setgid and sticky bits and drops
// the file-type bits, so a plain file set to 0600 compares equal to mode_t(0600). The stat result
// is not checked: on failure the zeroed struct yields 0.
mode_t modeOf(const QString& path) {
    struct stat info {};
    ::stat(QFile::encodeName(path).constData(), &info);
    return info.st_mode & 07777;
}

// An engine on its own data folder, prepared before it starts.
struct EngineOnData {
    // Deleted with its contents when the struct goes, so every case starts from an empty data
    // folder.
    QTemporaryDir data;
    // The path is known before the engine exists, so a test can write the key file first and only
    // then call start().
    QString keys = QDir(data.path()).filePath("cloud-keys.json");
    // Null until start(). It is declared after data, so it is destroyed first and the engine stops
    // before its folder is removed.
    std::unique_ptr<StandinEngine> engine;

    // Has to come after the key file is written, because every check here concerns what the engine
    // does with that file when it starts.
    void start() {
        engine = std::make_unique<StandinEngine>(
            StandinEngine::Options{.extraArgs = {"--data-dir", data.path()}});
    }
    // The wildcard matches whatever the engine puts between the fixed prefix and suffix when it
    // moves a file aside.
    QStringList setAside() const {
        return QDir(data.path()).entryList({"cloud-keys.unreadable-*.json"}, QDir::Files);
    }
};

}  // namespace

// The cases are cut-off JSON, an array where an object belongs, a non-text value, and an empty
// file. Each one gets its own data folder and engine.
TEST(StandinCloudKeys, AFileThatDoesNotDecodeIsKeptAsideUnchanged) {
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"cut short", R"({"fal":"fal-secret-4711","hf":"hf-sec)"},
        {"not an object", R"(["fal-secret-4711"])"},
        {"a key that is not text", R"({"fal":"fal-secret-4711","hf":7})"},
        {"empty", ""},
    };
    for (const auto& c : cases) {
        EngineOnData e;
        writeFile(e.keys, c.bytes);
        e.start();
        StandinApi api(*e.engine);

        const QStringList aside = e.setAside();
        ASSERT_EQ(aside.size(), 1) << c.name;
        const QString asidePath = QDir(e.data.path()).filePath(aside.first());
        // The file kept aside must hold the original bytes, byte for byte, and stay private at
        // 0600.
        EXPECT_EQ(test::readAll(asidePath), c.bytes) << c.name;
        EXPECT_EQ(modeOf(asidePath), mode_t(0600)) << c.name;
        EXPECT_FALSE(QFileInfo::exists(e.keys)) << c.name;
        // The log has to name the file kept aside without echoing any key. "secret" appears in
        // every case's bytes except the empty one.
        const QByteArray log = e.engine->log();
        EXPECT_TRUE(log.contains(aside.first().toUtf8())) << c.name << ": " << log.toStdString();
        EXPECT_FALSE(log.contains("secret")) << c.name;

        // With the file moved aside, the engine reports all three keys as unset.
        const auto flags = api.get("/api/config/keys");
        ASSERT_EQ(flags.status, 200) << c.name;
        EXPECT_EQ(flags.object(),
                  (QJsonObject{{"fal", false}, {"elevenlabs", false}, {"hf", false}}))
            << c.name;

        // New keys go into a new file; the one kept aside stays as it was.
        const auto saved = api.post("/api/config/keys", QJsonObject{{"elevenlabs", "el-new"}});
        ASSERT_EQ(saved.status, 200) << c.name;
        EXPECT_TRUE(saved.object().value("elevenlabs").toBool()) << c.name;
        // The new file at the original path is created private.
        EXPECT_EQ(modeOf(e.keys), mode_t(0600)) << c.name;
        EXPECT_EQ(test::readAll(asidePath), c.bytes) << c.name;
        EXPECT_EQ(e.setAside().size(), 1) << c.name;
    }
}

// A 0644 file is narrowed to 0600 in place. Its bytes stay, nothing is moved aside, and the log
// names the file but not its key.
TEST(StandinCloudKeys, AFileOthersCanReadIsMadePrivateAndKept) {
    EngineOnData e;
    const QByteArray keys = R"({"fal":"fal-secret-4711"})";
    writeFile(e.keys, keys, 0644);
    e.start();
    StandinApi api(*e.engine);

    EXPECT_EQ(modeOf(e.keys), mode_t(0600));
    EXPECT_EQ(test::readAll(e.keys), keys);
    EXPECT_TRUE(e.setAside().isEmpty());
    EXPECT_TRUE(e.engine->log().contains("cloud-keys.json")) << e.engine->log().toStdString();
    EXPECT_FALSE(e.engine->log().contains("secret"));
    EXPECT_TRUE(api.get("/api/config/keys").object().value("fal").toBool());
}

// An already private file causes no log line. A key stored as an empty string reports false, so a
// flag means a non-empty key is present.
TEST(StandinCloudKeys, APrivateReadableFileIsLeftAlone) {
    EngineOnData e;
    const QByteArray keys = R"({"fal":"fal-secret-4711","hf":""})";
    writeFile(e.keys, keys, 0600);
    e.start();
    StandinApi api(*e.engine);
    EXPECT_EQ(test::readAll(e.keys), keys);
    EXPECT_TRUE(e.setAside().isEmpty());
    EXPECT_FALSE(e.engine->log().contains("cloud-keys"));
    const QJsonObject flags = api.get("/api/config/keys").object();
    EXPECT_TRUE(flags.value("fal").toBool());
    EXPECT_FALSE(flags.value("hf").toBool());
}
