// The timeline's export and AI clip rules: the sequence description handed to the window, the
// brand colour and brand map, the music copy, the AI clip's size, body and frame counts, the
// frame an AI edit starts from, finding the new clip and placing it.

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "app/timeline/export/TimelineAIClip.h"
#include "app/timeline/export/TimelineBrand.h"
#include "app/timeline/export/TimelineExport.h"
#include "app/timeline/export/TimelineMusic.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

// Checks the pure rules behind timeline export and AI clips, mostly as tables of inputs and exact
// expected outputs. TimelineExport turns clips and titles into JSON and bundles them with the
// other settings into a Sequence. TimelineBrand parses colours and builds the brand map, and
// TimelineBrandSettings keeps those fields in QSettings. TimelineMusic copies a song into the
// project. TimelineAIClip sizes, frames, builds, finds and places an AI clip. compact serializes
// an array as an array and anything else as an object; since Qt writes object keys in sorted
// order, expected JSON compares as exact text.
QByteArray compact(const QJsonValue& v) {
    if (v.isArray()) return QJsonDocument(v.toArray()).toJson(QJsonDocument::Compact);
    return QJsonDocument(v.toObject()).toJson(QJsonDocument::Compact);
}

TEST(TimelineExportRules, ClipsKeepOrderAndTrimsAsStored) {
    const QList<TimelineExport::Clip> clips{{"/p/Genel/a.mp4", 0, 0},
                                            {"/p/Genel/b.mp4", 1.5, 4.25},
                                            {"/p/Genel/c.mp4", 3, 2}};
    // Only each path's file name goes out, in input order. Start and end pass through even when
    // end is 0 or before start, as with c.mp4.
    const QJsonArray list = TimelineExport::clipList(clips);
    EXPECT_EQ(compact(list),
              R"([{"end":0,"file":"a.mp4","start":0},{"end":4.25,"file":"b.mp4","start":1.5},)"
              R"({"end":2,"file":"c.mp4","start":3}])");
}

TEST(TimelineExportRules, TitlesDropBlankTextAndZeroABackwardEnd) {
    struct Case {
        TimelineExport::Title title;
        const char* json;  // nullptr: left out
    };
    // The blank test trims only spaces and tabs, and an end at or before start is written as 0.
    const Case cases[] = {
        {{"Hello", 1, 3, "top"}, R"({"end":3,"position":"top","start":1,"text":"Hello"})"},
        {{" \t ", 0, 2, "center"}, nullptr},
        {{"", 0, 2, "center"}, nullptr},
        // Newlines are not trimmed, and the text goes out untrimmed.
        {{"\n", 0, 2, "bottom"}, R"({"end":2,"position":"bottom","start":0,"text":"\n"})"},
        {{"  Hi ", 0, 2, "bottom"}, R"({"end":2,"position":"bottom","start":0,"text":"  Hi "})"},
        {{"Same", 2, 2, "top"}, R"({"end":0,"position":"top","start":2,"text":"Same"})"},
        {{"Back", 5, 1.5, "top"}, R"({"end":0,"position":"top","start":5,"text":"Back"})"},
    };
    for (const Case& c : cases) {
        const QJsonArray out = TimelineExport::titleList({c.title});
        if (!c.json) {
            EXPECT_TRUE(out.isEmpty()) << c.title.text.toStdString();
            continue;
        }
        ASSERT_EQ(out.size(), 1) << c.title.text.toStdString();
        EXPECT_EQ(compact(out.first()), QByteArray(c.json));
        if (c.title.end <= c.title.start) {
            // A backward end is the whole number 0, not a real.
            EXPECT_EQ(out.first().toObject().value("end").toVariant().typeId(),
                      QMetaType::LongLong);
        }
    }
}

TEST(TimelineExportRules, DescribeCarriesEverySettingUnchanged) {
    // A brand from a colour alone, with corner bl.
    const auto brand = TimelineBrand::brandMap("#112233", "", "bl");
    // describe copies each argument into the Sequence unchanged; the music value has the shape of
    // a name copyIntoProject returns.
    const auto seq = TimelineExport::describe({{"/x/a.mp4", 0, 0}}, {{"T", 0, 1, "top"}}, "4:5",
                                              false, QString("tlmusic_ABC123.mp3"), brand);
    EXPECT_EQ(seq.aspect, "4:5");
    EXPECT_FALSE(seq.crossfade);
    EXPECT_EQ(seq.music, "tlmusic_ABC123.mp3");
    EXPECT_EQ(seq.clips.size(), 1);
    EXPECT_EQ(seq.titles.size(), 1);
    EXPECT_EQ(seq.brand, brand);
    // The four export aspects in menu order, and the text each menu item shows.
    EXPECT_EQ(TimelineExport::aspects(), QStringList({"16:9", "9:16", "1:1", "4:5"}));
    EXPECT_EQ(TimelineExport::menuItemText("9:16"), "Export → 9:16");
}

