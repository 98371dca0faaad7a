// The generation store against what it finds in a project folder: a manifest that is a link
// to a file elsewhere, names Qt would take for built-in resources, the half-written
// temporaries a killed writer leaves, and text that begins with a byte order mark.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimeZone>

#include "TestFiles.h"
#include "kit/FileNaming.h"
#include "kit/GenerationStore.h"
#include "kit/ManifestScanner.h"
#include "kit/SaveLeftovers.h"

using namespace kelmora;
using kelmora::test::readAll;
using kelmora::test::writeAll;

namespace {

// The picture is fixed in every field except the prompt, so the byte order mark cases can pass
// their own text.
GeneratedImage safetyImage(const QString& prompt = "a cat") {
    GeneratedImage img;
    img.data = "PNGDATA";
    img.modelID = "vendor/model-x";
    img.providerID = "bfl";
    img.seed = 42;
    img.createdAt = QDateTime(QDate(2025, 6, 1), QTime(14, 3, 27), QTimeZone::utc());
    img.request.modelID = img.modelID;
    img.request.prompt = prompt;
    img.request.width = 64;
    img.request.height = 64;
    img.request.project = "P";
    return img;
}

// The store's root lies inside the temporary folder, and dir() is project "P"'s folder.
struct StoreSafety : ::testing::Test {
    QTemporaryDir tmp;
    GenerationStore store{tmp.filePath("root")};
    QString dir() const { return store.projectDir("P"); }
};

}  // namespace

