// The personas file: what loading makes of each kind of file, what is written back, and that a
// file the studio cannot read is never lost.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "app/character/PersonaStore.h"
#include "kit/Json.h"

using namespace kelmora;

namespace {

// Builds a user persona with a fresh random UUID, so two calls with the same name never compare
// equal. The builtin flag is left at its default, which the encoded JSON shows as false. Seed and
// reference stay absent unless given, which lets later tests check that absent optionals are left
// out of the written file.
Persona user(const char* name, std::optional<qint64> seed = std::nullopt,
             std::optional<QString> reference = std::nullopt) {
    Persona p;
    p.id = QUuid::createUuid();
    p.name = QString::fromUtf8(name);
    p.emoji = QStringLiteral("🙂");
    p.facePrompt = QStringLiteral("a woman with red hair");
    p.negativePrompt = Persona::defaultNegative;
    p.modelCkpt = QStringLiteral("model.ckpt");
    p.loraFile = QStringLiteral("face.safetensors");
    p.loraWeight = 0.7;
    p.lockedSeed = seed;
    p.referenceImagePath = reference;
    return p;
}

// Puts the built-ins after the user personas, the order the store gives a file that holds only
// user personas.
QList<Persona> withBuiltins(QList<Persona> list) {
    list += Persona::builtins();
    return list;
}

// Each test gets its own temporary folder, so stores never see one another's files.
class PersonaFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(PersonaStore::fileName); }
    void write(const QByteArray& bytes) const {
        QFile f(path());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    QByteArray read() const { return read(path()); }
    QList<Persona> onDisk() const { return json::decode<QList<Persona>>(read()); }
    // Lists only plain files, sorted by name. The counts in the set-aside tests therefore mean the
    // personas file plus any kept copies, and a directory in the folder is not counted.
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir dir;
};

}  // namespace

TEST_F(PersonaFile, MissingFileStartsWithTheBuiltinsAndCreatesTheFile) {
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), Persona::builtins());
    EXPECT_EQ(onDisk(), Persona::builtins());
    EXPECT_TRUE(store.notice().isEmpty());
}

TEST_F(PersonaFile, EmptyArrayIsReplacedByTheBuiltins) {
    write("[]");
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), Persona::builtins());
    EXPECT_EQ(onDisk(), Persona::builtins());
}

TEST_F(PersonaFile, UserPersonasOnlyGetTheBuiltinsAppendedAndWritten) {
    const QList<Persona> mine = {user("Mira"), user("Kai")};
    write(json::compactBytes(json::encode(mine)));
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), withBuiltins(mine));
    EXPECT_EQ(onDisk(), withBuiltins(mine));
}

// All three built-ins are present, one of them edited, so nothing needs adding. The byte-for-byte
// check shows the file is not even reformatted at load.
TEST_F(PersonaFile, EveryBuiltinPresentKeepsFileOrderAndLeavesTheFileAlone) {
    QList<Persona> builtins = Persona::builtins();
    builtins[1].name = QStringLiteral("Elena (edited)");
    const QList<Persona> stored = {builtins[2], user("Mira"), builtins[0], builtins[1]};
    const QByteArray compact = json::compactBytes(json::encode(stored));
    write(compact);
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), stored);
    EXPECT_EQ(read(), compact);  // not rewritten at load
}

// Only b[1] is stored, so b[0] and b[2] come back after the file's own entries, in built-in order,
// and the result is written.
TEST_F(PersonaFile, SomeBuiltinsMissingBringsOnlyThoseBackAtTheEnd) {
    const QList<Persona> b = Persona::builtins();
    const Persona mira = user("Mira");
    write(json::compactBytes(json::encode(QList<Persona>{b[1], mira})));
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), (QList<Persona>{b[1], mira, b[0], b[2]}));
    EXPECT_EQ(onDisk(), store.personas());
}

