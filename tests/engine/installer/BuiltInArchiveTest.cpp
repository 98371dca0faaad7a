// The studio finds its packed engine archives beside its own program, so a build folder that
// is moved or installed still installs the engine; the address the build compiled in is the
// fallback.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include "InstallerTestSupport.h"
#include "engine/installer/EngineInstaller.h"

using namespace kelmora;
using namespace kelmora::test;
using Phase = EngineInstaller::Phase;

namespace {

const QString kBuildPackage = QStringLiteral(KELMORA_BINARY_DIR "/engine-package");

// Copies the probe program into `folder` and runs the copy; its two lines.
QStringList runProbeFrom(const QString& folder) {
    const QString copy = QDir(folder).filePath(QStringLiteral("kelmora-studio"));
    QDir().mkpath(folder);
    EXPECT_TRUE(QFile::copy(QStringLiteral(KELMORA_ARCHIVE_PROBE), copy));
    QProcess probe;
    probe.start(copy, {});
    EXPECT_TRUE(probe.waitForFinished(30000));
    EXPECT_EQ(probe.exitCode(), 0) << probe.readAllStandardError().toStdString();
    return QString::fromUtf8(probe.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
}

// Copies every packed archive of the build into `folder`/engine-package.
void copyArchivesTo(const QString& folder) {
    const QString target = QDir(folder).filePath(EngineInstaller::packageFolderName);
    QDir().mkpath(target);
    const QStringList archives = QDir(kBuildPackage).entryList({"*.tar.gz"}, QDir::Files);
    ASSERT_FALSE(archives.isEmpty());
    for (const QString& name : archives)
        ASSERT_TRUE(QFile::copy(QDir(kBuildPackage).filePath(name), QDir(target).filePath(name)));
}

}  // namespace

TEST(BuiltInArchive, WithoutAProgramFolderTheBuildsOwnArchivesAreUsed) {
    const EngineInstaller::Config config = EngineInstaller::builtIn(QString());
    ASSERT_TRUE(config.bundleURL.isLocalFile());
    EXPECT_EQ(QFileInfo(config.bundleURL.toLocalFile()).absolutePath(), kBuildPackage);
    EXPECT_EQ(QFileInfo(config.engineCodeURL.toLocalFile()).absolutePath(), kBuildPackage);
    EXPECT_EQ(EngineInstaller::sha256Hex(config.bundleURL.toLocalFile()),
              config.expectedBundleSHA256.toLower());
}

TEST(BuiltInArchive, AMovedStudioInstallsTheEngineFromBesideItself) {
    QTemporaryDir moved;
    const QString app = QDir(moved.path()).filePath("Kelmora Studio");
    copyArchivesTo(app);
    const QStringList urls = runProbeFrom(app);
    ASSERT_EQ(urls.size(), 2);
    const QUrl bundle(urls[0]);
    const QUrl code(urls[1]);
    const QString besideApp = QDir(app).filePath(EngineInstaller::packageFolderName);
    ASSERT_TRUE(bundle.isLocalFile()) << urls[0].toStdString();
    EXPECT_EQ(QFileInfo(bundle.toLocalFile()).absolutePath(), besideApp);
    EXPECT_EQ(QFileInfo(code.toLocalFile()).absolutePath(), besideApp);

    // The copies carry the digests the studio was built with and install a working engine.
    const EngineInstaller::Config builtIn = EngineInstaller::builtIn(QString());
    EXPECT_EQ(EngineInstaller::sha256Hex(code.toLocalFile()), builtIn.expectedCodeSHA256);
    QTemporaryDir support;
    QTemporaryDir temp;
    EngineInstaller installer({bundle, builtIn.expectedBundleSHA256, code,
                               builtIn.expectedCodeSHA256, support.path(), temp.path()});
    installer.start();
    ASSERT_TRUE(waitUntil([&] { return !installer.phase().isBusy(); }, 60000));
    EXPECT_EQ(installer.phase(), Phase::done());
    EXPECT_TRUE(EngineInstaller::isExecutableFile(EngineInstaller::launcherPath(support.path())));
}

TEST(BuiltInArchive, AStudioWithoutArchivesBesideItFallsBackToTheBuilds) {
    QTemporaryDir elsewhere;
    const QStringList urls = runProbeFrom(elsewhere.path());
    ASSERT_EQ(urls.size(), 2);
    const EngineInstaller::Config builtIn = EngineInstaller::builtIn(QString());
    EXPECT_EQ(QUrl(urls[0]), builtIn.bundleURL);
    EXPECT_EQ(QUrl(urls[1]), builtIn.engineCodeURL);
}
