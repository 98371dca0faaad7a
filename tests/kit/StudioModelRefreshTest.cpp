// The studio model reads manifests off its own thread: results are published on the model's
// thread, a refresh that ends late never replaces what a newer one published, an unchanged
// manifest is not decoded again, and recent entries of one project stop decoding at the limit.

#include <QCoreApplication>
#include <QJsonDocument>
#include <QSemaphore>
#include <QThread>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>
#include <functional>

#include <sys/stat.h>

#include "Coro.h"
#include "StudioModelFixture.h"
#include "TestFiles.h"
#include "kit/HistoryReader.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// An entry of the project "Orman" whose prompt "pNNNN " is padded with `filler`, made `seconds`
// after a fixed moment.
StoredGeneration paddedEntry(int i, const QString& filler, int seconds) {
    StoredGeneration e;
    e.id = QStringLiteral("ID-%1").arg(i, 4, 10, QLatin1Char('0'));
    e.file = e.id + ".png";
    e.project = "Orman";
    e.prompt = QStringLiteral("p%1 ").arg(i, 4, 10, QLatin1Char('0')) + filler;
    e.width = e.height = 8;
    e.modelID = "tool";
    e.providerID = "tool";
    e.createdAt = QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc()).addSecs(seconds);
    return e;
}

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

// A history larger than a few of the reader's hash blocks: the old bytes are compared block by
// block, counted back from the end of the file. An edit that keeps the length is noticed in
// whichever block it lands, the one the new entries share included, and a read after entries
// were added keeps finding the old bytes for the next one.
TEST_F(StudioModelFixture, ABigHistoryIsComparedInEveryBlock) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    const QString manifest = svc.store().manifestURL("Orman");
    const QString filler(3000, QLatin1Char('x'));
    auto entry = [&](int i) { return paddedEntry(i, filler, i); };
    const int count = int(3 * HistoryReader::hashBlock / 3000) + 7;
    auto add = [&](int i) {
        GenerationStore::prependEntry(svc.store().projectDir("Orman"), entry(i));
    };
    // The same length, another prompt: "p0042 " becomes "q0042 ".
    auto edit = [&](int i) {
        const QByteArray from = QStringLiteral("\"p%1 ").arg(i, 4, 10, QLatin1Char('0')).toUtf8();
        QByteArray bytes = readAll(manifest);
        ASSERT_EQ(bytes.count(from), 1);
        bytes.replace(from, "\"q" + from.mid(2));
        writeAll(manifest, bytes);
    };
    struct Case {
        const char* name;
        std::function<void()> change;
        bool incremental;
    };
    const Case cases[] = {
        {"one entry added", [&] { add(count); }, true},
        {"entries of more than a block added",
         [&] {
             for (int i = 0; i < int(HistoryReader::hashBlock / 3000) + 2; ++i) add(count + i);
         },
         true},
        {"the newest old entry edited, then one added",
         [&] {
             edit(count - 1);
             add(count);
         },
         false},
        {"an entry in the middle edited, then one added",
         [&] {
             edit(count / 2);
             add(count);
         },
         false},
        {"the oldest entry edited, then one added",
         [&] {
             edit(0);
             add(count);
         },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(svc.store().projectDir("Orman")).removeRecursively();
        QDir(root.path()).mkpath("Orman");
        QList<StoredGeneration> entries;
        for (int i = count - 1; i >= 0; --i) entries.append(entry(i));
        writeAll(manifest, GenerationStore::encodeManifest(entries));
        ASSERT_GT(readAll(manifest).size(), 3 * HistoryReader::hashBlock);

        HistoryReader reader;
        reader.readHistory(svc.store(), "Orman");
        c.change();
        const HistoryReader::Result r = reader.readHistory(svc.store(), "Orman");
        EXPECT_EQ(r.history, GenerationStore::decodeManifest(readAll(manifest)));
        EXPECT_EQ(r.incremental, c.incremental);
        // And once more: what this read took in is what the next one compares with.
        add(count + 1000);
        const HistoryReader::Result next = reader.readHistory(svc.store(), "Orman");
        EXPECT_TRUE(next.incremental);
        EXPECT_EQ(next.history, GenerationStore::decodeManifest(readAll(manifest)));
    }
}