// Any file that cannot be decoded is kept aside byte for byte; the built-ins are written in its
// place and the user is told where the old file went.
TEST_F(PersonaFile, UndecodableFileIsKeptAsideUntouched) {
    // Each variant starts from a valid encoding and breaks one thing: the builtin key removed, the
    // seed turned into a string, or an "x" put in front of the id so it is no longer a UUID.
    const QByteArray good = json::compactBytes(json::encode(QList<Persona>{user("Mira")}));
    QByteArray noBuiltinKey = good;
    noBuiltinKey.replace("\"builtin\":false,", "");
    QByteArray seedAsText = json::compactBytes(json::encode(QList<Persona>{user("Mira", 42)}));
    seedAsText.replace("\"lockedSeed\":42", "\"lockedSeed\":\"42\"");
    QByteArray badId = good;
    badId.replace(QByteArray("\"id\":\""), QByteArray("\"id\":\"x"));
    const QList<std::pair<const char*, QByteArray>> cases = {
        {"missing builtin key", noBuiltinKey},
        {"seed given as text", seedAsText},
        {"id that is not a UUID", badId},
        {"seed beyond 64 bits",
         R"([{"builtin":false,"emoji":"x","facePrompt":"","id":"AAAAAAAA-AAAA-AAAA-AAAA-AAAAAAAAAAAA","lockedSeed":9223372036854775808,"loraFile":"","loraWeight":1,"modelCkpt":"","name":"n","negativePrompt":""}])"},
        {"an object, not an array", R"({"personas":[]})"},
        {"not JSON", "personas: Mira, Kai"},
        {"empty file", ""},
    };
    // These guards make sure the replacements really matched. Otherwise a case would quietly test
    // a valid file.
    ASSERT_NE(noBuiltinKey, good);
    ASSERT_NE(badId, good);
    for (const auto& [name, bytes] : cases) {
        SCOPED_TRACE(name);
        // The folder is emptied between cases, so a count of 2 at the end means exactly the new
        // personas file and one set-aside copy.
        QDir(dir.path()).removeRecursively();
        QDir().mkpath(dir.path());
        write(bytes);

        PersonaStore store(path());
        EXPECT_EQ(store.personas(), Persona::builtins());
        ASSERT_FALSE(store.setAsidePath().isEmpty());
        EXPECT_EQ(read(store.setAsidePath()), bytes);
        // The notice names the kept file, so the user can find the old data.
        EXPECT_TRUE(store.notice().contains(QFileInfo(store.setAsidePath()).fileName()));
        EXPECT_EQ(onDisk(), Persona::builtins());
        EXPECT_EQ(folder().size(), 2);

        // Later changes go to the new file; the kept file stays as it was.
        store.add(user("New"));
        EXPECT_EQ(read(store.setAsidePath()), bytes);
        // Four entries means the three built-ins plus "New". The add went to the fresh file and
        // did not touch the kept copy.
        EXPECT_EQ(onDisk().size(), 4);
    }
}

// The second broken file must not overwrite the first kept copy, so each set-aside needs a name
// not already taken in the folder.
TEST_F(PersonaFile, TwoUnreadableFilesInARowAreBothKept) {
    write("broken one");
    { PersonaStore first(path()); }
    write("broken two");
    PersonaStore second(path());
    QStringList kept;
    for (const QString& name : folder())
        if (name != PersonaStore::fileName) kept << QString::fromUtf8(read(dir.filePath(name)));
    kept.sort();
    EXPECT_EQ(kept, (QStringList{"broken one", "broken two"}));
}

// (1 << 53) + 1 = 9007199254740993 has no exact double. Finding that digit string in the file
// shows seeds are written as exact integers, not through a double. The qint64 limits check both
// ends of the range.
TEST_F(PersonaFile, SixtyFourBitSeedsSurviveARoundTrip) {
    const QList<Persona> mine = {user("Max", std::numeric_limits<qint64>::max()),
                                 user("Min", std::numeric_limits<qint64>::min()),
                                 user("Odd", (qint64(1) << 53) + 1), user("Unlocked")};
    {
        PersonaStore store(path());
        for (const Persona& p : mine) store.add(p);
    }
    EXPECT_TRUE(read().contains("9223372036854775807"));
    EXPECT_TRUE(read().contains("9007199254740993"));
    PersonaStore again(path());
    EXPECT_EQ(again.personas(), Persona::builtins() + mine);
}

// The first added user sits at index 3, after the three built-ins. Its keys come back sorted, and
// reference paths are written with "/" escaped as "\/".
TEST_F(PersonaFile, WrittenFormSortsKeysEscapesSlashesAndLeavesOutAbsentOptionals) {
    const Persona withPath = user("Mira", 7, QStringLiteral("/Users/a/face.png"));
    const Persona bare = user("Kai");
    PersonaStore store(path());
    store.add(withPath);
    store.add(bare);

    const QByteArray bytes = read();
    EXPECT_TRUE(bytes.contains(R"("referenceImagePath": "\/Users\/a\/face.png")"))
        << bytes.constData();
    // No unescaped slash before "Users" may appear anywhere in the text.
    EXPECT_FALSE(bytes.contains("\"/Users"));
    const QJsonArray array = json::parse(bytes).toArray();
    const QJsonObject first = array.at(3).toObject();
    EXPECT_EQ(first.keys(), (QStringList{"builtin", "emoji", "facePrompt", "id", "lockedSeed",
                                         "loraFile", "loraWeight", "modelCkpt", "name",
                                         "negativePrompt", "referenceImagePath"}));
    const QJsonObject second = array.at(4).toObject();
    EXPECT_FALSE(second.contains("lockedSeed"));
    EXPECT_FALSE(second.contains("referenceImagePath"));
    // Keys appear in sorted order in the text itself, and the id is upper case.
    EXPECT_LT(bytes.indexOf("\"builtin\""), bytes.indexOf("\"emoji\""));
    // The id is written upper case and without braces, so the test looks for that exact form.
    EXPECT_TRUE(bytes.contains(withPath.id.toString(QUuid::WithoutBraces).toUpper().toUtf8()));

    PersonaStore again(path());
    EXPECT_EQ(again.persona(withPath.id)->referenceImagePath, QStringLiteral("/Users/a/face.png"));
    EXPECT_EQ(again.persona(bare.id), bare);
}