TEST_F(StoreSafety, AManifestThatIsALinkIsNeitherReadNorWrittenThrough) {
    const QString outside = tmp.filePath("elsewhere.json");
    const QString missing = tmp.filePath("not-yet.json");
    struct Case {
        const char* name;
        QString target;
        bool targetExists;
    };
    const Case cases[] = {
        {"to an existing file", outside, true},
        {"to a file that does not exist yet", missing, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty folder, so the link left by the previous case is gone.
        QDir(dir()).removeRecursively();
        QDir().mkpath(dir());
        if (c.targetExists) writeAll(c.target, "[\n]\n");
        // The manifest's own path is made a link to a file outside the project.
        ASSERT_TRUE(QFile::link(c.target, store.manifestURL("P")));

        try {
            store.save(safetyImage(), "ID-1", "a.png");
            FAIL() << "saved through a link";
        } catch (const StoreError& e) {
            // Saving is refused, and the message names a symbolic link.
            EXPECT_TRUE(e.message().contains("symbolic link")) << e.message().toStdString();
        }
        EXPECT_ANY_THROW(store.registerImage("P", "a.png", 1, 1, "Upscale", "tool",
                                             QDateTime::currentDateTimeUtc()));
        EXPECT_THROW(store.readManifest("P"), StoreError);
        // The target is neither created nor changed: a missing one stays missing, and an existing
        // one keeps its "[\n]\n".
        EXPECT_EQ(QFile::exists(c.target), c.targetExists);
        if (c.targetExists) {
            EXPECT_EQ(readAll(c.target), "[\n]\n");
        }
        EXPECT_TRUE(QFileInfo(store.manifestURL("P")).isSymLink());
        // The link stays a link, and the picture itself is not written either, so the refusal
        // comes before the image file is saved.
        EXPECT_FALSE(QFile::exists(QDir(dir()).filePath("a.png")));
    }
}

TEST_F(StoreSafety, NamesQtTakesForResourcesAreRefused) {
    // Qt's file classes read a leading ":" as a resource path, so such names are refused. A colon
    // inside a name is not.
    for (const char* name : {":a.png", ":/icons/x.png", ":"})
        EXPECT_FALSE(FileNaming::isBareName(name)) << name;
    EXPECT_TRUE(FileNaming::isBareName("a:b.png"));

    EXPECT_THROW(store.save(safetyImage(), "ID-1", ":a.png"), StoreError);
    // The folder exists here, so registerImage is refused for the name and not for a missing
    // folder.
    QDir().mkpath(dir());
    EXPECT_THROW(store.registerImage("P", ":a.png", 1, 1, "Upscale", "tool",
                                     QDateTime::currentDateTimeUtc()),
                 StoreError);
    EXPECT_FALSE(QFile::exists(store.manifestURL("P")));
    // No manifest is created, and no file with the refused name is created.
    EXPECT_FALSE(QFile::exists(QDir(dir()).filePath(":a.png")));
}

TEST_F(StoreSafety, TemporariesOfAKilledWriterGoWithTheNextWrite) {
    QDir().mkpath(dir());
    const QDir folder(dir());
    // What QSaveFile leaves behind, and files that only look a little like it.
    const QStringList leftovers = {"manifest.json.aB3xYz", "manifest.json.000000"};
    const QStringList kept = {"manifest.json.png", "manifest.json.backup1", "a.png.aB3xYz",
                              "manifest.json.ab"};
    for (const QString& name : leftovers + kept) writeAll(folder.filePath(name), "[");

    store.save(safetyImage(), "ID-1", "a.png");

    for (const QString& name : leftovers) EXPECT_FALSE(folder.exists(name)) << name.toStdString();
    for (const QString& name : kept) EXPECT_TRUE(folder.exists(name)) << name.toStdString();
    // The manifest then holds just the new entry; the "[" written into every file above played no
    // part in it.
    EXPECT_EQ(store.readManifest("P").size(), 1);
}

TEST_F(StoreSafety, TextStartingWithAByteOrderMarkReadsTheSameThroughBothReaders) {
    const QString bom(QChar(0xFEFF));
    // The mark is tried alone, doubled, in the middle of the text and next to characters that need
    // escaping.
    const QStringList prompts = {bom + "a cat", bom, bom + bom + "two marks", "mid" + bom + "dle",
                                 bom + "quote \" and \\ escaped"};
    for (const QString& prompt : prompts) {
        SCOPED_TRACE(prompt.toStdString());
        QDir(dir()).removeRecursively();
        store.save(safetyImage(prompt), "ID-1", "a.png");
        const QByteArray bytes = readAll(store.manifestURL("P"));

        const auto quick = ManifestScanner::scan(bytes);
        ASSERT_TRUE(quick.has_value());
        ASSERT_EQ(quick->entries.size(), 1);
        EXPECT_EQ(quick->entries[0].prompt, prompt);
        const auto general = json::decode<QList<StoredGeneration>>(bytes);
        ASSERT_EQ(general.size(), 1);
        EXPECT_EQ(general[0].prompt, prompt);
        // All three readers, the quick scanner, the general decoder and readManifest, must give
        // back the prompt with its mark kept.
        EXPECT_EQ(store.readManifest("P")[0].prompt, prompt);
    }

    // Written by another program with the mark escaped: the same text again.
    const QByteArray escaped =
        R"([{"id":"1","file":"a.png","project":"P","prompt":"\ufeffx","width":1,"height":1,)"
        R"("seed":7,"modelID":"m","providerID":"local","elapsed":0,)"
        R"("createdAt":"2025-06-01T14:03:27Z"}])";
    const auto quick = ManifestScanner::scan(escaped);
    ASSERT_TRUE(quick.has_value());
    EXPECT_EQ(quick->entries[0].prompt, bom + "x");
    EXPECT_EQ(json::decode<QList<StoredGeneration>>(escaped)[0].prompt, bom + "x");
}

TEST(SaveLeftovers, OldTemporariesOfAFileGoYoungOnesAndOtherFilesStay) {
    QTemporaryDir tmp;
    const QDir dir(tmp.path());
    // An hour-old file counts as an old temporary here, while a freshly written one is young.
    const QDateTime old = QDateTime::currentDateTime().addSecs(-3600);
    struct Case {
        const char* name;
        bool aged;
        bool removed;
    };
    const Case cases[] = {
        {"KelmoraStudio.conf.Ab12Cd", true, true},
        {"KelmoraStudio.conf.Zz99zz", false, false},  // another process may still write it
        {"KelmoraStudio.conf", true, false},
        {"KelmoraStudio.conf.lock", true, false},
        {"KelmoraStudio.conf.Ab12Cd7", true, false},
        {"Other.conf.Ab12Cd", true, false},
    };
    for (const Case& c : cases) {
        writeAll(dir.filePath(c.name), "x");
        if (c.aged) {
            QFile f(dir.filePath(c.name));
            ASSERT_TRUE(f.open(QIODevice::ReadWrite));
            ASSERT_TRUE(f.setFileTime(old, QFileDevice::FileModificationTime));
        }
    }
    // A link with a temporary's name is not followed or removed.
    ASSERT_TRUE(
        QFile::link(dir.filePath("KelmoraStudio.conf"), dir.filePath("KelmoraStudio.conf.Li9k00")));

    // Only "KelmoraStudio.conf.Ab12Cd" is both aged and named like a temporary, so exactly one
    // file is removed. The seven-character suffix, ".lock", the file itself and another file's
    // temporary all stay.
    EXPECT_EQ(SaveLeftovers::remove(tmp.path(), "KelmoraStudio.conf", SaveLeftovers::unlockedAge),
              1);
    for (const Case& c : cases) EXPECT_EQ(dir.exists(c.name), !c.removed) << c.name;
    // The link is left as it was, and it is not counted among the files removed.
    EXPECT_TRUE(QFileInfo(dir.filePath("KelmoraStudio.conf.Li9k00")).isSymLink());
}
