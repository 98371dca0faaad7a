/*
 * Checks GenerationStore, which keeps each project as a folder under a root, with a manifest.json
 * listing its images newest first. Cases pin down project listing, which manifests decode, how
 * save and registerImage place files and entries, the exact bytes written, and that concurrent
 * writers lose no entries. The static prependEntry and prependEntries must produce the same bytes
 * as a full encodeManifest of the expected list. They must also notice when another writer has
 * changed a file since this process last wrote it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>
#include <functional>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>

#include "TestEnv.h"
#include "TestFiles.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using kelmora::test::readAll;
using kelmora::test::writeAll;

namespace {

GeneratedImage image(const QString& project, const QString& model = "vendor/model-x") {
    GeneratedImage img;
    img.data = "PNGDATA";
    img.modelID = model;
    img.providerID = "bfl";
    img.seed = 42;
    img.costUSD = 0.04;
    img.elapsed = 3.5;
    // The 600 milliseconds are dropped on save: SaveIntoEmptyProjectUsesGenel expects 14:03:27
    // exactly.
    img.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27, 600), QTimeZone::utc());
    img.request.modelID = model;
    img.request.prompt = "a cat";
    img.request.width = 1024;
    img.request.height = 768;
    img.request.project = project;
    img.request.guidance = 3.5;
    return img;
}

StoredGeneration entry(const QString& id, const QString& prompt = "a cat") {
    StoredGeneration g;
    g.id = id;
    g.file = id + ".png";
    g.project = "P";
    g.prompt = prompt;
    g.width = 512;
    g.height = 512;
    g.seed = 9;
    g.modelID = "vendor/model-x";
    g.providerID = "bfl";
    g.elapsed = 1.25;
    g.createdAt = QDateTime(QDate(2025, 7, 1), QTime(9, 0), QTimeZone::utc());
    return g;
}

// Fills every optional field so encoding also covers the keys that entry() leaves empty.
StoredGeneration withEveryField(StoredGeneration g) {
    g.negativePrompt = "blur";
    g.steps = 30;
    g.guidance = 4.5;
    g.costUSD = 0.055;
    return g;
}

class StoreTest : public ::testing::Test {
protected:
    QTemporaryDir tmp;
    GenerationStore store{tmp.path() + "/root"};
};

}  // namespace

// Even with no root folder at all, Genel is listed.
TEST_F(StoreTest, ProjectsOfMissingRootIsGenelAlone) {
    EXPECT_EQ(store.projects(), QStringList{"Genel"});
}

// Character-code order puts ".cache" (0x2E) before "A" (0x41), and "Genel" before lowercase "b".
// Hidden folders count as projects, but a plain file like x.png does not.
TEST_F(StoreTest, ProjectsAreFoldersInCharacterCodeOrder) {
    for (const char* d : {"b", "A", "Genel", ".cache"}) QDir().mkpath(store.root() + "/" + d);
    writeAll(store.root() + "/x.png", "x");
    EXPECT_EQ(store.projects(), (QStringList{".cache", "A", "Genel", "b"}));
}

TEST_F(StoreTest, ReadManifestRules) {
    // A missing manifest and "[]" both read as an empty list.
    EXPECT_TRUE(store.readManifest("none").isEmpty());
    writeAll(store.manifestURL("empty"), "[]");
    EXPECT_TRUE(store.readManifest("empty").isEmpty());

    const QByteArray entry = R"({"id":"1","file":"a.png","project":"p","prompt":"x","width":1,
        "height":1,"seed":7,"modelID":"m","providerID":"local","elapsed":0,
        "createdAt":"2025-06-01T14:03:27Z","negativePrompt":null,"extra":true})";
    writeAll(store.manifestURL("p"), "[" + entry + "]");
    const auto list = store.readManifest("p");
    ASSERT_EQ(list.size(), 1);
    // A null optional field reads as absent, and the unknown "extra" key is ignored.
    EXPECT_FALSE(list[0].negativePrompt.has_value());

    // One entry without the required seed makes the whole read throw, even though the other entry
    // decodes.
    QByteArray noSeed = entry;
    noSeed.replace("\"seed\":7,", "");
    writeAll(store.manifestURL("q"), "[" + entry + "," + noSeed + "]");
    EXPECT_THROW(store.readManifest("q"), json::DecodeError);
}

TEST_F(StoreTest, SaveIntoEmptyProjectUsesGenel) {
    const StoredGeneration e = store.save(image(""), "ID-1", "one.png");
    EXPECT_EQ(e.project, "Genel");
    EXPECT_EQ(readAll(store.root() + "/Genel/one.png"), "PNGDATA");
    // manifestURL("") resolves to Genel's manifest too. The written form puts a space after each
    // colon.
    const QByteArray manifest = readAll(store.manifestURL(""));
    EXPECT_TRUE(manifest.contains("\"modelID\": \"vendor/model-x\"")) << manifest.constData();
    EXPECT_EQ(store.readManifest("").value(0), e);
    EXPECT_EQ(e.createdAt, QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc()));
}

// Each save puts its entry first, so three saves read back as ID-3, ID-2, ID-1.
TEST_F(StoreTest, SaveAddsNewEntryFirst) {
    store.save(image("P"), "ID-1", "1.png");
    store.save(image("P"), "ID-2", "2.png");
    store.save(image("P"), "ID-3", "3.png");
    QStringList ids;
    for (const auto& e : store.readManifest("P")) ids << e.id;
    EXPECT_EQ(ids, (QStringList{"ID-3", "ID-2", "ID-1"}));
}

// Both save and registerImage refuse a manifest they cannot decode instead of overwriting it, and
// the bytes stay exactly as they were.
TEST_F(StoreTest, UnreadableManifestIsLeftByteForByte) {
    const QByteArray broken = "[{\"id\": \"half";
    writeAll(store.manifestURL("P"), broken);
    EXPECT_ANY_THROW(store.save(image("P"), "ID-1", "1.png"));
    EXPECT_ANY_THROW(store.registerImage("P", "t.png", 1, 1, "Upscale", "tool",
                                         QDateTime::currentDateTimeUtc()));
    EXPECT_EQ(readAll(store.manifestURL("P")), broken);
}

TEST_F(StoreTest, RegisterNeedsTheFolderAndCreatesNothing) {
    EXPECT_ANY_THROW(
        store.registerImage("Nope", "t.png", 1, 1, "x", "m", QDateTime::currentDateTimeUtc()));
    EXPECT_FALSE(QDir(store.projectDir("Nope")).exists());

    QDir().mkpath(store.projectDir("P"));
    const auto e = store.registerImage("P", "t.png", 640, 480, "Upscale", "tool-up",
                                       QDateTime::currentDateTimeUtc());
    // registerImage records providerID "tool" and seed 0, and makes a 36-character uppercase ID.
    EXPECT_EQ(e.providerID, "tool");
    EXPECT_EQ(e.seed, 0);
    EXPECT_EQ(e.id.size(), 36);
    EXPECT_EQ(e.id, e.id.toUpper());
    EXPECT_EQ(store.readManifest("P").value(0), e);
}

// The result is compared with a stored golden file, which expects sorted keys and an unescaped "/"
// in the model ID.
TEST_F(StoreTest, GoldenManifestHasSortedKeysAndUnescapedSlash) {
    GeneratedImage img = image("P");
    img.request.negativePrompt = "blur";
    img.request.steps = 20;
    store.save(img, "ID-1", "a.png");
    EXPECT_EQ(readAll(store.manifestURL("P")), readAll(test::dataPath("manifest-golden.json")));
}

// Four threads each register 10 images in the same project at once. All 40 must appear, so no
// writer's update may overwrite another's entry.
TEST_F(StoreTest, ConcurrentWritersLoseNothing) {
    QDir().mkpath(store.projectDir("P"));
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 10; ++i)
                store.registerImage("P", QStringLiteral("%1-%2.png").arg(t).arg(i), 1, 1, "x", "m",
                                    QDateTime::currentDateTimeUtc());
        });
    for (auto& th : threads) th.join();
    EXPECT_EQ(store.readManifest("P").size(), 40);
}

// Adding entries must give, byte for byte, a full encode of the expected list, whatever form the
// file had before: absent, empty, compact from another writer, or the golden file. The Turkish
// prompt mixes non-ASCII letters, an emoji, quotes, a backslash, a slash and control characters to
// exercise escaping.
TEST_F(StoreTest, AnAddedEntryGivesTheBytesOfAFullEncode) {
    const StoredGeneration turkish =
        entry("TR", QString::fromUtf8("Kış tatili, İstanbul’da “gece” — 🎈\n\"alıntı\" \\ a/b\t"));
    struct Case {
        const char* name;
        std::optional<QByteArray> before;
    };
    const Case cases[] = {
        {"no manifest yet", std::nullopt},
        {"an empty list as stored", GenerationStore::encodeManifest({})},
        {"an empty list by hand", "[]"},
        {"one entry", GenerationStore::encodeManifest({entry("A")})},
        {"every optional field",
         GenerationStore::encodeManifest({withEveryField(entry("A")), withEveryField(entry("B"))})},
        {"non-ASCII prompts", GenerationStore::encodeManifest({turkish, entry("A")})},
        {"written by the previous code", readAll(test::dataPath("manifest-golden.json"))},
        {"compact, by another writer",
         json::compactBytes(json::encode(QList<StoredGeneration>{withEveryField(entry("A"))}))},
    };
    // n gives each case its own project, P1 to P8.
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = QStringLiteral("P%1").arg(++n);
        const QString dir = store.projectDir(project);
        QDir().mkpath(dir);
        QList<StoredGeneration> expected;
        if (c.before) {
            writeAll(store.manifestURL(project), *c.before);
            // The expected list starts as a decode of the old bytes, so it is compared in the
            // store's own form rather than the old bytes.
            expected = GenerationStore::decodeManifest(*c.before);
        }
        // The first addition checks the old bytes, the next ones trust them.
        const StoredGeneration added[] = {withEveryField(turkish), entry("N1"),
                                          withEveryField(entry("N2", "ikinci"))};
        for (const StoredGeneration& e : added) {
            GenerationStore::prependEntry(dir, e);
            expected.prepend(e);
            EXPECT_EQ(readAll(store.manifestURL(project)),
                      GenerationStore::encodeManifest(expected));
        }
        // Several at once: the first given is the newest.
        const QList<StoredGeneration> together = {entry("M1"), withEveryField(entry("M2"))};
        // prependEntries puts the whole list in front, in the order given.
        GenerationStore::prependEntries(dir, together);
        expected = together + expected;
        EXPECT_EQ(readAll(store.manifestURL(project)), GenerationStore::encodeManifest(expected));
        // A save after the prepends must extend the same file in the same way.
        const StoredGeneration saved = store.save(image(project), "S1", "s1.png");
        expected.prepend(saved);
        EXPECT_EQ(readAll(store.manifestURL(project)), GenerationStore::encodeManifest(expected));
        // The final file must also decode back to the expected list.
        EXPECT_EQ(store.readManifest(project), expected);
    }
}

TEST_F(StoreTest, AManifestChangedByAnotherWriterIsCheckedAgain) {
    // Same length as the trusted file and shaped like a list, but not a manifest.
    auto garbageLike = [](const QByteArray& trusted) {
        // The size works out: "[\n" is 2 bytes and "\n]\n" is 3, so trusted.size()−5 filler bytes
        // give exactly the trusted length.
        return "[\n" + QByteArray(trusted.size() - 5, 'x') + "\n]\n";
    };
    // Copies the access and modification times from a stat result onto a file.
    auto setTimes = [](const QString& path, const struct stat& from) {
        const struct timespec times[2] = {from.st_atim, from.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
    };
    struct Case {
        const char* name;
        std::function<void(const QString& path)> change;
        bool decodes;
    };
    const Case cases[] = {
        {"rewritten in place at the same size",
         [&](const QString& path) {
             QFile f(path);
             ASSERT_TRUE(f.open(QIODevice::ReadWrite));
             const QByteArray bytes = garbageLike(f.readAll());
             f.seek(0);
             f.write(bytes);
             f.close();
             // Written within the same clock tick as the last save, the file could keep its
             // modification time; a writer a moment later would not.
             struct stat now {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &now), 0);
             // Moving the modification time one second later makes the change visible through the
             // time, even if the rewrite fell in the same clock tick.
             now.st_mtim.tv_sec += 1;
             setTimes(path, now);
         },
         false},
        {"replaced by a file of the same size and modification time",
         [&](const QString& path) {
             // The replacement keeps both the size and the modification time, so neither of those
             // two can reveal the swap.
             struct stat before {};
             ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &before), 0);
             const QString other = path + ".other";
             writeAll(other, garbageLike(readAll(path)));
             setTimes(other, before);
             ASSERT_EQ(::rename(QFile::encodeName(other).constData(),
                                QFile::encodeName(path).constData()),
                       0);
         },
         false},
        {"rewritten by another writer in its own form",
         [&](const QString& path) {
             // A compact but valid manifest decodes, so the next addition rewrites it in the
             // store's own form with C in front.
             writeAll(path, json::compactBytes(
                                json::encode(QList<StoredGeneration>{entry("O1"), entry("O2")})));
         },
         true},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString project = QStringLiteral("W%1").arg(++n);
        const QString dir = store.projectDir(project);
        const QString path = store.manifestURL(project);
        QDir().mkpath(dir);
        // The first prepend creates the file.
        GenerationStore::prependEntry(dir, entry("A"));
        GenerationStore::prependEntry(dir, entry("B"));  // this process now trusts the file
        c.change(path);
        const QByteArray changed = readAll(path);
        if (c.decodes) {
            GenerationStore::prependEntry(dir, entry("C"));
            QList<StoredGeneration> expected = GenerationStore::decodeManifest(changed);
            expected.prepend(entry("C"));
            EXPECT_EQ(readAll(path), GenerationStore::encodeManifest(expected));
        } else {
            // A changed file that does not decode makes prependEntry throw and save report its
            // image as unlisted, and the file stays as it was changed.
            EXPECT_THROW(GenerationStore::prependEntry(dir, entry("C")), json::DecodeError);
            EXPECT_THROW(store.save(image(project), "S", "s.png"), UnlistedImageError);
            EXPECT_EQ(readAll(path), changed);
        }
    }
}
