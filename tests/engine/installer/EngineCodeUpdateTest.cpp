// The engine code update: when it runs, what it replaces, and that a failed update leaves the
// old code whole.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QTcpServer>
#include <QTemporaryDir>

#include "Coro.h"
#include "InstallerTestSupport.h"
#include "LoopbackServer.h"
#include "engine/installer/EngineInstaller.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Fixture with a support folder for the installed engine, a temp folder for downloads and a folder
// for test archives; each test gets new empty ones.
struct CodeUpdateTest : ::testing::Test {
    QTemporaryDir support;
    QTemporaryDir temp;
    QTemporaryDir archives;

    QString enginePath(const QString& rel) {
        return QDir(support.path()).filePath("engine/" + rel);
    }
    // Writes an old engine: an executable launcher, code, and a model file the update must keep. A
    // null version writes no .code-version file at all.
    void installEngine(const QByteArray& codeVersion) {
        writeScript(enginePath("start-engine.sh"), "#!/bin/sh\necho old\n");
        writeFile(enginePath("app/server.py"), "old code\n");
        writeFile(enginePath("models/weights.bin"), "weights\n");
        if (!codeVersion.isNull()) writeFile(enginePath(".code-version"), codeVersion);
    }
    // True only if both old files are unchanged and the launcher still has its execute bit.
    bool oldCodeIntact() {
        return readFile(enginePath("app/server.py")) == "old code\n" &&
               readFile(enginePath("start-engine.sh")) == "#!/bin/sh\necho old\n" &&
               EngineInstaller::isExecutableFile(enginePath("start-engine.sh"));
    }
    QString codeArchive(const QList<TarEntry>& entries) {
        const QString path = QDir(archives.path()).filePath("code.tar.gz");
        writeTarGz(path, entries);
        return path;
    }
    QList<TarEntry> newCode() {
        // Tar type '0' is a file and '5' a folder; the launcher gets mode 0755 so it stays
        // executable after the update.
        return {{"start-engine.sh", "#!/bin/sh\necho new\n", '0', 0755},
                {"app/", {}, '5', 0755},
                {"app/server.py", "new code\n"}};
    }
    EngineInstaller::Config config(const QUrl& url, const QString& digest) {
        // The bundle address and digest stay empty; only the code archive, its digest and the two
        // folders are set.
        return {{}, {}, url, digest, support.path(), temp.path()};
    }
    EngineInstaller::Config fileConfig(const QString& path) {
        return config(QUrl::fromLocalFile(path), EngineInstaller::sha256Hex(path));
    }
    bool sync(const EngineInstaller::Config& c) {
        // True when an update was carried out, false when none was needed or it failed.
        return run(EngineInstaller::syncEngineCodeIfNeeded(c));
    }
    void expectNoLeftovers() {
        // Download leftovers in temp start with kelmora-engine-, and staging folders beside the
        // engine start with .engine-; both kinds must be gone.
        EXPECT_TRUE(filesStartingWith(temp.path(), "kelmora-engine-").isEmpty());
        EXPECT_TRUE(filesStartingWith(support.path(), ".engine-").isEmpty());
    }
};

}  // namespace

TEST_F(CodeUpdateTest, InstalledCodeVersionReadsAWholeNumberOrCountsAsOne) {
    // Surrounding spaces and a leading sign are accepted. Anything else that is not one whole int
    // reads as 1: decimals, hex, inner spaces, a value too large for int, stray bytes, empty text
    // or no file.
    const struct {
        QByteArray text;  // null: no file
        int version;
    } cases[] = {{"35\n", 35},    {" 34 ", 34},     {"+35", 35}, {"-2", -2},  {"abc", 1},
                 {"", 1},         {"3 5", 1},       {"35.0", 1}, {"0x23", 1}, {"99999999999", 1},
                 {"\xff\xfe", 1}, {QByteArray(), 1}};
    for (const auto& c : cases) {
        QFile::remove(enginePath(".code-version"));
        if (!c.text.isNull()) writeFile(enginePath(".code-version"), c.text);
        EXPECT_EQ(EngineInstaller::installedCodeVersion(support.path()), c.version)
            << c.text.toStdString();
    }
}

