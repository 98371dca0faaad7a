/*
 * Runs GenerationService end to end against a temporary GenerationStore, an in-memory key store
 * and two StubProviders, one registered as "bfl" and one as "local". The fixture's clock and ID
 * functions log each call into calls. That log shows whether the service saved anything: a save
 * asks for an ID and then the time, while reusing an entry the local engine wrote asks for
 * neither. Cases cover matching a local result to the engine's manifest entry, with and without a
 * HistoryReader, and failures that must leave files alone. They also cover merged history across
 * projects, registering tool images and the checks on file names given from outside.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <QTimeZone>
#include <functional>

#include "Coro.h"
#include "StubProvider.h"
#include "TestFiles.h"
#include "kit/FileNaming.h"
#include "kit/GenerationService.h"
#include "kit/HistoryReader.h"
#include "kit/InMemoryKeyStore.h"

using namespace kelmora;
using kelmora::test::readAll;
using kelmora::test::run;
using kelmora::test::StubProvider;
using kelmora::test::writeAll;

namespace {

// Every time in these tests falls on one fixed UTC day, so file names built from it are
// predictable.
QDateTime at(int hour, int minute = 0) {
    return QDateTime(QDate(2025, 6, 1), QTime(hour, minute), QTimeZone::utc());
}

// The prompt "p <id>" gives each entry unique text that a later case can find and overwrite in the
// manifest bytes.
StoredGeneration entry(const QString& id, const QString& file, const QString& project,
                       const QDateTime& createdAt, const QString& provider = "local") {
    StoredGeneration e;
    e.id = id;
    e.file = file;
    e.project = project;
    e.prompt = "p " + id;
    e.width = 64;
    e.height = 64;
    e.seed = 1;
    e.modelID = "schnell";
    e.providerID = provider;
    e.createdAt = createdAt;
    return e;
}

class ServiceTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    // The store lives in a "root" folder inside the temporary directory, so a case can wipe the
    // root while files beside it, such as elsewhere.json, survive.
    GenerationStore store{tmp.path() + "/root"};
    std::shared_ptr<StubProvider> cloud =
        std::make_shared<StubProvider>("bfl", true, QStringList{"flux-2-pro"});
    std::shared_ptr<StubProvider> local =
        std::make_shared<StubProvider>("local", false, QStringList{"schnell"});
    // The same key store backs every registry the fixture builds: SetUp gives "bfl" a key, and
    // ProviderFailureWritesNothing takes it away.
    std::shared_ptr<InMemoryKeyStore> keys = std::make_shared<InMemoryKeyStore>();
    QStringList calls;  // order of now/makeID calls
    // Holds the thread the clock was last called on, or null if it has not been called.
    QThread* nowThread = nullptr;

    // Each call builds a new registry over the same providers, keys and store, so edits to a
    // stub's result between calls take effect. The clock always answers 14:05 and the ID function
    // always answers one fixed value, which lets ownFileName predict the saved name.
    GenerationService service() {
        auto registry = std::make_shared<ProviderRegistry>(
            QList<std::shared_ptr<ImageProvider>>{cloud, local}, keys, local);
        return GenerationService(
            registry, store,
            [this] {
                calls << "now";
                nowThread = QThread::currentThread();
                return at(14, 5);
            },
            [this] {
                calls << "id";
                return QStringLiteral("ABCDEF12-0000-4000-8000-000000000001");
            });
    }

    // The two stubs return different bytes and seeds, 42 for the cloud one and 7 for the local
    // one, so a saved file's contents and name show which provider made it.
    void SetUp() override {
        keys->setKeyNow(QString("k"), "bfl");
        cloud->result.data = "CLOUD-PNG";
        cloud->result.seed = 42;
        cloud->result.costUSD = 0.04;
        local->result.data = "LOCAL-PNG";
        local->result.seed = 7;
    }

    static GenerationRequest request(const QString& model, const QString& project = "Orman") {
        GenerationRequest r;
        r.modelID = model;
        r.prompt = "a fox";
        r.project = project;
        r.width = 64;
        r.height = 64;
        return r;
    }

    // Builds the name the service should pick from the model and the reported seed, using the same
    // time and ID that the fixture's functions hand out.
    QString ownFileName(const QString& model, qint64 seed) const {
        return FileNaming::make(model, seed, at(14, 5), "ABCDEF12-0000-4000-8000-000000000001");
    }
};

}  // namespace

TEST_F(ServiceTest, CloudImageIsSavedOffTheMainThreadUnderItsOwnName) {
    const StoredGeneration saved = run(service().generate(request("flux-2-pro")));

    // The ID is asked for before the time.
    EXPECT_EQ(calls, (QStringList{"id", "now"}));
    EXPECT_NE(nowThread, QCoreApplication::instance()->thread()) << "file work must not block";
    EXPECT_EQ(saved.id, "ABCDEF12-0000-4000-8000-000000000001");
    EXPECT_EQ(saved.file, ownFileName("flux-2-pro", 42));
    EXPECT_EQ(saved.providerID, "bfl");
    EXPECT_EQ(saved.costUSD, 0.04);
    // The file sits in the project's folder under the returned name and holds the provider's bytes
    // unchanged.
    EXPECT_EQ(readAll(store.projectDir("Orman") + "/" + saved.file), "CLOUD-PNG");
    // The new entry is the manifest's only entry.
    EXPECT_EQ(store.readManifest("Orman"), QList<StoredGeneration>{saved});
}

TEST_F(ServiceTest, LocalImageReturnsTheEngineEntryOfTheFileItNamed) {
    // The engine wrote "new.png" but another run's entry came in on top before we read.
    const auto others = entry("B", "other.png", "Orman", at(12, 1));
    const auto engine = entry("A", "new.png", "Orman", at(12, 0));
    // The entries are encoded with "others" first, so the engine's entry is not the newest one.
    writeAll(store.manifestURL("Orman"), GenerationStore::encodeManifest({others, engine}));
    // Takes a snapshot of the manifest bytes so the test can show they are not rewritten.
    const QByteArray before = readAll(store.manifestURL("Orman"));
    // The stub reports the file name the engine wrote, which is what the service matches against.
    local->result.engineFile = "new.png";

    EXPECT_EQ(run(service().generate(request("schnell"))), engine);
    // No ID or time was asked for, so nothing was saved.
    EXPECT_TRUE(calls.isEmpty()) << "nothing saved";
    EXPECT_EQ(readAll(store.manifestURL("Orman")), before);
}

TEST_F(ServiceTest, LocalImageIsTheEngineEntryWhereverItStands) {
    // The engine's entry is normally on top; an entry that came in on top of it meanwhile, or
    // two, must not be taken for it.
    const auto a = entry("A", "a.png", "Orman", at(12, 3));
    const auto b = entry("B", "b.png", "Orman", at(12, 2));
    const auto c = entry("C", "c.png", "Orman", at(12, 1));
    writeAll(store.manifestURL("Orman"), GenerationStore::encodeManifest({a, b, c}));
    // Naming each entry in turn checks that the match works whether the entry is first, in the
    // middle or last.
    for (const StoredGeneration& named : {a, b, c}) {
        local->result.engineFile = named.file;
        EXPECT_EQ(run(service().generate(request("schnell"))), named) << named.file.toStdString();
    }
    EXPECT_TRUE(calls.isEmpty()) << "nothing saved";
}

TEST_F(ServiceTest, LocalImageWithoutAMatchingEntryIsTheNewestEntry) {
    // An engine that names its file in a way no entry matches (or not at all) still wrote its
    // entry first; saving the downloaded copy too would list the image twice.
    const auto newest = entry("N", "20250101-fox.png", "Orman", at(12));
    const auto older = entry("O", "old.png", "Orman", at(9));
    writeAll(store.manifestURL("Orman"), GenerationStore::encodeManifest({newest, older}));
    const QByteArray before = readAll(store.manifestURL("Orman"));
    // A name that matches no entry, and no name at all, both fall back to the first entry of the
    // list, which is the newest.
    for (const std::optional<QString>& named :
         {std::optional<QString>("img"), std::optional<QString>(std::nullopt)}) {
        local->result.engineFile = named;
        EXPECT_EQ(run(service().generate(request("schnell"))), newest)
            << named.value_or("none").toStdString();
    }
    EXPECT_TRUE(calls.isEmpty()) << "nothing saved";
    EXPECT_EQ(readAll(store.manifestURL("Orman")), before);
    // The folder holds only the manifest, so the downloaded bytes were never written as a file.
    EXPECT_EQ(QDir(store.projectDir("Orman")).entryList(QDir::Files), QStringList{"manifest.json"});
}

TEST_F(ServiceTest, LocalImageWithoutItsEntryIsSavedLikeACloudImage) {
    struct Case {
        const char* name;
        std::optional<QByteArray> manifest;
        std::optional<QString> engineFile;
        int entriesAfter;
    };
    // In each case no entry for the engine's image exists. The service saves the downloaded copy
    // under its own ID and name, and the manifest ends up with exactly that one entry.
    const Case cases[] = {
        {"no manifest", std::nullopt, QString("new.png"), 1},
        {"empty manifest", QByteArray("[]"), QString("new.png"), 1},
        {"empty manifest, engine named no file", QByteArray("[]"), std::nullopt, 1},
    };
    for (const auto& c : cases) {
        // Wiping the root between cases matters because every case saves under the same fixed ID
        // and file name.
        QDir(store.root()).removeRecursively();
        if (c.manifest) writeAll(store.manifestURL("Orman"), *c.manifest);
        local->result.engineFile = c.engineFile;

        const StoredGeneration saved = run(service().generate(request("schnell")));
        EXPECT_EQ(saved.id, "ABCDEF12-0000-4000-8000-000000000001") << c.name;
        EXPECT_EQ(saved.file, ownFileName("schnell", 7)) << c.name;
        EXPECT_EQ(saved.providerID, "local") << c.name;
        EXPECT_EQ(readAll(store.projectDir("Orman") + "/" + saved.file), "LOCAL-PNG") << c.name;
        const auto manifest = store.readManifest("Orman");
        ASSERT_EQ(manifest.size(), c.entriesAfter) << c.name;
        EXPECT_EQ(manifest.first(), saved) << c.name;
    }
}

// A manifest that does not parse cannot be searched for the engine's entry. The service throws
// UnlistedImageError and leaves the bytes untouched.
TEST_F(ServiceTest, UnreadableManifestIsLeftAloneAndTheSaveFails) {
    writeAll(store.manifestURL("Orman"), "{ not json");
    local->result.engineFile = "new.png";
    EXPECT_THROW(run(service().generate(request("schnell"))), UnlistedImageError);
    EXPECT_EQ(readAll(store.manifestURL("Orman")), "{ not json");
}

// With the studio's history reader, the engine's entry is looked up through what the reader
// last read of the project: only entries written since are decoded. Whatever happened to the
// manifest meanwhile, the outcome is the one a read of the whole file gives.
TEST_F(ServiceTest, LocalImageThroughTheHistoryReaderIsWhatTheWholeFileGives) {
    // The two older entries make up the manifest the reader sees first; the engine's entry and a
    // later one are added afterwards.
    const auto o1 = entry("O1", "o1.png", "Orman", at(9));
    const auto o2 = entry("O2", "o2.png", "Orman", at(8));
    const auto engine = entry("E", "new.png", "Orman", at(12));
    const auto other = entry("X", "other.png", "Orman", at(12, 1));
    const QString manifest = store.manifestURL("Orman");
    // Adds one entry at the front of the project's manifest through the store's own prepend, as
    // the engine's write in each case.
    auto prepend = [&](const StoredGeneration& e) {
        GenerationStore::prependEntry(store.projectDir("Orman"), e);
    };
    struct Case {
        const char* name;
        QString readFirst;  // the project the reader read before the engine wrote
        std::function<void()> engineWrites;
        std::optional<StoredGeneration> result;  // nothing: the generation fails
        bool decodeError = false;                // how it fails: json::DecodeError, else StoreError
    };
    const Case cases[] = {
        {"the engine's entry in front", "Orman", [&] { prepend(engine); }, engine},
        {"another entry came in on top of the engine's", "Orman",
         [&] {
             prepend(engine);
             prepend(other);
         },
         engine},
        {"an old entry edited, then the engine's written", "Orman",
         [&] {
             // Replacing "p O2" with "p Q2" changes one letter, so the file changes but its size
             // does not, before the engine's entry goes on top.
             QByteArray bytes = readAll(manifest);
             bytes.replace("\"p O2\"", "\"p Q2\"");
             writeAll(manifest, bytes);
             prepend(engine);
         },
         engine},
        {"the old entries damaged under the engine's", "Orman",
         [&] {
             // Replacing a quoted prompt with the number 5 makes an older entry undecodable, while
             // the engine's entry, first in the list, stays intact.
             QByteArray bytes = GenerationStore::encodeManifest({engine, o1, o2});
             bytes.replace("\"p O2\"", "5");
             writeAll(manifest, bytes);
         },
         std::nullopt, true},
        {"the manifest became a link", "Orman",
         [&] {
             prepend(engine);
             // Moves the manifest out of the store and puts a symbolic link in its place; this
             // case expects StoreError.
             QFile::rename(manifest, tmp.filePath("elsewhere.json"));
             QFile::link(tmp.filePath("elsewhere.json"), manifest);
         },
         std::nullopt},
        {"the reader last read another project", "Genel", [&] { prepend(engine); }, engine},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from the same two-entry manifest. elsewhere.json sits outside the root,
        // so it needs its own removal.
        QDir(store.root()).removeRecursively();
        QFile::remove(tmp.filePath("elsewhere.json"));
        QDir().mkpath(store.projectDir("Orman"));
        writeAll(manifest, GenerationStore::encodeManifest({o1, o2}));
        auto reader = std::make_shared<HistoryReader>();
        // The reader reads before the engine writes, so what it holds is out of date by exactly
        // this case's change.
        reader->readHistory(store, c.readFirst);
        auto svc = service();
        svc.setHistoryReader(reader);
        c.engineWrites();
        const QByteArray before = readAll(manifest);
        local->result.engineFile = "new.png";
        // Clearing calls lets the "nothing saved" check see only this generation.
        calls.clear();

        if (c.result) {
            EXPECT_EQ(run(svc.generate(request("schnell"))), *c.result);
            EXPECT_TRUE(calls.isEmpty()) << "nothing saved";
            // The refresh that follows finds the manifest read already.
            const HistoryReader::Result again = reader->readHistory(store, "Orman");
            EXPECT_EQ(again.reused, c.readFirst == "Orman");
            EXPECT_EQ(again.history, store.readManifest("Orman"));
        } else if (c.decodeError) {
            // The copy is kept in the folder; the failure says it is not listed.
            EXPECT_THROW(run(svc.generate(request("schnell"))), UnlistedImageError);
        } else {
            EXPECT_THROW(run(svc.generate(request("schnell"))), StoreError);
        }
        // In every case, whether it succeeds or fails, the manifest ends byte for byte as the
        // engine left it.
        EXPECT_EQ(readAll(manifest), before) << "the manifest is left as the engine wrote it";
    }
}

// A project name made only of spaces and punctuation counts as blank, so both the entry and the
// file land in Genel.
TEST_F(ServiceTest, BlankProjectGoesToGenel) {
    const StoredGeneration saved = run(service().generate(request("flux-2-pro", "  ?!. ")));
    EXPECT_EQ(saved.project, "Genel");
    EXPECT_TRUE(QFile::exists(store.root() + "/Genel/" + saved.file));
}

// There are two failures: first the provider rejects the content, then the "bfl" key is removed
// and no stub error is set. Neither creates the store root or asks for an ID or time.
TEST_F(ServiceTest, ProviderFailureWritesNothing) {
    cloud->error = ProviderError::contentRejected("no");
    EXPECT_THROW(run(service().generate(request("flux-2-pro"))), ProviderError);
    keys->setKeyNow(std::nullopt, "bfl");
    cloud->error.reset();
    EXPECT_THROW(run(service().generate(request("flux-2-pro"))), ProviderError);
    EXPECT_FALSE(QFileInfo::exists(store.root()));
    EXPECT_TRUE(calls.isEmpty());
}

TEST_F(ServiceTest, HistoryOfAllProjectsIsNewestFirstAndSkipsDamagedOnes) {
    const auto a1 = entry("a1", "a1.png", "A", at(10));
    const auto a2 = entry("a2", "a2.png", "A", at(8));
    const auto b1 = entry("b1", "b1.png", "B", at(9));
    const auto b2 = entry("b2", "b2.png", "B", at(10));  // same time as a1: project order holds
    writeAll(store.manifestURL("A"), GenerationStore::encodeManifest({a1, a2}));
    writeAll(store.manifestURL("B"), GenerationStore::encodeManifest({b2, b1}));
    writeAll(store.manifestURL("C"), "[{]");
    auto svc = service();

    // Merged history is sorted newest first. a1 and b2 both have 10:00, so they keep project
    // order, A before B. The damaged project C is left out.
    EXPECT_EQ(svc.history(std::nullopt), (QList<StoredGeneration>{a1, b2, b1, a2}));
    EXPECT_EQ(svc.history(QString("B")), (QList<StoredGeneration>{b2, b1}));
    EXPECT_TRUE(svc.history(QString("Empty")).isEmpty());
    // Asked for on its own, the damaged project throws instead of being skipped.
    EXPECT_THROW(svc.history(QString("C")), json::DecodeError);
    // Projects are the root's folders plus Genel, which is listed even though no folder was made
    // for it here.
    EXPECT_EQ(svc.projects(), (QStringList{"A", "B", "C", "Genel"}));
}

// fileURL trims the project name. It answers nullopt instead of a path for any file name with a
// slash or backslash, for "..", and for an empty name.
TEST_F(ServiceTest, FileNamesFromOutsideMustStayInTheirFolder) {
    auto svc = service();
    EXPECT_EQ(svc.fileURL("Genel", "x.png"), store.root() + "/Genel/x.png");
    EXPECT_EQ(svc.fileURL("  Orman ", "x.png"), store.root() + "/Orman/x.png");
    for (const QString& bad :
         {QStringLiteral("sub/x.png"), QStringLiteral("..\\x.png"), QStringLiteral(".."),
          QStringLiteral("../../etc/passwd"), QStringLiteral("")})
        EXPECT_EQ(svc.fileURL("Genel", bad), std::nullopt) << bad.toStdString();

    // registerImage needs the project folder to exist already.
    QDir().mkpath(store.projectDir("Orman"));
    // A tool's result is a visible file of the folder: never the manifest or a hidden file.
    for (const char* bad : {"../x.png", "manifest.json", ".x.png.words.json"})
        EXPECT_THROW(svc.registerImage("Orman", bad, 1, 1, "cut", "tool", at(9)), StoreError)
            << bad;
    // The rejected names leave no manifest behind.
    EXPECT_FALSE(QFile::exists(store.manifestURL("Orman")));
    // A registered image gets providerID "tool", whatever the sixth argument is.
    const StoredGeneration e = svc.registerImage("Orman", "cut.png", 10, 20, "cut", "bg", at(9));
    EXPECT_EQ(e.providerID, "tool");
    EXPECT_EQ(store.readManifest("Orman"), QList<StoredGeneration>{e});
}

// A tool's several pictures (an ad kit's sizes) are recorded together, the last the newest as
// if recorded one after another; a name that is no tool output is left out, the rest stay.
TEST_F(ServiceTest, SeveralToolImagesAreRecordedTogetherTheLastNewest) {
    auto svc = service();
    QDir().mkpath(store.projectDir("Orman"));
    const StoredGeneration older = svc.registerImage("Orman", "old.png", 1, 1, "old", "t", at(8));
    // registerImages returns one slot per input, in input order, empty where the name was refused.
    // The accepted images are recorded with the last one given as the newest.
    const QList<std::optional<StoredGeneration>> made = svc.registerImages(
        "Orman",
        {ToolImage{"a.png", 10, 20, "A"}, ToolImage{"manifest.json", 1, 1, "bad"},
         ToolImage{"b.png", 30, 40, "B"}},
        "kit", at(9));
    ASSERT_EQ(made.size(), 3);
    ASSERT_TRUE(made[0] && made[2]);
    EXPECT_FALSE(made[1]);
    EXPECT_EQ(made[0]->file, "a.png");
    EXPECT_EQ(QSize(made[0]->width, made[0]->height), QSize(10, 20));
    EXPECT_EQ(made[2]->prompt, "B");
    EXPECT_EQ(made[2]->providerID, "tool");
    EXPECT_EQ(made[2]->modelID, "kit");
    // The manifest order is b, then a, then the image registered before them.
    EXPECT_EQ(store.readManifest("Orman"), (QList<StoredGeneration>{*made[2], *made[0], older}));
}

TEST_F(ServiceTest, CatalogIsTheRegistryCatalog) {
    QStringList ids;
    const ModelCatalog catalog = service().catalog();
    for (const auto& m : catalog.models()) ids << m.id;
    // The catalog lists models in the registry's provider order: the cloud stub's model first,
    // then the local one's.
    EXPECT_EQ(ids, (QStringList{"flux-2-pro", "schnell"}));
}
