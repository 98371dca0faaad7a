// The user's cases file: saving the current setup, export and import, and that a file the studio
// cannot read or write is reported and never lost.
#include <gtest/gtest.h>

#include <cmath>

#include "QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "app/home/CustomCaseStore.h"

using namespace kelmora;

namespace {

// A case with fixed model, steps, guidance and template, so the tests below tell cases apart only
// by id and title.
CustomCase sample(const QString& id, const QString& title = QStringLiteral("Sample")) {
    CustomCase c;
    c.id = id;
    c.title = title;
    c.modelCkpt = QStringLiteral("sd_v1.5_f16.ckpt");
    c.steps = 20;
    c.guidance = 6;
    c.templateText = QStringLiteral("a lighthouse");
    return c;
}

// The setup most tests save. Its prompt has leading spaces and a trailing newline, so the tests
// can check that caseFromSetup keeps it untrimmed. Its fast mode "fast" is the value that maps to
// fastTier.
CurrentSetup setup() {
    CurrentSetup s;
    s.modelID = QStringLiteral("juggernaut_xl_ragnarok_q6p_q8p.ckpt");
    s.fastMode = QStringLiteral("fast");
    s.photorealBoost = true;
    s.steps = 8;
    s.guidance = 5;
    s.prompt = QStringLiteral("  a portrait\n");
    s.width = 832;
    s.height = 1216;
    return s;
}

// The ids in list order, so a single comparison checks both which cases are present and their
// order.
QStringList ids(const QList<CustomCase>& cases) {
    QStringList out;
    for (const CustomCase& c : cases) out << c.id;
    return out;
}

// Each test gets a fresh temporary folder. path() is the store's own file there, and other() names
// sibling files used for import, export or blocking. The folder and its contents are removed when
// the test ends.
class CasesFile : public ::testing::Test {
protected:
    QString path() const { return dir.filePath(CustomCaseStore::fileName); }
    QString other(const QString& name) const { return dir.filePath(name); }
    // Writes the bytes in place of any file already there. The assertion fails the test if the
    // file cannot be opened for writing.
    static void write(const QString& file, const QByteArray& bytes) {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A missing or unopenable file reads as an empty array, so byte comparisons treat both the
    // same.
    static QByteArray read(const QString& file) {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Decodes the store's file directly, not through a store, so a test sees what a restart would
    // read.
    QList<CustomCase> onDisk() const { return CaseFile::decode(read(path())); }
    // Plain file names only, sorted by name. Tests count them to show that no files appear beyond
    // the ones they expect.
    QStringList folder() const { return QDir(dir.path()).entryList(QDir::Files, QDir::Name); }

    // Made with the fixture and valid for the whole test.
    QTemporaryDir dir;
};

}  // namespace

TEST(CaseFromSetup, MapsTheCurrentSettings) {
    // The empty name gives the title "My setup". The id is taken as passed, not generated.
    const CustomCase c = CustomCaseStore::caseFromSetup(QString(), setup(), "custom-AAAAAA");
    EXPECT_EQ(c.id, "custom-AAAAAA");
    EXPECT_EQ(c.title, "My setup");
    EXPECT_EQ(c.modelCkpt, "juggernaut_xl_ragnarok_q6p_q8p.ckpt");
    EXPECT_EQ(c.fastTier, "fast");
    EXPECT_TRUE(c.photoreal);
    EXPECT_EQ(c.steps, 8);
    EXPECT_EQ(c.guidance, 5);
    EXPECT_EQ(c.templateText, "  a portrait\n") << "the prompt is kept untrimmed";
    // setup() leaves appMode unset, and the workspace then comes out as photo.
    EXPECT_EQ(c.workspace, "photo");
    EXPECT_EQ(c.width, 832);
    EXPECT_EQ(c.height, 1216);

    // Speed off, no negative prompt, no LoRAs: those keys are left out, the size never is.
    CurrentSetup plain = setup();
    // A fast mode of "off" counts as no speed tier, so fastTier is left out of the written JSON.
    plain.fastMode = "off";
    // Encodes one case and reads its first array element back as raw JSON. This lets the test
    // check whether a key is present, not just the decoded values.
    const QJsonObject written =
        QJsonDocument::fromJson(
            CaseFile::encode({CustomCaseStore::caseFromSetup("  ", plain, "custom-B")}))
            .array()
            .at(0)
            .toObject();
    EXPECT_EQ(written.value("title"), "  ") << "a name of spaces is kept as typed";
    EXPECT_FALSE(written.contains("fastTier"));
    EXPECT_FALSE(written.contains("negative"));
    EXPECT_FALSE(written.contains("loras"));
    EXPECT_EQ(written.value("width"), 832);
    EXPECT_EQ(written.value("height"), 1216);

    CurrentSetup rich = setup();
    rich.negativePrompt = "blurry";
    rich.loras = {{"grain.safetensors", 0.8}};
    const CustomCase r = CustomCaseStore::caseFromSetup("Rich", rich, "custom-C");
    EXPECT_EQ(r.negative, "blurry");
    EXPECT_EQ(r.loras, (QList<LoRARef>{{"grain.safetensors", 0.8}}));

    // video and audio keep their own workspace. The other listed modes, including logo and
    // product, fall back to photo.
    struct ModeCase {
        const char* appMode;
        const char* workspace;
    };
    for (const ModeCase& m :
         {ModeCase{"video", "video"}, ModeCase{"audio", "audio"}, ModeCase{"photo", "photo"},
          ModeCase{"logo", "photo"}, ModeCase{"product", "photo"}}) {
        CurrentSetup s = setup();
        s.appMode = m.appMode;
        EXPECT_EQ(CustomCaseStore::caseFromSetup("x", s, "custom-D").workspace, m.workspace)
            << m.appMode;
    }
}

TEST(CaseFromSetup, NumbersAreSavedAsTheyAreAndReadBack) {
    CurrentSetup s = setup();
    s.steps = 80;
    s.guidance = 25;
    s.width = 4000;
    s.height = 64;
    // A weight of 3.0 is kept as given, while the NaN weight becomes 1.0.
    s.loras = {{"a.safetensors", 3.0}, {"b.safetensors", std::nan("")}};
    const CustomCase c = CustomCaseStore::caseFromSetup("x", s, "custom-E");
    EXPECT_EQ(c.steps, 80);
    EXPECT_EQ(c.guidance, 25);
    EXPECT_EQ(c.width, 4000);
    EXPECT_EQ(c.height, 64);
    EXPECT_EQ(c.loras->at(0).weight, 3.0);
    // JSON holds no NaN: the weight a LoRA starts with.
    EXPECT_EQ(c.loras->at(1).weight, 1.0);
    // Encoding then decoding gives an equal case, so every field that is written is also read
    // back.
    EXPECT_EQ(CaseFile::decode(CaseFile::encode({c})), QList<CustomCase>{c});
}

TEST_F(CasesFile, SavingTheSetupAppendsWritesAndConfirms) {
    // Building the store only loads the file; with no file the list is empty and nothing is
    // created.
    CustomCaseStore store(path());
    EXPECT_TRUE(store.customCases().isEmpty());
    EXPECT_FALSE(QFile::exists(path())) << "loading makes no file";

    // An empty name saves under "My setup", the same default title that caseFromSetup gives.
    EXPECT_EQ(store.saveCurrentAsCase("Night", setup()), "✓ Saved as case: Night");
    EXPECT_EQ(store.saveCurrentAsCase("", setup()), "✓ Saved as case: My setup");
    ASSERT_EQ(store.customCases().size(), 2);
    EXPECT_EQ(onDisk(), store.customCases());
    // The file holds exactly CaseFile::encode of the list, byte for byte.
    EXPECT_EQ(read(path()), CaseFile::encode(store.customCases()));

    // Generated ids are "custom-" followed by six uppercase hexadecimal digits. The two saves must
    // get different ids.
    static const QRegularExpression idForm("^custom-[0-9A-F]{6}$");
    for (const CustomCase& c : store.customCases())
        EXPECT_TRUE(idForm.match(c.id).hasMatch()) << c.id.toStdString();
    EXPECT_NE(store.customCases()[0].id, store.customCases()[1].id);

    // A new store reads the same list.
    EXPECT_EQ(CustomCaseStore(path()).customCases(), store.customCases());
}

TEST_F(CasesFile, ACloudOrEngineModelIdIsSavedAndReadsBack) {
    CustomCaseStore store(path());
    CurrentSetup s = setup();
    // A model id with no file extension is still accepted and read back unchanged.
    s.modelID = "z-image-turbo";
    EXPECT_EQ(store.saveCurrentAsCase("Engine", s), "✓ Saved as case: Engine");
    EXPECT_EQ(CustomCaseStore(path()).customCases().at(0).modelCkpt, "z-image-turbo");
}

TEST_F(CasesFile, ASetupWhoseNamesACaseCannotHoldIsNotSaved) {
    CustomCaseStore store(path());
    CurrentSetup badModel = setup();
    // A model path that climbs out of its folder, or a LoRA name containing a folder, is refused
    // before any write. The list stays empty and no file appears.
    badModel.modelID = "../../escape.ckpt";
    CurrentSetup badLora = setup();
    badLora.loras = {{"folder/grain.safetensors", 1}};
    for (const CurrentSetup& s : {badModel, badLora}) {
        EXPECT_EQ(store.saveCurrentAsCase("Bad", s), CustomCaseStore::saveUnstorableText);
        EXPECT_TRUE(store.customCases().isEmpty());
        EXPECT_FALSE(QFile::exists(path()));
    }
}

TEST_F(CasesFile, AFailedWriteIsReportedAndUndone) {
    // The store's folder cannot be made: a plain file stands where it should be.
    write(other("blocked"), "not a folder");
    CustomCaseStore store(QDir(other("blocked")).filePath(CustomCaseStore::fileName));

    EXPECT_EQ(store.saveCurrentAsCase("Night", setup()), CustomCaseStore::saveFailedText);
    EXPECT_TRUE(store.customCases().isEmpty());

    const QString incoming = other("incoming.json");
    write(incoming, CaseFile::encode({sample("a"), sample("b")}));
    // The import's source reads fine but the write fails, and the imported cases are not kept in
    // memory either.
    EXPECT_EQ(store.importCustomCases(incoming), CustomCaseStore::importWriteFailedText);
    EXPECT_TRUE(store.customCases().isEmpty());

    EXPECT_EQ(store.exportCustomCases(QDir(other("blocked")).filePath("out.json")),
              CustomCaseStore::exportFailedText);
    // The failed export left the blocking file exactly as it was.
    EXPECT_EQ(read(other("blocked")), "not a folder");
}

TEST_F(CasesFile, AnUnreadableFileIsSetAsideUnchangedAndReported) {
    // JSON cut off in the middle of an object, so decoding fails.
    const QByteArray broken = R"([{"id":"custom-1","title":"Half a case")";
    write(path(), broken);
    CustomCaseStore store(path());

    EXPECT_TRUE(store.customCases().isEmpty());
    ASSERT_FALSE(store.setAsidePath().isEmpty());
    const QString asideName = QFileInfo(store.setAsidePath()).fileName();
    // The set-aside name is the base name, ".unreadable-", an eight-digit number, a hyphen, a
    // six-digit number, then ".json". The regex checks only that shape.
    EXPECT_TRUE(QRegularExpression("^custom-cases\\.unreadable-\\d{8}-\\d{6}\\.json$")
                    .match(asideName)
                    .hasMatch())
        << asideName.toStdString();
    EXPECT_EQ(read(store.setAsidePath()), broken);
    // The broken file was moved aside, not copied, so the store's path is free afterwards.
    EXPECT_FALSE(QFile::exists(path()));
    EXPECT_TRUE(store.notice().contains(asideName)) << store.notice().toStdString();

    // New cases go to a fresh file; the old one stays as it was.
    EXPECT_EQ(store.saveCurrentAsCase("Fresh", setup()), "✓ Saved as case: Fresh");
    EXPECT_EQ(onDisk().size(), 1);
    EXPECT_EQ(read(store.setAsidePath()), broken);
    // Two files remain: the set-aside one and the fresh file written by the save.
    EXPECT_EQ(folder().size(), 2);
}

TEST_F(CasesFile, AFileThatBreaksTheRulesIsSetAsideToo) {
    QJsonObject tampered =
        QJsonDocument::fromJson(CaseFile::encode({sample("a")})).array().at(0).toObject();
    // The JSON is valid, but the model path climbs folders. A rule break like this is handled the
    // same way as unreadable bytes.
    tampered.insert("modelCkpt", "../../secret.ckpt");
    const QByteArray bytes = QJsonDocument(QJsonArray{tampered}).toJson();
    write(path(), bytes);
    CustomCaseStore store(path());
    EXPECT_TRUE(store.customCases().isEmpty());
    EXPECT_EQ(read(store.setAsidePath()), bytes);
}

// One case breaks the rules: the file is set aside whole, and the cases that were read, which
// the list shows as saved, are in the fresh file at once, so a restart still lists them.
TEST_F(CasesFile, TheCasesReadBesideARefusedOneStaySavedInTheFreshFile) {
    // Builds a file with a good case "a" followed by a tampered "b". The store keeps only "a",
    // sets the original bytes aside, and writes "a" into a fresh file straight away.
    QJsonObject tampered =
        QJsonDocument::fromJson(CaseFile::encode({sample("b")})).array().at(0).toObject();
    tampered.insert("modelCkpt", "../../secret.ckpt");
    QJsonArray both = QJsonDocument::fromJson(CaseFile::encode({sample("a")})).array();
    both.append(tampered);
    const QByteArray bytes = QJsonDocument(both).toJson();
    write(path(), bytes);

    CustomCaseStore store(path());
    EXPECT_EQ(ids(store.customCases()), QStringList{"a"});
    EXPECT_EQ(read(store.setAsidePath()), bytes);
    EXPECT_EQ(ids(onDisk()), QStringList{"a"});
    EXPECT_EQ(ids(CustomCaseStore(path()).customCases()), QStringList{"a"});
}

// The file is damaged while the studio runs: read again, it is set aside whole, and the cases
// the list still shows as saved go into the fresh file, so a restart lists them too.
TEST_F(CasesFile, ACasesFileDamagedWhileOpenKeepsTheListedCasesInTheFreshFile) {
    write(path(), CaseFile::encode({sample("a"), sample("b")}));
    CustomCaseStore store(path());
    ASSERT_EQ(ids(store.customCases()), (QStringList{"a", "b"}));
    // The damage is written beneath an already open store, which notices it only on reload.
    const QByteArray damaged = R"([{"id":"a","title":"A")";
    write(path(), damaged);

    // reload returns a notice whenever it sets a file aside. The listed a and b survive in memory
    // and are written to the fresh file.
    EXPECT_TRUE(store.reload().has_value());
    EXPECT_EQ(read(store.setAsidePath()), damaged);
    EXPECT_EQ(ids(store.customCases()), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(onDisk()), (QStringList{"a", "b"}));
    EXPECT_EQ(ids(CustomCaseStore(path()).customCases()), (QStringList{"a", "b"}));
}

TEST_F(CasesFile, AFileThatCannotBeMovedAsideIsNeverWrittenOver) {
    // A folder in the file's place can be neither read nor moved.
    ASSERT_TRUE(QDir().mkpath(path()));
    CustomCaseStore store(path());
    EXPECT_TRUE(store.setAsidePath().isEmpty());
    EXPECT_FALSE(store.notice().isEmpty());
    EXPECT_EQ(store.saveCurrentAsCase("Night", setup()), CustomCaseStore::saveFailedText);
    EXPECT_TRUE(QFileInfo(path()).isDir());

    // Once it is gone, saving works again.
    ASSERT_TRUE(QDir(path()).removeRecursively());
    EXPECT_EQ(store.saveCurrentAsCase("Night", setup()), "✓ Saved as case: Night");
    EXPECT_EQ(onDisk().size(), 1);
}

TEST_F(CasesFile, ReloadReplacesTheListOnlyWithAFileThatDecodes) {
    CustomCaseStore store(path());
    store.saveCurrentAsCase("One", setup());
    const QList<CustomCase> saved = store.customCases();

    write(path(), CaseFile::encode({sample("x"), sample("y")}));
    // A file that decodes gives no notice, and the list becomes that file's cases, dropping the
    // case saved earlier.
    EXPECT_EQ(store.reload(), std::nullopt);
    EXPECT_EQ(ids(store.customCases()), (QStringList{"x", "y"}));

    ASSERT_TRUE(QFile::remove(path()));
    // A missing file also gives no notice and leaves the current list in place.
    EXPECT_EQ(store.reload(), std::nullopt);
    EXPECT_EQ(ids(store.customCases()), (QStringList{"x", "y"}))
        << "a missing file changes nothing";

    write(path(), "garbage");
    const std::optional<QString> notice = store.reload();
    ASSERT_TRUE(notice.has_value());
    // The returned notice is the same text the store keeps in notice().
    EXPECT_EQ(*notice, store.notice());
    EXPECT_EQ(ids(store.customCases()), (QStringList{"x", "y"}));
    EXPECT_EQ(read(store.setAsidePath()), "garbage");
}

TEST_F(CasesFile, ExportWritesTheUsersCasesAndImportAddsOnlyNewOnes) {
    CustomCaseStore store(path());
    store.saveCurrentAsCase("One", setup());
    store.saveCurrentAsCase("Two", setup());
    const QString exported = other(CustomCaseStore::exportFileName);
    EXPECT_EQ(store.exportCustomCases(exported), CustomCaseStore::exportedText);
    // The export holds the same bytes the store writes to its own file.
    EXPECT_EQ(read(exported), CaseFile::encode(store.customCases()));

    // The same file again: nothing new.
    const QByteArray before = read(path());
    // When every imported id is already present, nothing is written and the store's file keeps its
    // bytes.
    EXPECT_EQ(store.importCustomCases(exported), CustomCaseStore::importNothingNewText);
    EXPECT_EQ(store.customCases().size(), 2);
    EXPECT_EQ(read(path()), before);

    // Someone else's file: their cases survive the trip whole.
    QTemporaryDir elsewhere;
    // A store in another folder imports both cases equal to the originals, ids included. A new
    // store on that file reads them back the same way.
    CustomCaseStore friendStore(QDir(elsewhere.path()).filePath(CustomCaseStore::fileName));
    EXPECT_EQ(friendStore.importCustomCases(exported), "✓ Imported 2 case(s)");
    EXPECT_EQ(friendStore.customCases(), store.customCases());
    EXPECT_EQ(CustomCaseStore(friendStore.filePath()).customCases(), store.customCases());
}

TEST_F(CasesFile, ImportSkipsPresentIdsAndGivesRepeatsAFreshId) {
    CustomCaseStore store(path());
    const QString first = other("first.json");
    write(first, CaseFile::encode({sample("a", "A")}));
    ASSERT_EQ(store.importCustomCases(first), "✓ Imported 1 case(s)");

    const QString mixed = other("mixed.json");
    // Case "a" is already present and is skipped. "n" is new. The second "n" repeats an id within
    // the same import and is kept under a fresh custom- id. "m" is new. That makes three imported
    // cases, appended in file order after the existing one.
    write(mixed, CaseFile::encode({sample("a", "A again"), sample("n", "New"),
                                   sample("n", "New twin"), sample("m", "Other")}));
    EXPECT_EQ(store.importCustomCases(mixed), "✓ Imported 3 case(s)");

    const QList<CustomCase>& cases = store.customCases();
    ASSERT_EQ(cases.size(), 4);
    EXPECT_EQ(cases[0].title, "A") << "a present case is not updated";
    EXPECT_EQ(cases[1].id, "n");
    EXPECT_EQ(cases[1].title, "New");
    EXPECT_EQ(cases[2].title, "New twin");
    EXPECT_NE(cases[2].id, "n") << "the repeat is kept under a fresh id";
    EXPECT_TRUE(cases[2].id.startsWith("custom-"));
    EXPECT_EQ(cases[3].id, "m");
    EXPECT_EQ(onDisk(), cases);

    // One deletion removes one case.
    EXPECT_TRUE(store.remove("n"));
    // cases refers to the store's live list, so after the removal at(1) is the twin's fresh id.
    EXPECT_EQ(ids(store.customCases()), (QStringList{"a", cases.at(1).id, "m"}));
    EXPECT_EQ(onDisk(), store.customCases());
    EXPECT_FALSE(store.remove("nobody"));
}

TEST_F(CasesFile, ImportRefusesFilesThatAreNotCaseFiles) {
    CustomCaseStore store(path());
    store.saveCurrentAsCase("Mine", setup());
    const QList<CustomCase> before = store.customCases();
    const QByteArray beforeBytes = read(path());

    QByteArray huge = CaseFile::encode({sample("big")});
    // Appending maxFileBytes spaces keeps the JSON valid but pushes the file over the size limit.
    huge.append(QByteArray(CaseRules::maxFileBytes, ' '));
    struct Case {
        const char* name;
        std::optional<QByteArray> bytes;  // none: no such file
    };
    // Every entry must give importInvalidText and leave both the list and the file bytes
    // untouched. "one bad element" appends an object holding only an id to a valid array, and that
    // one bad element refuses the whole file.
    const QList<Case> table = {
        {"missing file", std::nullopt},
        {"not JSON", QByteArray("hello")},
        {"an object", QByteArray(R"({"id":"x"})")},
        {"one bad element", CaseFile::encode({sample("ok")}).replace("]", R"(,{"id":"y"}])")},
        {"over one mebibyte", huge},
    };
    for (const Case& c : table) {
        SCOPED_TRACE(c.name);
        // Spaces in the case name become hyphens in the file name. The missing-file entry writes
        // nothing, so its path does not exist.
        const QString file = other(QStringLiteral("import-%1.json").arg(c.name).replace(' ', '-'));
        if (c.bytes) write(file, *c.bytes);
        EXPECT_EQ(store.importCustomCases(file), CustomCaseStore::importInvalidText);
        EXPECT_EQ(store.customCases(), before);
        EXPECT_EQ(read(path()), beforeBytes);
    }
}