// A run's entry and its history are read at once, both of one manifest: the second read, of
// the manifest as the first began on it, waits for the first and hands out its list instead of
// reading the file again. A manifest changed meanwhile, or a read handing entries ahead, reads
// for itself.
TEST_F(StudioModelFixture, TwoReadsOfOneManifestAtOnceReadItOnce) {
    auto studio = newStudio();
    const GenerationStore store = studio->service().store();
    const QString manifest = store.manifestURL("Orman");
    const QString filler(1000, QLatin1Char('x'));
    QList<StoredGeneration> entries;
    for (int i = 0; i < 1500; ++i) entries.append(paddedEntry(i, filler, -i));
    struct Case {
        const char* name;
        bool secondHandsAhead;
        bool changedBetween;
        bool shared;
    };
    const Case cases[] = {
        {"the same manifest", false, false, true},
        {"the second hands entries ahead", true, false, false},
        {"the manifest changed between", false, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(store.projectDir("Orman")).removeRecursively();
        QDir(root.path()).mkpath("Orman");
        writeAll(manifest, GenerationStore::encodeManifest(entries));
        ASSERT_GE(readAll(manifest).size(), HistoryReader::aheadFrom);

        // The first read stops where it hands its newest entries ahead, until let go.
        HistoryReader reader;
        QSemaphore reached, letGo;
        QFuture<HistoryReader::Result> first = QtConcurrent::run([&] {
            return reader.readHistory(store, "Orman", [&](const QList<StoredGeneration>&) {
                reached.release();
                letGo.acquire();
            });
        });
        ASSERT_TRUE(reached.tryAcquire(1, 10'000));
        QList<StoredGeneration> expected = entries;
        if (c.changedBetween) {
            StoredGeneration added = entries.first();
            added.id = added.file = "added";
            GenerationStore::prependEntry(store.projectDir("Orman"), added);
            expected.prepend(GenerationStore::decodeManifest(readAll(manifest)).first());
        }
        QFuture<HistoryReader::Result> second = QtConcurrent::run([&] {
            return c.secondHandsAhead
                       ? reader.readHistory(store, "Orman", [](const QList<StoredGeneration>&) {})
                       : reader.readHistory(store, "Orman");
        });
        // A read of its own ends while the first is held; a shared one waits for it.
        if (!c.shared) second.waitForFinished();
        letGo.release();
        const HistoryReader::Result a = first.result(), b = second.result();
        EXPECT_EQ(a.history, entries);
        EXPECT_EQ(b.history, expected);
        EXPECT_EQ(b.shared, c.shared);
        EXPECT_FALSE(a.shared);
        // One list, decoded once.
        EXPECT_EQ(a.history.constData() == b.history.constData(), c.shared);
    }
}

// The store never reads a manifest through a symbolic link, and neither does a refresh: such
// a history is unreadable, and shows empty.
TEST_F(StudioModelFixture, AHistoryIsNotReadThroughALink) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    QDir(root.path()).mkpath("Orman");
    svc.registerImage("Orman", "a.png", 8, 8, "a", "tool", QDateTime::currentDateTimeUtc());
    const QString manifest = svc.store().manifestURL("Orman");
    HistoryReader reader;
    EXPECT_EQ(prompts(reader.readHistory(svc.store(), "Orman").history), QStringList{"a"});

    ASSERT_TRUE(QFile::rename(manifest, root.filePath("elsewhere.json")));
    ASSERT_TRUE(QFile::link(root.filePath("elsewhere.json"), manifest));
    const HistoryReader::Result r = reader.readHistory(svc.store(), "Orman");
    EXPECT_TRUE(r.unreadable);
    EXPECT_TRUE(r.history.isEmpty());
    QFile::remove(manifest);
    const HistoryReader::Result missing = reader.readHistory(svc.store(), "Orman");
    EXPECT_FALSE(missing.unreadable);
    EXPECT_TRUE(missing.history.isEmpty());
}

TEST_F(StudioModelFixture, ABigHistorysNewestEntriesArriveAheadOfIt) {
    auto studio = newStudio();
    const auto& svc = studio->service();
    QDir(root.path()).mkpath("Orman");
    const QString filler(3000, QLatin1Char('x'));
    QList<StoredGeneration> entries;
    for (int i = 0; i < 400; ++i) {
        StoredGeneration e;
        e.id = QStringLiteral("ID-%1").arg(i);
        e.file = e.id + ".png";
        e.project = "Orman";
        e.prompt = QString::number(i) + filler;
        e.width = e.height = 8;
        e.modelID = e.providerID = "tool";
        e.createdAt = QDateTime(QDate(2025, 6, 1), QTime(12, 0), QTimeZone::utc()).addSecs(-i);
        entries.append(e);
    }
    QList<QList<StoredGeneration>> ahead;
    QStringList order;
    QObject context;
    QObject::connect(studio.get(), &StudioModel::historyAhead, &context,
                     [&](const QList<StoredGeneration>& newest) {
                         ahead.append(newest);
                         order << "ahead";
                     });
    QObject::connect(studio.get(), &StudioModel::historyChanged, &context,
                     [&] { order << "history"; });
    studio->setSelectedProject("Orman");
    const QString manifest = svc.store().manifestURL("Orman");
    struct Case {
        const char* name;
        qsizetype count;  // entries in the manifest
        bool ahead;
    };
    const Case cases[] = {
        {"a big history", entries.size(), true},
        {"the same bytes again", entries.size(), false},
        {"a small history", 20, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.count != entries.size() || !QFile::exists(manifest)) {
            writeAll(manifest, GenerationStore::encodeManifest(entries.first(c.count)));
            ASSERT_EQ(readAll(manifest).size() >= HistoryReader::aheadFrom,
                      c.count == entries.size());
        }
        ahead.clear();
        order.clear();
        run(studio->refresh());
        EXPECT_EQ(studio->history(), entries.first(c.count));
        if (c.ahead) {
            ASSERT_EQ(ahead.size(), 1);
            EXPECT_EQ(ahead.first(), entries.first(HistoryReader::aheadCount));
            EXPECT_EQ(order, (QStringList{"ahead", "history"}));
        } else {
            EXPECT_TRUE(ahead.isEmpty());
        }
    }
}
