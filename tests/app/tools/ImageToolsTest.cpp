// The window's on-device tools without the window: the files they write beside their source,
// what they hand back to record and to say, and names that never replace an earlier file.
#include <gtest/gtest.h>

#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>

#include "Coro.h"
#include "VisionFixtures.h"
#include "app/tools/ImageTools.h"
#include "engine/media/EngineImageToolsRecords.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The disc sits whole inside the 96×80 portrait, so its centre (48, 40) is subject and the corner
// (0, 0) is backdrop; the tests below read those two pixels.
const Disc kDisc{QPointF(48, 40), 20, QColor(40, 90, 200)};

// A history image of project "Orman" in its folder. The size its entry records differs from
// the file's on purpose: the tools record the entry's size.
ToolSource portrait(const FixtureFolder& folder) {
    // The written file is 96×80 but the entry claims 960×800, so any outcome reporting 960×800
    // shows the tool copied the entry's size, not the file's.
    const QString path = folder.save("portrait.png", synthetic::discsOnTexture(96, 80, {kDisc}));
    return {path, QStringLiteral("Orman"), 960, 800};
}

ToolSource flatSource(const FixtureFolder& folder) {
    return {folder.save("sky.png", flatImage(96, 80)), QStringLiteral("Orman"), 96, 80};
}

// The anchored pattern must match the whole name: "nobg_0A1B2C.png" matches, while
// "nobg_0A1B2C.png.bak" or a lowercase "nobg_0a1b2c.png" does not.
bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

// A preset of any size outside the built-in list, with a fresh id each call.
SmartCrop::Preset smallPreset(int w, int h) {
    return {QUuid::createUuid(), QStringLiteral("test"), w, h};
}

}  // namespace

TEST(ImageTools, RemoveBackgroundWritesBesideTheSourceForItsProject) {
    FixtureFolder folder;
    const ToolSource source = portrait(folder);
    EXPECT_EQ(ImageTools::removingText(), QStringLiteral("Removing background…"));

    // The synchronous call and the later coroutine, run to its end by test::run, go through the
    // same removal, so one source serves both.
    const ToolOutcome first = ImageTools::removeBackground(source);
    ASSERT_TRUE(first.image) << qPrintable(first.message);
    EXPECT_EQ(first.message, QStringLiteral("✓ Background removed — in your gallery"));
    EXPECT_EQ(first.image->project, QStringLiteral("Orman"));
    EXPECT_EQ(first.image->label, QStringLiteral("No background"));
    EXPECT_EQ(first.image->width, 960);
    EXPECT_EQ(first.image->height, 800);
    EXPECT_TRUE(matches(R"(nobg_[0-9A-F]{6}\.png)", first.image->file))
        << first.image->file.toStdString();

    const QImage written(folder.filePath(first.image->file));
    EXPECT_EQ(written.size(), QSize(96, 80));
    EXPECT_TRUE(written.hasAlphaChannel());
    EXPECT_EQ(qAlpha(written.pixel(0, 0)), 0);
    EXPECT_EQ(qAlpha(written.pixel(48, 40)), 255);

    // A second run: a second file, the first one untouched.
    const ToolOutcome second = test::run(ImageTools::removeBackgroundLater(source));
    ASSERT_TRUE(second.image);
    EXPECT_NE(second.image->file, first.image->file);
    // Three files: the portrait and two cutouts, so the second run added a file rather than
    // overwriting the first.
    EXPECT_EQ(folder.files().size(), 3);
}

TEST(ImageTools, RemoveBackgroundWithoutASubjectWritesNothing) {
    FixtureFolder folder;
    // A picture without a subject and a file that does not exist both end in the same refusal.
    for (const ToolSource& source :
         {flatSource(folder), ToolSource{folder.filePath("gone.png"), "Orman", 10, 10}}) {
        const ToolOutcome out = ImageTools::removeBackground(source);
        EXPECT_FALSE(out.image);
        EXPECT_EQ(out.message, QStringLiteral("No subject found to cut out"));
    }
    // Only the flat source is left, so a refusal writes no partial cutout.
    EXPECT_EQ(folder.files(), QStringList{"sky.png"});
}

