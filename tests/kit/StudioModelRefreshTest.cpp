// The studio model reads manifests off its own thread: results are published on the model's
// thread, a refresh that ends late never replaces what a newer one published, an unchanged
// manifest is not decoded again, and recent entries of one project stop decoding at the limit.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QThread>
#include <functional>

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

// After a first read, the manifest is changed in one of the ways a studio, an engine or a
// hand edit change it. Whatever the change, the second read gives exactly what decoding the
// whole file gives (an empty history when it does not decode); only entries written in front
// of unchanged old bytes are read without decoding the old ones again.
TEST_F(StudioModelFixture, AReadAfterAChangeGivesWhatTheWholeFileHolds) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    const QString manifest = svc.store().manifestURL("Orman");
    auto add = [&](const char* prompt) {
        svc.registerImage("Orman", QString(prompt) + ".png", 8, 8, prompt, "tool",
                          QDateTime::currentDateTimeUtc());
    };
    auto edit = [&](const QByteArray& from, const QByteArray& to) {
        QByteArray bytes = readAll(manifest);
        bytes.replace(from, to);
        writeAll(manifest, bytes);
    };
    struct Case {
        const char* name;
        std::function<void()> setUp;
        std::function<void()> change;
        bool incremental;
        QStringList history;
    };
    const Case cases[] = {
        {"one entry added",
         [&] {
             add("a");
             add("b");
         },
         [&] { add("c"); },
         true,
         {"c", "b", "a"}},
        {"two entries added",
         [&] { add("a"); },
         [&] {
             add("b");
             add("c");
         },
         true,
         {"c", "b", "a"}},
        {"an old entry edited, then one added",
         [&] {
             add("a");
             add("b");
         },
         [&] {
             edit("\"prompt\": \"a\"", "\"prompt\": \"z\"");
             add("c");
         },
         false,
         {"c", "b", "z"}},
        {"the oldest entry dropped and one added",
         [&] {
             add("a");
             add("b");
         },
         [&] {
             QList<StoredGeneration> entries = svc.store().readManifest("Orman");
             entries.removeLast();
             writeAll(manifest, GenerationStore::encodeManifest(entries));
             add("c");
         },
         false,
         {"c", "b"}},
        {"something that is no entry put in front",
         [&] { add("a"); },
         [&] { edit("[\n", "[\n    {\"id\": 5},\n"); },
         false,
         {}},
        {"a list that is not JSON put in front",
         [&] { add("a"); },
         [&] { edit("[\n", "[\n    [1, 2],\n    \"x\" ]  [ \n"); },
         false,
         {}},
        {"a compact manifest gains an entry",
         [&] {
             add("a");
             writeAll(manifest,
                      QJsonDocument::fromJson(readAll(manifest)).toJson(QJsonDocument::Compact));
         },
         [&] { add("b"); },
         false,
         {"b", "a"}},
        {"an empty list gains an entry",
         [&] { writeAll(manifest, "[\n]\n"); },
         [&] { add("a"); },
         false,
         {"a"}},
    };
    for (const Case& c : cases) {
        QDir(svc.store().projectDir("Orman")).removeRecursively();
        QDir(root.path()).mkpath("Orman");
        c.setUp();
        HistoryReader reader;
        reader.read(svc, "Orman");
        c.change();
        const HistoryReader::Result r = reader.read(svc, "Orman");
        QList<StoredGeneration> whole;
        try {
            whole = GenerationStore::decodeManifest(readAll(manifest));
        } catch (const std::exception&) {
        }
        EXPECT_EQ(r.history, whole) << c.name;
        EXPECT_EQ(prompts(r.history), c.history) << c.name;
        EXPECT_EQ(r.incremental, c.incremental) << c.name;
    }
}
