// Images the engine writes into the selected project on its own — a generation it finishes
// after the studio that asked for it has quit and started again — come into the history the
// window shows, however the manifest lands on disk.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTest>
#include <functional>

#include "app/history/HistoryWatch.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "kit/Json.h"
#include "kit/ProjectName.h"
#include "tests/app/window/WindowFixture.h"

namespace kelmora {
namespace {

using test::WindowFixture;

QString genelDir() {
    return QDir(AppPaths::projectsRoot()).filePath(ProjectName::defaultName);
}

StoredGeneration engineEntry(const QString& id) {
    StoredGeneration g;
    g.id = id;
    g.file = id + QStringLiteral(".png");
    g.project = ProjectName::defaultName;
    g.prompt = QStringLiteral("prompt of ") + id;
    g.width = 64;
    g.height = 48;
    g.seed = 7;
    g.modelID = QStringLiteral("z-image-turbo");
    g.providerID = QStringLiteral("local");
    g.elapsed = 3.0;
    g.createdAt = json::wholeSeconds(QDateTime::currentDateTimeUtc().addSecs(-60));
    return g;
}

void writePicture(const StoredGeneration& g) {
    QImage picture(g.width, g.height, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    ASSERT_TRUE(picture.save(QDir(genelDir()).filePath(g.file)));
}

// The manifest rewritten in place (truncated and written again, the same file), newest first.
void rewriteInPlace(const QList<StoredGeneration>& entries) {
    QFile f(QDir(genelDir()).filePath(QStringLiteral("manifest.json")));
    ASSERT_TRUE(f.open(QIODevice::ReadWrite | QIODevice::Truncate));
    f.write(json::prettyBytes(json::encode(entries)));
}

struct LateWriteCase {
    const char* name;
    // What the project holds before the studio starts: its earlier images, newest first.
    std::function<QList<StoredGeneration>()> before;
    // How the engine writes the finished image `late` once the studio has started.
    std::function<void(const StoredGeneration& late, const QList<StoredGeneration>& earlier)> write;
    // Whether the manifest is removed first, and the history seen empty, before that write.
    bool removedFirst = false;
};

// One earlier image, its manifest written in place (not renamed into place).
QList<StoredGeneration> earlierWrittenInPlace() {
    const StoredGeneration g = engineEntry(QStringLiteral("EARLIER"));
    QDir().mkpath(genelDir());
    writePicture(g);
    rewriteInPlace({g});
    return {g};
}

void lateWrittenInPlace(const StoredGeneration& late, const QList<StoredGeneration>& earlier) {
    writePicture(late);
    rewriteInPlace(QList<StoredGeneration>{late} + earlier);
}

const LateWriteCase kLateWrites[] = {
    {"entry prepended to the manifest (a new file renamed into place)",
     [] {
         const StoredGeneration g = engineEntry(QStringLiteral("EARLIER"));
         QDir().mkpath(genelDir());
         writePicture(g);
         GenerationStore::prependEntry(genelDir(), g);
         return QList<StoredGeneration>{g};
     },
     [](const StoredGeneration& late, const QList<StoredGeneration>&) {
         writePicture(late);
         GenerationStore::prependEntry(genelDir(), late);
     }},
    {"manifest rewritten in place", earlierWrittenInPlace, lateWrittenInPlace},
    {"manifest removed, then written anew", earlierWrittenInPlace, lateWrittenInPlace, true},
    {"first image of a project folder without a manifest",
     [] {
         QDir().mkpath(genelDir());
         return QList<StoredGeneration>{};
     },
     [](const StoredGeneration& late, const QList<StoredGeneration>&) {
         writePicture(late);
         GenerationStore::prependEntry(genelDir(), late);
     }},
    {"first image of a project whose folder is made for it",
     [] {
         QDir(genelDir()).removeRecursively();
         return QList<StoredGeneration>{};
     },
     [](const StoredGeneration& late, const QList<StoredGeneration>&) {
         QDir().mkpath(genelDir());
         writePicture(late);
         GenerationStore::prependEntry(genelDir(), late);
     }},
};

TEST(HistoryWatch, AnImageTheEngineFinishesAfterTheStartShowsInTheHistory) {
    for (const LateWriteCase& c : kLateWrites) {
        SCOPED_TRACE(c.name);
        QDir(AppPaths::projectsRoot()).removeRecursively();
        const QList<StoredGeneration> earlier = c.before();

        WindowFixture w;
        w.state().workspace().setShowHome(false);
        w.app->window().resize(1560, 940);
        w.app->window().show();
        StudioModel& model = w.view().model();
        // The start-up work has read the history once the engine's models are in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !model.engineModels().isEmpty(); }, 10000));
        auto* grid = w.view().findChild<VersionGrid*>();
        ASSERT_NE(grid, nullptr);
        QStringList earlierIDs;
        for (const StoredGeneration& g : earlier) earlierIDs << g.id;
        ASSERT_EQ(grid->thumbnails()->ids(), earlierIDs);

        if (c.removedFirst) {
            ASSERT_TRUE(QFile::remove(QDir(genelDir()).filePath(QStringLiteral("manifest.json"))));
            EXPECT_TRUE(QTest::qWaitFor([&] { return grid->thumbnails()->ids().isEmpty(); }, 5000));
        }
        const StoredGeneration late = engineEntry(QStringLiteral("LATE"));
        c.write(late, earlier);

        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return grid->thumbnails()->ids() == QStringList{late.id} + earlierIDs; }, 5000))
            << grid->thumbnails()->ids().join(u',').toStdString();
        ASSERT_FALSE(model.history().isEmpty());
        EXPECT_EQ(model.history().constFirst(), late);
    }
}