TEST_F(CodeUpdateTest, OlderOrUnreadableVersionsAreUpdatedOverTheInstalledEngine) {
    const QString archive = codeArchive(newCode());
    // 34, an unreadable version (read as 1) and a missing file all fall below the archive's
    // version 35, so each one is updated.
    for (const QByteArray& version : {QByteArray("34"), QByteArray("abc"), QByteArray()}) {
        SCOPED_TRACE(version.isNull() ? "no file" : version.toStdString());
        QDir(support.path()).removeRecursively();
        QDir().mkpath(support.path());
        installEngine(version);
        EXPECT_TRUE(sync(fileConfig(archive)));
        EXPECT_EQ(readFile(enginePath("app/server.py")), "new code\n");
        EXPECT_EQ(readFile(enginePath("start-engine.sh")), "#!/bin/sh\necho new\n");
        EXPECT_TRUE(EngineInstaller::isExecutableFile(enginePath("start-engine.sh")));
        // Files the code archive does not name stay.
        EXPECT_EQ(readFile(enginePath("models/weights.bin")), "weights\n");
        // The update writes 35 with no trailing newline.
        EXPECT_EQ(readFile(enginePath(".code-version")), "35");
        expectNoLeftovers();
        // Now current: the next window start asks for nothing.
        EXPECT_FALSE(sync(fileConfig(archive)));
    }
}

TEST_F(CodeUpdateTest, NothingIsAskedWhenCurrentOrNotInstalled) {
    LoopbackServer server;
    const QString archive = codeArchive(newCode());
    server.reply("GET", "/code.tar.gz", {.body = readFile(archive)});
    const auto c = config(server.url("/code.tar.gz"), EngineInstaller::sha256Hex(archive));

    // No engine at all.
    EXPECT_FALSE(sync(c));
    // An engine whose launcher is not executable.
    installEngine("34");
    // Without the execute bit the launcher does not count as an installed engine, so no update is
    // tried.
    QFile::setPermissions(enginePath("start-engine.sh"),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_FALSE(sync(c));
    // A current engine.
    installEngine("35\n");
    // 35 with a newline and the newer 36 both count as current; the request count of zero shows
    // that nothing was downloaded.
    EXPECT_FALSE(sync(c));
    installEngine("36");
    EXPECT_FALSE(sync(c));
    EXPECT_EQ(server.requestCount(), 0);

    // An older one asks once, over the loopback server as well as file://.
    installEngine("34");
    // Only the older version triggers a download, and only one request.
    EXPECT_TRUE(sync(c));
    EXPECT_EQ(server.requestCount(), 1);
}

TEST_F(CodeUpdateTest, AFailedUpdateLeavesTheOldCodeAndIsTriedAgainLater) {
    LoopbackServer server;
    const QString good = codeArchive(newCode());
    const QByteArray goodBytes = readFile(good);
    const QString goodDigest = EngineInstaller::sha256Hex(good);
    server.reply("GET", "/missing.tar.gz", {.status = 404, .body = "{\"detail\":\"gone\"}"});
    // A truncated archive whose digest is the published one: tar fails half-way through.
    const QByteArray truncated = goodBytes.left(goodBytes.size() / 2);
    const QString truncatedPath = QDir(archives.path()).filePath("truncated.tar.gz");
    writeFile(truncatedPath, truncated);
    const QString noExec = QDir(archives.path()).filePath("noexec.tar.gz");
    // The launcher here has mode 0644, so this update would leave it unexecutable.
    writeTarGz(noExec, {{"app/", {}, '5', 0755},
                        {"app/server.py", "new code\n"},
                        {"start-engine.sh", "#!/bin/sh\n", '0', 0644}});
    const QString hostile = QDir(archives.path()).filePath("hostile.tar.gz");
    // A member named ../outside.txt would land in the support folder next to engine; the loop
    // checks that it never appears there.
    writeTarGz(hostile, newCode() + QList<TarEntry>{{"../outside.txt", "x"}});
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    // A port that was closed again gives a refused connection.
    const QUrl refused(QStringLiteral("http://127.0.0.1:%1/code.tar.gz").arg(closed.serverPort()));
    closed.close();

    // Every case must fail the same way: sync returns false, the old code, launcher and version
    // stay, and no download or staging files remain. For the code archive an upper-case digest
    // counts as a mismatch.
    const struct {
        const char* what;
        EngineInstaller::Config config;
    } cases[] = {
        {"offline", config(refused, goodDigest)},
        {"404 body fails the digest", config(server.url("/missing.tar.gz"), goodDigest)},
        {"digest differs", config(QUrl::fromLocalFile(good), QString(64, 'a'))},
        {"upper-case digest", config(QUrl::fromLocalFile(good), goodDigest.toUpper())},
        {"archive breaks off", fileConfig(truncatedPath)},
        {"launcher loses its execute bit", fileConfig(noExec)},
        {"member outside the engine", fileConfig(hostile)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The old engine is written again each time, so no case depends on the one before.
        installEngine("34");
        EXPECT_FALSE(sync(c.config));
        EXPECT_TRUE(oldCodeIntact());
        EXPECT_EQ(readFile(enginePath(".code-version")), "34");
        EXPECT_FALSE(QFileInfo::exists(QDir(support.path()).filePath("outside.txt")));
        expectNoLeftovers();
    }
}