TEST(TimelineExportRules, BrandMapTable) {
    struct Case {
        QString color, logo, corner;
        const char* json;  // nullptr: no brand
    };
    // The colour is trimmed and the logo is not. With both empty or blank there is no brand; in
    // each other case logo_corner goes along with whatever is set.
    const Case cases[] = {
        {"#845CF6", "", "tr", R"({"color":"#845CF6","logo_corner":"tr"})"},
        {"", "", "tr", nullptr},
        {" \t ", "", "br", nullptr},
        {"  #abc  ", "", "tl", R"({"color":"#abc","logo_corner":"tl"})"},
        {"", "/home/u/logo.png", "bl", R"({"logo":"/home/u/logo.png","logo_corner":"bl"})"},
        {" red ", " /l.png", "br", R"({"color":"red","logo":" /l.png","logo_corner":"br"})"},
    };
    for (const Case& c : cases) {
        const auto brand = TimelineBrand::brandMap(c.color, c.logo, c.corner);
        if (!c.json) {
            EXPECT_FALSE(brand) << c.color.toStdString();
            continue;
        }
        ASSERT_TRUE(brand) << c.color.toStdString();
        EXPECT_EQ(compact(*brand), QByteArray(c.json));
    }
    // The Brand button tests the untrimmed text: spaces alone still count as set.
    EXPECT_TRUE(TimelineBrand::isSet("  ", ""));
    EXPECT_FALSE(TimelineBrand::isSet("", ""));
}

TEST(TimelineExportRules, ColorTable) {
    struct Case {
        const char* text;
        int r, g, b;  // r < 0: no colour
    };
    // Only six hex digits with at most one leading # parse, after trimming spaces and tabs. The
    // three-digit form, a leading newline, inner spaces and non-hex letters give no colour, and
    // every parsed colour has alpha 255.
    const Case cases[] = {
        {"#845CF6", 0x84, 0x5C, 0xF6}, {"845cf6", 0x84, 0x5C, 0xF6}, {" \t#FFFFFF\t ", 255, 255, 255},
        {"#000000", 0, 0, 0},          {"#abc", -1, 0, 0},           {"", -1, 0, 0},
        {"#", -1, 0, 0},               {"##845CF6", -1, 0, 0},       {"#845CF", -1, 0, 0},
        {"#845CF6F", -1, 0, 0},        {"#GG0000", -1, 0, 0},        {"red", -1, 0, 0},
        {"#84 5CF6", -1, 0, 0},        {"\n#845CF6", -1, 0, 0},
    };
    for (const Case& c : cases) {
        const auto color = TimelineBrand::color(QString::fromUtf8(c.text));
        if (c.r < 0) {
            EXPECT_FALSE(color) << c.text;
            continue;
        }
        ASSERT_TRUE(color) << c.text;
        EXPECT_EQ(color->red(), c.r) << c.text;
        EXPECT_EQ(color->green(), c.g) << c.text;
        EXPECT_EQ(color->blue(), c.b) << c.text;
        EXPECT_EQ(color->alpha(), 255) << c.text;
    }
}

TEST(TimelineExportRules, BrandSettingsPersistWithDefaults) {
    QSettings().clear();
    {
        // A fresh settings object reads the defaults: colour #845CF6, no logo, corner tr.
        TimelineBrandSettings brand;
        EXPECT_EQ(brand.color(), "#845CF6");
        EXPECT_EQ(brand.logo(), "");
        EXPECT_EQ(brand.corner(), "tr");
        EXPECT_EQ(compact(*brand.brandMap()), R"({"color":"#845CF6","logo_corner":"tr"})");
        // setColor stores the text as given even when it is no colour; brandMap trims it when
        // building the map.
        brand.setColor("not a colour ");
        brand.setLogo("/tmp/logo.png");
        brand.setCorner("bl");
        // An unknown corner is ignored, so bl stays.
        brand.setCorner("middle");  // not a corner
    }
    // A second instance reads back what the first stored, so the values live in QSettings rather
    // than in the object.
    TimelineBrandSettings again;
    // brand_color holds the raw text, trailing space included.
    EXPECT_EQ(QSettings().value("brand_color").toString(), "not a colour ");
    EXPECT_EQ(again.logo(), "/tmp/logo.png");
    EXPECT_EQ(again.corner(), "bl");
    EXPECT_EQ(compact(*again.brandMap()),
              R"({"color":"not a colour","logo":"/tmp/logo.png","logo_corner":"bl"})");
    QSettings().clear();
}

TEST(TimelineExportRules, MusicIsCopiedIntoTheProjectAndNeverOverwrites) {
    QTemporaryDir dir;
    const QString root = QDir(dir.path()).filePath("projects");
    QSettings().setValue(AppPaths::outputRootKey, root);
    const QString songs = QDir(dir.path()).filePath("songs");
    QDir().mkpath(songs);
    auto write = [&](const QString& name) {
        QFile f(QDir(songs).filePath(name));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("ID3 music");
        return f.fileName();
    };
    const QString song = write("song.wav");
    const QString bare = write("noext");

    // The project folder is made when missing.
    const auto first = TimelineMusic::copyIntoProject(song, "Genel");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->startsWith("tlmusic_"));
    EXPECT_TRUE(first->endsWith(".wav"));
    // Name shape: tlmusic_ plus six characters plus .wav, so 8 + 6 + 4 = 18 characters.
    EXPECT_EQ(first->size(), QString("tlmusic_").size() + 6 + 4);
    // The six characters after the prefix are upper case.
    EXPECT_EQ(first->mid(8, 6), first->mid(8, 6).toUpper());
    EXPECT_TRUE(QFile::exists(QDir(root).filePath("Genel/" + *first)));

    const auto second = TimelineMusic::copyIntoProject(bare, "Genel");
    ASSERT_TRUE(second);
    // A source with no extension is given .mp3.
    EXPECT_TRUE(second->endsWith(".mp3"));
    // A second copy gets a new name and the first stays, so nothing is overwritten.
    EXPECT_NE(*first, *second);
    EXPECT_TRUE(QFile::exists(QDir(root).filePath("Genel/" + *first)));

    // A missing file, or a project name that is no folder name, copies nothing.
    EXPECT_FALSE(TimelineMusic::copyIntoProject(QDir(songs).filePath("gone.mp3"), "Genel"));
    // A project name that reaches outside the output root is refused.
    EXPECT_FALSE(TimelineMusic::copyIntoProject(song, "../elsewhere"));

    // label falls back to the given text when there is no music, and otherwise shows the music
    // name as is.
    EXPECT_EQ(TimelineMusic::label(std::nullopt, "Music"), "Music");
    EXPECT_EQ(TimelineMusic::label(QString("tlmusic_ABCDEF.mp3"), "Music"), "tlmusic_ABCDEF.mp3");
    QSettings().clear();
}

TEST(TimelineAIClipRules, SizeTable) {
    struct Case {
        QString aspect;
        int w, h;
    };
    // Unknown aspects, such as 21:9 or an empty one, get the 16:9 size.
    const Case cases[] = {{"16:9", 832, 480}, {"9:16", 480, 832}, {"1:1", 640, 640},
                          {"4:5", 512, 640},  {"21:9", 832, 480}, {"", 832, 480}};
    for (const Case& c : cases) {
        EXPECT_EQ(TimelineAIClip::outputSize(c.aspect), QSize(c.w, c.h))
            << c.aspect.toStdString();
    }
}

TEST(TimelineAIClipRules, BodyTable) {
    // The prompt has outer spaces, the aspect is 9:16 and there are 48.9 frames; the last field is
    // an empty start frame.
    TimelineAIClip::Request r{"wan_2.1_t2v.ckpt", "Genel", "  a fox, running ", "9:16", 48.9, {}};
    const QJsonObject plain = TimelineAIClip::body(r);
    // frames is truncated to the integer 48 and 9:16 gives 480 wide by 832 high. Guidance 5 and
    // smooth true come with every body here, and the prompt goes out untrimmed.
    EXPECT_EQ(compact(plain),
              R"({"frames":48,"guidance":5,"height":832,"model":"wan_2.1_t2v.ckpt",)"
              R"("project":"Genel","prompt":"  a fox, running ","smooth":true,"width":480})");
    // No steps field is sent.
    EXPECT_FALSE(plain.contains("steps"));
    EXPECT_EQ(plain.value("frames").toVariant().typeId(), QMetaType::LongLong);

    // A start frame adds image_path and image_strength 0.3, and the unknown aspect falls back to
    // 832×480.
    r.startFrame = "/run/user/1000/kelmora/tl_edit_X.png";
    r.aspect = "weird";
    const QJsonObject withStart = TimelineAIClip::body(r);
    EXPECT_EQ(withStart.value("image_path").toString(), "/run/user/1000/kelmora/tl_edit_X.png");
    EXPECT_DOUBLE_EQ(withStart.value("image_strength").toDouble(), 0.3);
    EXPECT_EQ(withStart.value("width").toInt(), 832);
    EXPECT_EQ(withStart.value("height").toInt(), 480);
}

TEST(TimelineAIClipRules, GenerateNeedsAModelAndAPromptBeyondSpacesAndTabs) {
    // Blank means only spaces and tabs, so a newline prompt counts, and a true third argument
    // turns generate off.
    EXPECT_TRUE(TimelineAIClip::canGenerate("m", " x", false));
    EXPECT_FALSE(TimelineAIClip::canGenerate("m", " \t ", false));
    EXPECT_FALSE(TimelineAIClip::canGenerate("", "x", false));
    EXPECT_FALSE(TimelineAIClip::canGenerate("m", "x", true));
    EXPECT_TRUE(TimelineAIClip::canGenerate("m", "\n", false));
}

TEST(TimelineAIClipRules, FrameCountTable) {
    // The rows agree with length × 16 rounded to the nearest multiple of 8, halves up, then held
    // within 25..81. For example, 2.2 s → 35.2 → 32, 2.25 s → 36 → 40, 5.25 s → 84 → 88 → 81, and
    // 1.5 s → 24 → 25.
    const std::pair<double, int> cases[] = {{0.1, 25},  {1.5, 25}, {2.2, 32}, {2.25, 40},
                                            {3.0, 48},  {5.0, 80}, {5.2, 80}, {5.25, 81},
                                            {30.0, 81}, {1.75, 32}, {2.0, 32}};
    for (const auto& [length, frames] : cases)
        EXPECT_EQ(TimelineAIClip::frameCount(length), frames) << length;
}

TEST(TimelineAIClipRules, FrameTimeStaysOnTheClip) {
    // Clip of 4 s starting at 10 s on the timeline.
    EXPECT_DOUBLE_EQ(TimelineAIClip::frameTimeInClip(12.5, 10, 4), 2.5);
    EXPECT_DOUBLE_EQ(TimelineAIClip::frameTimeInClip(3, 10, 4), 0);       // before the clip
    EXPECT_DOUBLE_EQ(TimelineAIClip::frameTimeInClip(20, 10, 4), 3.99);   // past its end
    EXPECT_DOUBLE_EQ(TimelineAIClip::frameTimeInClip(0, 0, 0.005), 0);    // tiny clip
}

TEST(TimelineAIClipRules, PlacementTable) {
    using K = TimelineAIClip::Placement::Kind;
    // No edit index, or one outside 0..count-1, appends with index -1; an index inside the list
    // replaces that clip.
    EXPECT_EQ(TimelineAIClip::placement(std::nullopt, 3), (TimelineAIClip::Placement{K::append, -1}));
    EXPECT_EQ(TimelineAIClip::placement(1, 3), (TimelineAIClip::Placement{K::replace, 1}));
    EXPECT_EQ(TimelineAIClip::placement(3, 3), (TimelineAIClip::Placement{K::append, -1}));
    EXPECT_EQ(TimelineAIClip::placement(-1, 3), (TimelineAIClip::Placement{K::append, -1}));

    // A local item type; place tracks the selection by id.
    struct Clip {
        QUuid id;
        QString name;
    };
    const Clip a{QUuid::createUuid(), "a"}, b{QUuid::createUuid(), "b"};
    const Clip made{QUuid::createUuid(), "new"};
    auto names = [](const QList<Clip>& items) {
        QStringList out;
        for (const Clip& c : items) out << c.name;
        return out.join(',');
    };
    {  // Replacing the selected clip selects the new one.
        QList<Clip> items{a, b};
        std::optional<QUuid> selected = b.id;
        TimelineAIClip::place(items, selected, TimelineAIClip::placement(1, 2), made);
        EXPECT_EQ(names(items), "a,new");
        EXPECT_EQ(selected, made.id);
    }
    {  // Replacing another clip leaves the selection alone.
        QList<Clip> items{a, b};
        std::optional<QUuid> selected = b.id;
        TimelineAIClip::place(items, selected, TimelineAIClip::placement(0, 2), made);
        EXPECT_EQ(names(items), "new,b");
        EXPECT_EQ(selected, b.id);
    }
    {  // The edited clip was deleted meanwhile: the new clip goes to the end.
        QList<Clip> items{a};
        std::optional<QUuid> selected;
        // placement(1, 1) appends because index 1 is past a one-clip list, and the empty selection
        // stays empty.
        TimelineAIClip::place(items, selected, TimelineAIClip::placement(1, 1), made);
        EXPECT_EQ(names(items), "a,new");
        EXPECT_FALSE(selected);
    }
}

// Writes files with a chosen modification time in a temporary folder.
class NewClipTest : public ::testing::Test {
protected:
    // secondsAgo sets the file's modification time that far in the past, so each test controls
    // which file is newest.
    QString write(const QString& name, int secondsAgo) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.flush();  // the write must not move the date set below
        f.setFileTime(QDateTime::currentDateTime().addSecs(-secondsAgo),
                      QFileDevice::FileModificationTime);
        return path;
    }
    QTemporaryDir dir;
};

TEST_F(NewClipTest, NamedFileWinsAndTheNewestNewMp4OnlyWithoutOne) {
    write("old.mp4", 500);
    // snapshot lists the folder's names now, and newClip treats any name outside that set as new.
    const QSet<QString> before = TimelineAIClip::snapshot(dir.path());
    EXPECT_EQ(before, QSet<QString>({"old.mp4"}));
    const QString named = write("named.mp4", 100);
    // The upper-case .MP4 extension still counts as a clip.
    const QString newest = write("newest.MP4", 10);
    // Newest of all, but not an .mp4, so it is never chosen.
    write("note.txt", 1);

    EXPECT_EQ(TimelineAIClip::newClip(dir.path(), before, QString("named.mp4")), named);
    // With no name, the newest new .mp4 wins. newest.MP4 at 10 s ago beats named.mp4 at 100 s ago;
    // old.mp4 is in the snapshot and note.txt is not a clip.
    EXPECT_EQ(TimelineAIClip::newClip(dir.path(), before, std::nullopt), newest);
    // A named file that is not there, not a clip or not a bare name finds nothing.
    EXPECT_FALSE(TimelineAIClip::newClip(dir.path(), before, QString("gone.mp4")));
    EXPECT_FALSE(TimelineAIClip::newClip(dir.path(), before, QString("note.txt")));
    EXPECT_FALSE(TimelineAIClip::newClip(dir.path(), before, QString("../old.mp4")));
    // Nothing new: no candidate.
    EXPECT_FALSE(TimelineAIClip::newClip(dir.path(), TimelineAIClip::snapshot(dir.path()),
                                         std::nullopt));
    // A folder that could not be listed before makes every clip a candidate.
    EXPECT_EQ(TimelineAIClip::newClip(dir.path(), {}, std::nullopt), newest);
}

TEST_F(NewClipTest, UnreadableDatesCountAsTheDistantPast) {
    // mod gives a time before the Unix epoch for a file it cannot read, so such a file loses any
    // newest-file comparison.
    EXPECT_LT(TimelineAIClip::mod(QDir(dir.path()).filePath("missing.mp4")),
              QDateTime::fromSecsSinceEpoch(0));
    const QString dated = write("dated.mp4", 5);
    EXPECT_GT(TimelineAIClip::mod(dated), QDateTime::currentDateTime().addSecs(-60));
    // A folder that does not exist snapshots as empty, the same set that above made every clip a
    // candidate.
    EXPECT_TRUE(TimelineAIClip::snapshot(QDir(dir.path()).filePath("missing")).isEmpty());
}

}  // namespace
}  // namespace kelmora
