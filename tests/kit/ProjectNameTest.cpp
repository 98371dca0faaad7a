/*
 * Tests how a typed project name is cleaned into a folder name, how the plan for a new project
 * reports a renamed folder or a name too long to hold, and how a cleaned name is matched against
 * folders that already exist. It also checks how FileNaming builds dated picture names and judges
 * bare and output names. Each table is run row by row, with the input attached to any failure, so
 * one wrong row does not hide the others.
 */
#include <gtest/gtest.h>

#include <QTimeZone>

#include "kit/FileNaming.h"
#include "kit/ProjectName.h"

using namespace kelmora;

TEST(ProjectName, SanitizeTable) {
    // Outer blanks are trimmed and inner ones kept, separators become "-", dots and symbols are
    // dropped, and an empty result becomes "Genel". For example, "../etc" turns its "/" into "-"
    // and loses both dots, giving "-etc". "release 1.2" keeps its space and loses the dot, giving
    // "release 12". In the emoji row the removed emoji leaves two spaces behind.
    const std::vector<std::pair<std::optional<QString>, QString>> rows = {
        {std::nullopt, "Genel"},
        {"", "Genel"},
        {"   ", "Genel"},
        {"  My/Project  ", "My-Project"},
        {"foo\\bar", "foo-bar"},
        {"a..b", "ab"},
        {"release 1.2", "release 12"},
        {"../etc", "-etc"},
        {"a/../b", "a--b"},
        {"...", "Genel"},
        {"rock&roll", "rockroll"},
        {"tab\tname", "tabname"},
        {QString::fromUtf8("Ünİ 2024!"), QString::fromUtf8("Ünİ 2024")},
        {QString::fromUtf8("Çalışma  Alanı"), QString::fromUtf8("Çalışma  Alanı")},
        {" - ", "-"},
        {"Genel", "Genel"},
        {QString::fromUtf8("emoji 😀 x"), "emoji  x"},
        {QString::fromUtf8("日本語"), QString::fromUtf8("日本語")},
    };
    for (const auto& [in, out] : rows) {
        const QString got = ProjectName::sanitize(in);
        // value_or only labels the absent row in the failure message.
        EXPECT_EQ(got, out) << in.value_or("<absent>").toStdString();
        // Cleaning an already cleaned name must give it back unchanged, so a folder name fed back
        // in names the same folder.
        EXPECT_EQ(ProjectName::sanitize(got), got) << "idempotent";
    }
}

TEST(FileNaming, MakesDatedNames) {
    const QDateTime date(QDate(2025, 1, 31), QTime(14, 5, 9), QTimeZone::utc());
    // The stamp is the date and time as yyyyMMdd-HHmmss. The "/" in the model becomes "-", the
    // seed follows "seed", and only the first six characters of the id are kept: "3F2A9C11-2222"
    // gives "3F2A9C".
    EXPECT_EQ(FileNaming::make("vendor/model-x", 42, date, "3F2A9C11-2222"),
              "20250131-140509_vendor-model-x_seed42_3F2A9C.png");
    // A negative seed keeps its sign, and an id shorter than six characters is kept whole.
    EXPECT_EQ(FileNaming::make("m", -1, date, "AB"), "20250131-140509_m_seed-1_AB.png");
    const QDateTime istanbul(QDate(2025, 2, 1), QTime(0, 30), QTimeZone(3 * 3600));
    // 00:30 on 1 February at +3 hours is 21:30 on 31 January in UTC, so the stamp is taken in UTC
    // whatever zone the date carries.
    EXPECT_TRUE(FileNaming::make("m", 1, istanbul, "ABCDEF").startsWith("20250131-213000"));
}

TEST(FileNaming, BareNames) {
    for (const char* good : {"a.png", "20250131_x_seed1_AB.png", ".hidden"})
        EXPECT_TRUE(FileNaming::isBareName(good)) << good;
    // Refused: empty names, "." and "..", either kind of slash, and any ".." inside the name, as
    // in "x..png". A single leading dot is allowed.
    for (const char* bad : {"", ".", "..", "../x.png", "a/b.png", "a\\b.png", "x..png"})
        EXPECT_FALSE(FileNaming::isBareName(bad)) << bad;
}