TEST(ImageTools, AICutoutReplyBecomesAnOutcomeInTheSourcesProject) {
    const ToolSource source{"/projects/Orman/a.png", "Orman", 512, 512};
    EXPECT_EQ(ImageTools::removingAIText(),
              QStringLiteral("Removing background (AI)… first run loads the model"));
    struct Case {
        const char* name;
        CutoutResult reply;
        ToolOutcome outcome;
    };
    // A reply naming a file becomes an image in the source's project at the reply's size; an
    // engine error is passed on word for word; a missing or empty error falls back to one generic
    // message; a name with ".." is refused like a failure.
    const QList<Case> cases = {
        {"file",
         {QStringLiteral("a_nobg.png"), 1024, 768, std::nullopt},
         {DerivedImage{"Orman", "a_nobg.png", 1024, 768, "No background (AI)"},
          QStringLiteral("✓ Background removed (AI) — in your gallery")}},
        {"engine error",
         CutoutResult::ofError("Model not installed."),
         {std::nullopt, "Model not installed."}},
        {"no text", {std::nullopt, 0, 0, std::nullopt}, {std::nullopt, "AI removal failed"}},
        {"empty text", CutoutResult::ofError(""), {std::nullopt, "AI removal failed"}},
        {"name leaving the folder",
         {QStringLiteral("../x.png"), 1, 1, std::nullopt},
         {std::nullopt, "AI removal failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ImageTools::aiCutoutOutcome(source, c.reply), c.outcome);
    }
}

TEST(ImageTools, SocialExportOfEveryPreset) {
    FixtureFolder folder;
    const ToolSource source = portrait(folder);
    const auto& presets = SmartCrop::presets();
    // The third built-in preset is 1080×1920, as its progress text shows.
    EXPECT_EQ(ImageTools::exportingText(presets[2]), QStringLiteral("Exporting 1080×1920…"));

    const QList<ToolOutcome> outcomes =
        test::run(ImageTools::exportSocialLater(source, presets, BrandSettings{}));
    // Four built-in presets, and the outcomes come back in the order of the presets.
    ASSERT_EQ(outcomes.size(), 4);
    for (qsizetype i = 0; i < presets.size(); ++i) {
        const auto& p = presets[i];
        const QString size = QStringLiteral("%1×%2").arg(p.w).arg(p.h);
        SCOPED_TRACE(size.toStdString());
        ASSERT_TRUE(outcomes[i].image) << qPrintable(outcomes[i].message);
        const DerivedImage& image = *outcomes[i].image;
        EXPECT_EQ(outcomes[i].message, QStringLiteral("✓ Exported %1 — in your gallery").arg(size));
        EXPECT_EQ(image.label, QStringLiteral("Social ") + size);
        EXPECT_EQ(image.project, QStringLiteral("Orman"));
        EXPECT_EQ(QSize(image.width, image.height), QSize(p.w, p.h));
        // Social names carry four hex digits after the size, where cutout and composite names
        // carry six.
        EXPECT_TRUE(matches(QStringLiteral(R"(social_%1x%2_[0-9A-F]{4}\.png)").arg(p.w).arg(p.h),
                            image.file))
            << image.file.toStdString();
        EXPECT_EQ(QImage(folder.filePath(image.file)).size(), QSize(p.w, p.h));
    }
}

TEST(ImageTools, SocialExportWithLogoAndFailures) {
    FixtureFolder folder;
    const ToolSource source = portrait(folder);
    QImage logo(20, 20, QImage::Format_ARGB32);
    logo.fill(Qt::white);
    // A white 20×20 logo placed in the "tl" corner, so pixel (10, 10) of an export lies inside it.
    const BrandSettings brand{folder.save("logo.png", logo), "tl"};

    // The same preset twice: two files.
    const SmartCrop::Preset p = smallPreset(90, 160);
    // The same preset twice still gives two files, since each export takes a new name.
    const auto outcomes = ImageTools::exportSocial(source, {p, p}, brand);
    ASSERT_EQ(outcomes.size(), 2);
    ASSERT_TRUE(outcomes[0].image && outcomes[1].image);
    EXPECT_NE(outcomes[0].image->file, outcomes[1].image->file);
    const QImage out(folder.filePath(outcomes[0].image->file));
    EXPECT_EQ(out.pixel(10, 10) & 0xffffff, 0xffffffu);  // the logo in the top-left corner

    // With an unreadable source every preset fails, each with the same "Couldn't export".
    const ToolSource missing{folder.filePath("gone.png"), "Orman", 10, 10};
    for (const ToolOutcome& o : ImageTools::exportSocial(missing, {p, smallPreset(64, 64)}, brand))
        EXPECT_EQ(o, (ToolOutcome{std::nullopt, "Couldn't export"}));
}

TEST(ImageTools, CompositeBackgroundWritesTheSubjectOverTheScene) {
    FixtureFolder folder;
    const ToolSource source = portrait(folder);
    QImage scene(160, 90, QImage::Format_RGB32);
    scene.fill(QColor(250, 200, 40));
    const QString scenePath = folder.save("scene.png", scene);

    // The prompt's leading spaces are kept; the label expected below joins it unchanged after
    // "Replaced background: ".
    const ToolOutcome out = test::run(
        ImageTools::compositeBackgroundLater(source, scenePath, "  a sunlit marble studio"));
    ASSERT_TRUE(out.image) << qPrintable(out.message);
    EXPECT_EQ(out.message, QStringLiteral("✓ Background replaced — in your gallery"));
    EXPECT_EQ(out.image->label, QStringLiteral("Replaced background:   a sunlit marble studio"));
    EXPECT_EQ(out.image->project, QStringLiteral("Orman"));
    // The entry's 960×800 is recorded, while the file below has the picture's own 96×80, the scene
    // covering it.
    EXPECT_EQ(QSize(out.image->width, out.image->height), QSize(960, 800));
    EXPECT_TRUE(matches(R"(bg_[0-9A-F]{6}\.png)", out.image->file));
    const QImage composite(folder.filePath(out.image->file));
    ASSERT_EQ(composite.size(), QSize(96, 80));
    // The corner shows the yellow scene and the disc's centre keeps the portrait's colour, so the
    // subject was laid over the covered scene.
    EXPECT_EQ(composite.pixel(2, 2) & 0xffffff, qRgb(250, 200, 40) & 0xffffff);
    EXPECT_EQ(composite.pixel(48, 40) & 0xffffff, QImage(source.path).pixel(48, 40) & 0xffffff);

    // No subject, or a scene that cannot be read: nothing written.
    const QStringList before = folder.files();
    // One case has a subject with no subject found, the other a scene that cannot be read; both
    // give the same wording.
    for (const auto& [subject, background] :
         {std::pair{flatSource(folder), scenePath},
          std::pair{source, folder.filePath("missing-scene.png")}}) {
        const ToolOutcome failed = ImageTools::compositeBackground(subject, background, "x");
        EXPECT_EQ(failed, (ToolOutcome{std::nullopt, "Couldn't composite (no subject found?)"}));
    }
    // before was taken before flatSource ran inside the loop, which saved sky.png, hence the
    // single extra file.
    EXPECT_EQ(folder.files().size(), before.size() + 1);  // only sky.png was added
}

TEST(ImageTools, DerivedNames) {
    EXPECT_TRUE(matches(R"(nobg_[0-9A-F]{6}\.png)", ImageTools::derivedName("nobg_", 6)));
    EXPECT_TRUE(matches(R"(bg_[0-9A-F]{6}\.png)", ImageTools::derivedName("bg_", 6)));
    EXPECT_TRUE(
        matches(R"(social_1080x1920_[0-9A-F]{4}\.png)", ImageTools::socialName(1080, 1920)));
    // Two calls with the same prefix give different names, so the suffix is not derived from the
    // prefix alone.
    EXPECT_NE(ImageTools::derivedName("nobg_", 6), ImageTools::derivedName("nobg_", 6));
}

TEST(ImageTools, WriteNewNeverReplacesAFile) {
    FixtureFolder folder;
    folder.write("social_1080x1080_AAAA.png", "earlier export");
    // The generator is asked in turn: the first name exists, the second leaves the folder, the
    // third exists again, and the fourth is free, so writeNew must skip three names before it
    // writes BBBB.
    QStringList names = {"social_1080x1080_AAAA.png", "../escape.png", "social_1080x1080_AAAA.png",
                         "social_1080x1080_BBBB.png"};
    const auto written = ImageTools::writeNew(
        folder.path(), [&] { return names.takeFirst(); }, "new export");
    ASSERT_TRUE(written.file);
    EXPECT_EQ(*written.file, QStringLiteral("social_1080x1080_BBBB.png"));
    QFile earlier(folder.filePath("social_1080x1080_AAAA.png"));
    ASSERT_TRUE(earlier.open(QIODevice::ReadOnly));
    EXPECT_EQ(earlier.readAll(), QByteArray("earlier export"));
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(folder.path()).dir().filePath("escape.png")));

    // Every name taken: an error, nothing replaced.
    int asked = 0;
    // A generator that only offers a taken name shows the bound: writeNew asks exactly
    // kNameAttempts times, then gives an error instead of replacing the file.
    const auto full = ImageTools::writeNew(
        folder.path(),
        [&] {
            ++asked;
            return QStringLiteral("social_1080x1080_AAAA.png");
        },
        "x");
    EXPECT_FALSE(full.file);
    EXPECT_FALSE(full.error.isEmpty());
    EXPECT_EQ(asked, ImageTools::kNameAttempts);

    // A folder that is not there: the file system's reason, and no file.
    const auto nowhere = ImageTools::writeNew(
        folder.filePath("missing"), [] { return QStringLiteral("a.png"); }, "x");
    EXPECT_FALSE(nowhere.file);
    EXPECT_FALSE(nowhere.error.isEmpty());
    // Only the earlier file and BBBB remain: neither the attempt with every name taken nor the one
    // into the missing folder left a file behind.
    EXPECT_EQ(folder.files(),
              (QStringList{"social_1080x1080_AAAA.png", "social_1080x1080_BBBB.png"}));
}