// A lower-case id, an unescaped slash and an unknown "mood" key are all accepted. The file is
// rewritten only because the built-ins were missing, and the unknown key is dropped then.
TEST_F(PersonaFile, UnescapedSlashesAndUnknownKeysAreRead) {
    write(
        R"([{"builtin":false,"emoji":"x","facePrompt":"f","id":"aaaaaaaa-aaaa-aaaa-aaaa-aaaaaaaaaaaa","loraFile":"","loraWeight":1.25,"modelCkpt":"","name":"n","negativePrompt":"","referenceImagePath":"/tmp/a.png","mood":"sunny"}])");
    PersonaStore store(path());
    ASSERT_EQ(store.personas().size(), 4);
    EXPECT_EQ(store.personas()[0].referenceImagePath, QStringLiteral("/tmp/a.png"));
    EXPECT_EQ(store.personas()[0].loraWeight, 1.25);
    EXPECT_FALSE(read().contains("mood"));  // rewritten (built-ins were added) without it
}

// Counts personasChanged emissions; one add gives exactly one signal.
TEST_F(PersonaFile, AddUpdateDuplicateAndRemove) {
    PersonaStore store(path());
    int changed = 0;
    QObject::connect(&store, &PersonaStore::personasChanged, [&] { ++changed; });
    const Persona mira = user("Mira", 99);
    store.add(mira);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(onDisk().last(), mira);

    Persona edited = mira;
    edited.name = QStringLiteral("Mira Two");
    edited.lockedSeed.reset();
    store.update(edited);
    // An update keeps the persona in place at index 3 and writes it, with the cleared seed now
    // absent.
    EXPECT_EQ(store.personas().indexOf(edited), 3);
    EXPECT_EQ(onDisk()[3], edited);

    // Duplicating the same persona twice gives the same " copy" name with no numbering. Each copy
    // gets its own id and is not a built-in, and both are appended at the end.
    const Persona copyA = store.duplicate(Persona::builtins()[0]);
    const Persona copyB = store.duplicate(Persona::builtins()[0]);
    EXPECT_EQ(copyA.name, Persona::builtins()[0].name + " copy");
    EXPECT_EQ(copyA.name, copyB.name);
    EXPECT_NE(copyA.id, copyB.id);
    EXPECT_FALSE(copyA.builtin);
    EXPECT_EQ(copyA.facePrompt, Persona::builtins()[0].facePrompt);
    EXPECT_EQ(store.personas().mid(4), (QList<Persona>{copyA, copyB}));
    EXPECT_EQ(onDisk(), store.personas());

    // After a remove the lookup fails and the file matches memory again.
    store.remove(copyA.id);
    EXPECT_FALSE(store.persona(copyA.id));
    EXPECT_EQ(onDisk(), store.personas());

    // A duplicate keeps every other field, the locked seed and reference image included.
    const Persona withAll = user("Ref", 5, QStringLiteral("/a/b.png"));
    // The source persona was never added to the store, yet the copy still carries its seed and
    // reference path.
    const Persona copy = store.duplicate(withAll);
    EXPECT_EQ(copy.lockedSeed, 5);
    EXPECT_EQ(copy.referenceImagePath, QStringLiteral("/a/b.png"));
}

// After "marker" is written by hand, any write by the store would replace it. The unchanged marker
// proves that an unknown update, an unknown remove and a built-in remove all write nothing.
TEST_F(PersonaFile, UnknownIdsAndBuiltinsAreNeitherChangedNorWritten) {
    PersonaStore store(path());
    store.add(user("Mira"));
    const QList<Persona> before = store.personas();
    // A marker on disk shows whether anything was written.
    write("marker");
    store.update(user("Stranger"));
    store.remove(QUuid::createUuid());
    store.remove(Persona::builtins()[2].id);
    EXPECT_EQ(store.personas(), before);
    EXPECT_EQ(read(), "marker");
}

// The edited built-in stays at index 2, and the remove is ignored. The edit survives a reload from
// the file.
TEST_F(PersonaFile, EditedBuiltinKeepsItsPlaceAndCannotBeDeleted) {
    PersonaStore store(path());
    Persona saga = Persona::builtins()[2];
    saga.facePrompt = QStringLiteral("edited face");
    store.update(saga);
    store.remove(saga.id);
    EXPECT_EQ(store.personas()[2], saga);
    PersonaStore again(path());
    EXPECT_EQ(again.personas()[2].facePrompt, "edited face");
}