TEST(FileNaming, OutputNamesAreBareVisibleAndNotTheManifest) {
    for (const char* good : {"a.png", "speech_01.wav", "manifest.json.png", "my manifest.json"})
        EXPECT_TRUE(FileNaming::isOutputName(good)) << good;
    for (const char* bad :
         {"manifest.json", ".clip.words.json", ".hidden", ".", "..", "", "../a.png", "sub/a.png"})
        EXPECT_FALSE(FileNaming::isOutputName(bad)) << bad;
}

// What the screens that make projects show before Add: the folder a typed name becomes when it
// is not the name as typed, and a refusal when the file system cannot hold it (255 bytes of
// the encoded folder name).
TEST(ProjectName, PlanShowsTheFolderAndRefusesWhatTheFileSystemCannotHold) {
    const QString renamed =
        QStringLiteral("Saved as “%1” (a folder name keeps letters, digits, spaces, “-” and “_”).");
    struct Case {
        QString typed;
        QString folder;
        std::optional<QString> note;
        std::optional<QString> refusal;
    };
    // "  Trip  " only loses its outer blanks, so it gets no note. "../x" becomes "-x" and does get
    // one.
    const QList<Case> cases{
        {"  Trip  ", "Trip", std::nullopt, std::nullopt},
        {"../x", "-x", renamed.arg("-x"), std::nullopt},
        {QString::fromUtf8("Ünïcödé 🎨"), QString::fromUtf8("Ünïcödé"),
         renamed.arg(QString::fromUtf8("Ünïcödé")), std::nullopt},
        {QString(255, u'a'), QString(255, u'a'), std::nullopt, std::nullopt},
        {QString(300, u'a'), QString(300, u'a'), std::nullopt,
         "That name is too long for a folder: 300 bytes, at most 255."},
        // Two bytes each in UTF-8: 127 fit, 128 do not.
        {QString(127, QChar(0xFC)), QString(127, QChar(0xFC)), std::nullopt, std::nullopt},
        {QString(128, QChar(0xFC)), QString(128, QChar(0xFC)), std::nullopt,
         "That name is too long for a folder: 256 bytes, at most 255."},
    };
    for (const Case& c : cases) {
        // left(20) keeps the trace short for the rows with hundreds of letters.
        SCOPED_TRACE(c.typed.left(20).toStdString());
        const auto plan = ProjectName::plan(c.typed);
        // Every name that is not blank gets a plan, even one that is refused.
        ASSERT_TRUE(plan.has_value());
        EXPECT_EQ(plan->folder, c.folder);
        EXPECT_EQ(plan->note, c.note);
        EXPECT_EQ(plan->refusal, c.refusal);
    }
    // Only a name that is blank after trimming yields no plan at all.
    for (const char* blank : {"", "   ", "\t\n"}) EXPECT_FALSE(ProjectName::plan(blank));
}

// A new project's cleaned name against the folders already there: an accented letter typed as
// a letter and a combining mark names the project spelled with the accented letter, and the
// other way round; an exact match wins, and other names stay as they are.
TEST(ProjectName, ExistingFolderMatchesOtherSpellingsOfTheSameText) {
    const QString composed = QString::fromUtf8("İş Ağı");
    const QString decomposed = composed.normalized(QString::NormalizationForm_D);
    // This guards that the sample really decomposes; if it did not, the cases below would compare
    // a text with itself.
    ASSERT_NE(composed, decomposed);
    struct Case {
        const char* name;
        QString folder;
        QStringList existing;
        QString expected;
    };
    // A folder that is the same text in another normalization form is returned in place of the
    // typed spelling, and an exact match is preferred. A name with no such match comes back as
    // typed, and case is not folded.
    const QList<Case> cases{
        {"decomposed typed, composed there", decomposed, {"Genel", composed}, composed},
        {"composed typed, decomposed there", composed, {decomposed}, decomposed},
        {"both there: the exact one", decomposed, {composed, decomposed}, decomposed},
        {"nothing like it", composed, {"Genel", "Is Agi"}, composed},
        {"case still counts", "trip", {"Trip"}, "trip"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ProjectName::existingFolder(c.folder, c.existing), c.expected);
    }
}
