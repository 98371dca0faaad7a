// Deleting a stored generation: only a file that the project's history names goes, with its
// entry, and never the history itself or a hidden file beside it.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include "TestFiles.h"
#include "StandinApi.h"
#include "StandinEngine.h"
#include "kit/GenerationStore.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The project "Tatil" holds two registered pictures, a hidden transcript and an unlisted text
// file. The engine and the store share the output root, so the store reads the history the engine
// writes.
class DeleteTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(QDir().mkpath(dir));
        // registerImage adds a history entry for each picture. The 8x8 size only fills in the
        // entry.
        for (const QString name : {"a.png", "b.png"}) {
            test::writeAll(path(name), "png");
            store.registerImage("Tatil", name, 8, 8, "label", "schnell",
                                QDateTime::currentDateTimeUtc());
        }
        // A spoken clip's hidden transcript and a file the history never listed.
        test::writeAll(path(".a.wav.words.json"), "[]");
        test::writeAll(path("notes.txt"), "keep");
    }
    QString path(const QString& name) const { return QDir(dir).filePath(name); }
    ApiReply remove(const QString& project, const QString& file) {
        return api.post("/api/delete", QJsonObject{{"project", project}, {"file", file}});
    }

    // Members are built in declaration order. The store needs engine.outputRoot(), and dir needs
    // the store, so this order has to stay.
    StandinEngine engine;
    StandinApi api{engine};
    GenerationStore store{engine.outputRoot()};
    QString dir = store.projectDir("Tatil");
};

}  // namespace

// The first delete takes a.png and its entry and leaves b.png. Repeating it gives 404, because the
// history no longer names the file.
TEST_F(DeleteTest, RemovesTheFileAndItsEntryOnly) {
    const auto reply = remove("Tatil", "a.png");
    ASSERT_EQ(reply.status, 200) << reply.body.toStdString();
    EXPECT_FALSE(QFileInfo::exists(path("a.png")));
    const auto entries = store.readManifest("Tatil");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].file, "b.png");
    EXPECT_TRUE(QFileInfo::exists(path("b.png")));

    const auto again = remove("Tatil", "a.png");
    EXPECT_EQ(again.status, 404);
    EXPECT_FALSE(again.detail().isEmpty());
}

// Names refused by their form get 422: the history in any letter case, anything starting with a
// dot, any path with separators or "..", and an empty name. Well-formed names that are not in the
// project's history get 404.
TEST_F(DeleteTest, RefusesEveryFileTheHistoryDoesNotName) {
    const QByteArray manifest = test::readAll(path("manifest.json"));
    const struct {
        const char* name;
        QString project;
        QString file;
        int status;
    } cases[] = {
        {"the history itself", "Tatil", "manifest.json", 422},
        {"the history in capitals", "Tatil", "MANIFEST.JSON", 422},
        {"a hidden transcript", "Tatil", ".a.wav.words.json", 422},
        {"a hidden name", "Tatil", ".png", 422},
        {"a parent path", "Tatil", "../Tatil/a.png", 422},
        {"a sub-path", "Tatil", "sub/a.png", 422},
        {"a backslash path", "Tatil", "..\\a.png", 422},
        {"no name", "Tatil", "", 422},
        {"an unlisted file", "Tatil", "notes.txt", 404},
        {"a missing file", "Tatil", "c.png", 404},
        {"a listed file of another project", "Başka", "a.png", 404},
    };
    for (const auto& c : cases) {
        const auto reply = remove(c.project, c.file);
        EXPECT_EQ(reply.status, c.status) << c.name;
        EXPECT_FALSE(reply.detail().isEmpty()) << c.name;
    }
    // The history must be byte-identical after all the refusals.
    EXPECT_EQ(test::readAll(path("manifest.json")), manifest);
    for (const QString name : {"a.png", "b.png", ".a.wav.words.json", "notes.txt"})
        EXPECT_TRUE(QFileInfo::exists(path(name))) << name.toStdString();
    // A delete in an unknown project answers 404 without creating that project's folder.
    EXPECT_FALSE(QFileInfo::exists(store.projectDir("Başka"))) << "no folder made for a delete";

    // A field of the wrong type is refused like any malformed call.
    const auto typed = api.post("/api/delete", QJsonObject{{"project", "Tatil"}, {"file", 7}});
    // A number where a file name belongs is refused like the other malformed calls.
    EXPECT_EQ(typed.status, 422);
}

// An unreadable history gives 409, and neither the history nor the picture is touched.
TEST_F(DeleteTest, AHistoryThatCannotBeReadIsLeftAsItIs) {
    const QByteArray broken = "[{\"id\": \"half";
    test::writeAll(path("manifest.json"), broken);
    const auto reply = remove("Tatil", "a.png");
    EXPECT_EQ(reply.status, 409);
    EXPECT_FALSE(reply.detail().isEmpty());
    EXPECT_EQ(test::readAll(path("manifest.json")), broken);
    EXPECT_TRUE(QFileInfo::exists(path("a.png")));
}

TEST_F(DeleteTest, AnEntryWhoseFileIsAlreadyGoneIsStillRemoved) {
    ASSERT_TRUE(QFile::remove(path("b.png")));
    ASSERT_EQ(remove("Tatil", "b.png").status, 200);
    const auto entries = store.readManifest("Tatil");
    ASSERT_EQ(entries.size(), 1);
    EXPECT_EQ(entries[0].file, "a.png");
}