// The parent path is a plain file, so the folder can't be created and every save fails. The add
// still shows up in memory.
TEST_F(PersonaFile, AFailedWriteKeepsTheChangeInMemory) {
    // The folder's place is taken by a plain file, so no write can succeed.
    QFile plain(dir.filePath("plain"));
    ASSERT_TRUE(plain.open(QIODevice::WriteOnly));
    plain.close();
    const QString blocked = dir.filePath("plain/personas.json");
    // Loading from the blocked path falls back to the built-ins.
    PersonaStore store(blocked);
    EXPECT_EQ(store.personas(), Persona::builtins());
    const Persona mira = user("Mira");
    store.add(mira);
    EXPECT_EQ(store.personas().last(), mira);
    EXPECT_FALSE(QFileInfo::exists(blocked));
}

// A directory named like the personas file is neither set aside nor replaced. The store still
// warns through its notice, and the folder stays without any plain file even after an add.
TEST_F(PersonaFile, SomethingThatIsNotAFileIsLeftAloneAndNeverWrittenOver) {
    ASSERT_TRUE(QDir(dir.path()).mkdir(PersonaStore::fileName));
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), Persona::builtins());
    EXPECT_TRUE(store.setAsidePath().isEmpty());
    EXPECT_FALSE(store.notice().isEmpty());
    store.add(user("Mira"));
    EXPECT_TRUE(QFileInfo(path()).isDir());
    EXPECT_EQ(folder(), QStringList());
}

// Editors that save UTF-8 with a byte order mark: the file is read as it is and not set aside.
TEST_F(PersonaFile, AByteOrderMarkAtTheStartIsReadPast) {
    // Encoding with PersonaStore::encode gives the store's own written form. Since every built-in
    // is present, the file is read, not rewritten, and keeps its byte order mark.
    const QList<Persona> list = withBuiltins({user("Mira", 7, QStringLiteral("/a/b.png"))});
    const QByteArray bytes = "\xEF\xBB\xBF" + PersonaStore::encode(list);
    write(bytes);
    PersonaStore store(path());
    EXPECT_EQ(store.personas(), list);
    EXPECT_TRUE(store.notice().isEmpty());
    EXPECT_TRUE(store.setAsidePath().isEmpty());
    EXPECT_EQ(folder(), QStringList{PersonaStore::fileName});
    EXPECT_EQ(read(), bytes);
}

// Two stores on one file (two windows): a change through one never drops what the other wrote,
// and an attached LoRA lands on the persona as the file holds it now.
TEST_F(PersonaFile, AChangeKeepsWhatAnotherStoreWroteMeanwhile) {
    // Both stores start on the same file. Each change merges with what the file holds at that
    // moment, so the second store's add also brings in Mira from the first.
    PersonaStore first(path());
    PersonaStore second(path());
    const Persona mira = user("Mira");
    first.add(mira);
    const Persona kai = user("Kai");
    second.add(kai);
    EXPECT_TRUE(second.persona(mira.id));
    // Taken from the first store's memory, which has no Kai yet; the update must still keep Kai on
    // disk.
    Persona renamed = *first.persona(mira.id);
    renamed.name = "Mira R.";
    first.update(renamed);
    EXPECT_EQ(first.personas(), onDisk());
    EXPECT_TRUE(first.persona(kai.id));

    QList<QUuid> attached;
    QObject::connect(&second, &PersonaStore::loraAttached,
                     [&](const QUuid& id) { attached.append(id); });
    // The LoRA file and weight land on Mira as the file holds her now, keeping the first store's
    // rename. The call returns true and emits loraAttached with her id.
    EXPECT_TRUE(second.attachLora(mira.id, "persona_mira.safetensors", 0.85));
    EXPECT_EQ(attached, QList<QUuid>{mira.id});
    const Persona stored = *second.persona(mira.id);
    EXPECT_EQ(stored.name, "Mira R.");
    EXPECT_EQ(stored.loraFile, "persona_mira.safetensors");
    EXPECT_DOUBLE_EQ(stored.loraWeight, 0.85);
    // The seed lock switched in the first store keeps the LoRA.
    Persona locked = *first.persona(kai.id);
    locked.lockedSeed = 5;
    first.update(locked);
    EXPECT_EQ(PersonaStore(path()).persona(mira.id)->loraFile, "persona_mira.safetensors");
    // An unknown id makes attachLora return false and emit nothing, so the list still holds one
    // id.
    EXPECT_FALSE(second.attachLora(QUuid::createUuid(), "x.safetensors", 0.85));
    EXPECT_EQ(attached.size(), 1);
}