// A project's folder holds an image for every entry; a watch on a folder has the system mark every
// file in it as the project is chosen, milliseconds of the window's thread for a big project. The
// folder is watched only while it has no manifest yet; then the manifest itself.
// Whether `watch` watches `path` (however either spells it).
bool watches(const HistoryWatch& watch, const QString& path) {
    const QString wanted = QFileInfo(path).absoluteFilePath();
    for (const QString& p : watch.watchedPaths())
        if (QFileInfo(p).absoluteFilePath() == wanted) return true;
    return false;
}

TEST(HistoryWatch, AProjectsFolderIsWatchedOnlyUntilItHasAManifest) {
    QDir(AppPaths::projectsRoot()).removeRecursively();
    QDir().mkpath(genelDir());
    const QString manifest = QDir(genelDir()).filePath(QStringLiteral("manifest.json"));
    WindowFixture w;
    w.state().workspace().setShowHome(false);
    w.app->window().show();
    auto* watch = w.app->findChild<HistoryWatch*>();
    if (!watch) watch = w.view().findChild<HistoryWatch*>();
    ASSERT_NE(watch, nullptr);
    StudioModel& model = w.view().model();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !model.engineModels().isEmpty(); }, 10000));
    EXPECT_TRUE(watches(*watch, genelDir())) << watch->watchedPaths().join(u',').toStdString();

    // The first image lands: its manifest is watched in place of the folder.
    const StoredGeneration first = engineEntry(QStringLiteral("FIRST"));
    writePicture(first);
    GenerationStore::prependEntry(genelDir(), first);
    ASSERT_TRUE(QTest::qWaitFor([&] { return model.history().size() == 1; }, 5000));
    EXPECT_TRUE(watches(*watch, manifest));
    EXPECT_FALSE(watches(*watch, genelDir())) << watch->watchedPaths().join(u',').toStdString();

    // Another project with a manifest, chosen: its folder is never watched.
    const QString otherDir = QDir(AppPaths::projectsRoot()).filePath(QStringLiteral("Other"));
    QDir().mkpath(otherDir);
    StoredGeneration other = engineEntry(QStringLiteral("OTHER"));
    other.project = QStringLiteral("Other");
    GenerationStore::prependEntry(otherDir, other);
    model.setSelectedProject(QStringLiteral("Other"));
    EXPECT_FALSE(watches(*watch, otherDir)) << watch->watchedPaths().join(u',').toStdString();
    EXPECT_TRUE(watches(*watch, QDir(otherDir).filePath(QStringLiteral("manifest.json"))));
}

}  // namespace
}  // namespace kelmora