TEST(ImageTools, WriteFailuresAreWordedPerTool) {
    // A source that can be read in a folder where nothing can be written (even by root):
    // the process's open-file folder.
    FixtureFolder folder;
    const ToolSource readable = portrait(folder);
    QFile open(readable.path);
    ASSERT_TRUE(open.open(QIODevice::ReadOnly));
    // The /proc/self/fd link reads back as the open portrait, but its folder takes no new files,
    // so each tool reaches its save step and fails there; this needs Linux's /proc.
    const ToolSource source{QStringLiteral("/proc/self/fd/%1").arg(open.handle()), "Orman", 96, 80};
    ASSERT_FALSE(QImage(source.path).isNull());
    QImage scene(32, 32, QImage::Format_RGB32);
    scene.fill(Qt::yellow);
    const QString scenePath = folder.save("scene.png", scene);

    // Each tool words a write failure its own way; the composite below also appends the file
    // system's reason, so its message is longer than the bare prefix.
    EXPECT_EQ(ImageTools::removeBackground(source),
              (ToolOutcome{std::nullopt, "Couldn't save the cutout"}));
    EXPECT_EQ(ImageTools::exportSocial(source, {smallPreset(64, 64)}, BrandSettings{}),
              (QList<ToolOutcome>{{std::nullopt, "Couldn't save the export"}}));
    const ToolOutcome composite = ImageTools::compositeBackground(source, scenePath, "x");
    EXPECT_FALSE(composite.image);
    EXPECT_TRUE(composite.message.startsWith("Couldn't save the result: "));
    EXPECT_GT(composite.message.size(), QStringLiteral("Couldn't save the result: ").size());
}

TEST(ImageTools, BrandSettingsFromTheSettings) {
    QSettings settings;
    // With both keys removed, load falls back to no logo and the "tr" corner.
    settings.remove("brand_logo");
    settings.remove("brand_corner");
    EXPECT_EQ(BrandSettings::load(), (BrandSettings{std::nullopt, "tr"}));
    // An empty logo path counts as no logo, not as a path.
    settings.setValue("brand_logo", "");
    EXPECT_EQ(BrandSettings::load().logoPath, std::nullopt);
    settings.setValue("brand_logo", "/home/me/logo.png");
    settings.setValue("brand_corner", "bl");
    EXPECT_EQ(BrandSettings::load(), (BrandSettings{QString("/home/me/logo.png"), "bl"}));
}
