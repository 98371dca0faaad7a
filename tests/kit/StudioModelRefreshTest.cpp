// The studio model reads manifests off its own thread: results are published on the model's
// thread, a refresh that ends late never replaces what a newer one published, an unchanged
// manifest is not decoded again, and recent entries of one project stop decoding at the limit.

#include <QCoreApplication>
#include <QThread>

#include <sys/stat.h>

#include "Coro.h"
#include "StudioModelFixture.h"
#include "TestFiles.h"
#include "kit/HistoryReader.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

QStringList prompts(const QList<StoredGeneration>& list) {
    QStringList out;
    for (const auto& e : list) out << e.prompt;
    return out;
}

}  // namespace

TEST_F(StudioModelFixture, RefreshResultsArriveOnTheModelsThread) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    QDir(root.path()).mkpath("Orman");
    for (int i = 0; i < 200; ++i)
        svc.registerImage("Orman", QStringLiteral("%1.png").arg(i), 8, 8, QString::number(i),
                          "tool", QDateTime::currentDateTimeUtc());
    QList<bool> onModelThread;
    auto record = [&] { onModelThread << (QThread::currentThread() == studio->thread()); };
    QObject context;
    QObject::connect(studio.get(), &StudioModel::historyChanged, &context, record);
    QObject::connect(studio.get(), &StudioModel::projectsChanged, &context, record);

    studio->setSelectedProject("Orman");
    run(studio->refresh());
    EXPECT_EQ(studio->history().size(), 200);
    EXPECT_EQ(studio->projects(), (QStringList{"Genel", "Orman"}));
    EXPECT_EQ(onModelThread, (QList<bool>{true, true}));
    EXPECT_EQ(studio->thread(), QCoreApplication::instance()->thread());
}

TEST_F(StudioModelFixture, ARefreshThatEndsLateNeverReplacesANewerOne) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    for (const char* p : {"Slow", "Quick"}) QDir(root.path()).mkpath(p);
    svc.registerImage("Quick", "q.png", 8, 8, "quick", "tool", QDateTime::currentDateTimeUtc());
    // Reading "Slow" waits until something is written into its manifest, a named pipe.
    const QString pipe = root.filePath("Slow/manifest.json");
    ASSERT_EQ(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    auto release = [&] {
        QFile writer(pipe);
        if (writer.open(QIODevice::WriteOnly)) writer.write("[]");
    };

    studio->setSelectedProject("Slow");
    QCoro::Task<> slow = studio->refresh();
    studio->setSelectedProject("Quick");
    run(studio->refresh());
    EXPECT_EQ(prompts(studio->history()), QStringList{"quick"});

    SignalCount changes(studio.get(), &StudioModel::historyChanged);
    release();
    run(std::move(slow));
    EXPECT_EQ(prompts(studio->history()), QStringList{"quick"});
    EXPECT_EQ(changes.count, 0);
}

TEST_F(StudioModelFixture, AnUnchangedManifestIsNotDecodedAgain) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    QDir(root.path()).mkpath("Orman");
    svc.registerImage("Orman", "a.png", 8, 8, "a", "tool", QDateTime::currentDateTimeUtc());
    const QString manifest = svc.store().manifestURL("Orman");

    HistoryReader reader;
    struct Step {
        const char* name;
        std::function<void()> change;
        QString project;
        bool reused;
        QStringList history;
    };
    const Step steps[] = {
        {"first read", [] {}, "Orman", false, {"a"}},
        {"nothing changed", [] {}, "Orman", true, {"a"}},
        {"an entry added",
         [&] {
             svc.registerImage("Orman", "b.png", 8, 8, "b", "tool",
                               QDateTime::currentDateTimeUtc());
         },
         "Orman",
         false,
         {"b", "a"}},
        {"another project", [] {}, "Genel", false, {}},
        {"back to the first", [] {}, "Orman", false, {"b", "a"}},
        {"the same bytes in a new file",
         [&] {
             // The old file stays, so the new one cannot take over its inode.
             const QByteArray bytes = readAll(manifest);
             QFile::rename(manifest, manifest + ".old");
             writeAll(manifest, bytes);
         },
         "Orman",
         false,
         {"b", "a"}},
        {"damaged", [&] { writeAll(manifest, "[{"); }, "Orman", false, {}},
        {"still damaged", [] {}, "Orman", true, {}},
    };
    for (const Step& s : steps) {
        s.change();
        const HistoryReader::Result r = reader.read(svc, s.project);
        EXPECT_EQ(r.reused, s.reused) << s.name;
        EXPECT_EQ(prompts(r.history), s.history) << s.name;
        EXPECT_TRUE(r.projects.contains("Orman")) << s.name;
    }
}

TEST_F(StudioModelFixture, RecentsOfOneProjectDecodeOnlyTheNewest) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    QDir(root.path()).mkpath("Orman");
    for (const char* p : {"a1", "a2", "a3"})
        svc.registerImage("Orman", QString(p) + ".png", 8, 8, p, "tool",
                          QDateTime::currentDateTimeUtc());
    // The oldest entry no longer decodes: the whole history is unreadable, yet the two newest
    // entries are found without decoding it.
    const QString manifest = svc.store().manifestURL("Orman");
    QByteArray bytes = readAll(manifest);
    bytes.replace("\"prompt\": \"a1\"", "\"prompt\": 1");
    writeAll(manifest, bytes);

    EXPECT_EQ(prompts(run(studio->recents(QString("Orman"), 2))), (QStringList{"a3", "a2"}));
    EXPECT_TRUE(run(studio->recents(QString("Orman"), 3)).isEmpty());
    studio->setSelectedProject("Orman");
    run(studio->refresh());
    EXPECT_TRUE(studio->history().isEmpty());
}
