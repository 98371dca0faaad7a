// The window's "Remove background" tools and social export on the stand-in engine: what lands
// in the history (names, labels, sizes, project), the toasts that report them (they add no
// card to the generation queue), and what stops a run before it starts.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QSignalSpy>

#include "ImageToolsFixture.h"
#include "app/generate/BusyGate.h"
#include "engine/installer/EngineProcess.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// The anchored pattern must match the whole text, so "nobg_0A1B2C.png" passes, but
// "x_nobg_0A1B2C.png" or "nobg_0A1B2C.png.tmp" fail where a plain search would pass.
bool matches(const QString& pattern, const QString& text) {
    return QRegularExpression(QRegularExpression::anchoredPattern(pattern)).match(text).hasMatch();
}

}  // namespace

// The source is 96×80 pixels but is recorded as 960×800. The fast cut-out is expected to carry the
// recorded 960×800 onto its entry, while the AI cut-out below takes the 96×80 of the file the
// engine returns.
TEST(RemoveBackground, FastCutOutBecomesTheNewestImageAndReportsByToast) {
    ImageToolsFixture t;
    const StoredGeneration item =
        t.addImage(discPicture(96, 80), "portrait.png", std::nullopt, QSize(960, 800));

    // run drives the coroutine to its end, so everything after this line sees the finished
    // cut-out, its toasts and its history entry.
    run(t.tools.removeBackgroundTask(item));

    // History is newest first: index 0 is the new cut-out and index 1 is the source added by
    // addImage.
    const QList<StoredGeneration> history = t.model().history();
    ASSERT_EQ(history.size(), 2);
    // The name is "nobg_" followed by exactly six uppercase hex digits and ".png".
    EXPECT_TRUE(matches(R"(nobg_[0-9A-F]{6}\.png)", history[0].file))
        << history[0].file.toStdString();
    EXPECT_EQ(history[0].prompt, "No background");
    EXPECT_EQ(QSize(history[0].width, history[0].height), QSize(960, 800));
    // Exactly two toasts, a start and a success; the list would also catch any extra warning in
    // between.
    EXPECT_EQ(t.toasts(),
              (QStringList{"Removing background…", "✓ Background removed — in your gallery"}));
    // The cut-out reports only by toast and puts no card in the generation queue.
    EXPECT_TRUE(t.jobs().isEmpty());
}

// A flat single-colour picture has no subject to separate from the background, so the tool must
// stop before writing anything.
TEST(RemoveBackground, FastCutOutWithoutASubjectSaysSoAndRecordsNothing) {
    ImageToolsFixture t;
    const StoredGeneration item = t.addImage(flatPicture(96, 80), "sky.png");

    run(t.tools.removeBackgroundTask(item));

    // Only the source entry remains.
    EXPECT_EQ(t.model().history().size(), 1);
    EXPECT_EQ(t.toasts().last(), "No subject found to cut out");
    EXPECT_TRUE(t.jobs().isEmpty());
    // Besides no entry, no file was written next to the source: the folder still holds only
    // sky.png.
    EXPECT_EQ(t.filesOf(t.model().selectedProject()), QStringList{"sky.png"});
}

// The user switches projects while the cut-out is made: it still lands beside its source.
TEST(RemoveBackground, ACutOutFinishingAfterAProjectSwitchStaysInItsSourceProject) {
    // The source sits in "Orman", which is not the selected project at the start.
    ImageToolsFixture t;
    const StoredGeneration item = t.addImage(discPicture(96, 80), "portrait.png", "Orman");

    // The task is made while "Orman" holds the source, and the selection moves to "Deniz" before
    // run drives it to the end. The output must follow item.project, not the selection at the time
    // it finishes.
    QCoro::Task<> task = t.tools.removeBackgroundTask(item);
    t.model().setSelectedProject("Deniz");
    run(std::move(task));

    // Reads the entries straight from "Orman" rather than from the history of the now-selected
    // "Deniz".
    const QList<StoredGeneration> orman = run(t.model().recents(QStringLiteral("Orman"), 10));
    ASSERT_EQ(orman.size(), 2);
    EXPECT_TRUE(orman[0].file.startsWith("nobg_"));
    EXPECT_EQ(orman[0].project, "Orman");
    // The entry and the file on disk must agree on the project folder.
    EXPECT_TRUE(t.filesOf("Orman").contains(orman[0].file));
    EXPECT_TRUE(run(t.model().recents(QStringLiteral("Deniz"), 10)).isEmpty());
}

TEST(RemoveBackground, AICutOutIsTheEngineFileAtTheEngineSize) {
    ImageToolsFixture t;
    // connect puts the engine online with kKlein selected, which the AI path needs before it sends
    // anything.
    t.connect();
    const StoredGeneration item =
        t.addImage(discPicture(96, 80), "portrait.png", std::nullopt, QSize(960, 800));

    run(t.tools.removeBackgroundAITask(item));

    const QList<StoredGeneration> history = t.model().history();
    ASSERT_EQ(history.size(), 2);
    EXPECT_EQ(history[0].prompt, "No background (AI)");
    // 96×80 is the pixel size of the image the engine returns, not the 960×800 recorded on the
    // source.
    EXPECT_EQ(QSize(history[0].width, history[0].height), QSize(96, 80));
    EXPECT_TRUE(t.filesOf(t.model().selectedProject()).contains(history[0].file));
    EXPECT_EQ(t.toasts(), (QStringList{"Removing background (AI)… first run loads the model",
                                       "✓ Background removed (AI) — in your gallery"}));
    EXPECT_TRUE(t.jobs().isEmpty());
}

// No connect here, so the AI path finds no engine.
TEST(RemoveBackground, AICutOutOfflineSaysSoAndStartsNothingElse) {
    ImageToolsFixture t;
    const StoredGeneration item = t.addImage(discPicture(96, 80), "portrait.png");

    // Counts requests to open the install sheet, the only outward effect expected while offline.
    QSignalSpy installer(&t.f->process, &EngineProcess::installerRequested);
    run(t.tools.removeBackgroundAITask(item));

    // No engine is installed: the install sheet opens, and no toast sends the user past it.
    EXPECT_EQ(installer.count(), 1);
    EXPECT_EQ(t.toasts(), QStringList{});
    EXPECT_TRUE(t.jobs().isEmpty());
    EXPECT_EQ(t.model().history().size(), 1);
}

// Online, but the source file is deleted before the run, so the engine's request fails on a
// missing input.
TEST(RemoveBackground, AICutOutFailureShowsTheEnginesWords) {
    ImageToolsFixture t;
    t.connect();
    // A file the engine cannot read.
    StoredGeneration item = t.addImage(discPicture(96, 80), "portrait.png");
    // A stored image lives at projectDir(project)/file, which is the path removed here.
    QFile::remove(QDir(t.projectDir(item.project)).filePath(item.file));

    run(t.tools.removeBackgroundAITask(item));

    EXPECT_EQ(t.model().history().size(), 1);
    EXPECT_TRUE(t.jobs().isEmpty());
    // The failure text is the engine's own, so only its shape is checked: present, and not
    // starting with the success mark.
    EXPECT_FALSE(t.toasts().last().startsWith("✓")) << t.toasts().last().toStdString();
    EXPECT_FALSE(t.toasts().last().isEmpty());
}

// A 128×96 source exported to every preset gives the source plus four new entries.
TEST(SocialExport, AllSizesLandInTheHistoryWithTheirNamesSizesAndLabels) {
    ImageToolsFixture t;
    const StoredGeneration item = t.addImage(discPicture(128, 96), "portrait.png");

    run(t.tools.exportSocialTask(item, SmartCrop::presets()));

    const QList<StoredGeneration> history = t.model().history();
    ASSERT_EQ(history.size(), 5);
    // Registered in table order, so the last format is the newest.
    const QList<std::tuple<int, int, QString>> expected = {
        {1920, 1080, "Social 1920×1080"},
        {1080, 1920, "Social 1080×1920"},
        {1080, 1350, "Social 1080×1350"},
        {1080, 1080, "Social 1080×1080"},
    };
    // expected lists newest first. The toasts show the presets run 1080×1080, 1080×1350,
    // 1080×1920, 1920×1080, so the last preset, 1920×1080, is history[0].
    for (int i = 0; i < 4; ++i) {
        const auto& [w, h, label] = expected[i];
        SCOPED_TRACE(label.toStdString());
        EXPECT_EQ(history[i].prompt, label);
        EXPECT_EQ(QSize(history[i].width, history[i].height), QSize(w, h));
        // The name carries the size and four uppercase hex digits, for example social_1920x1080_
        // followed by four digits and ".png".
        EXPECT_TRUE(matches(QStringLiteral(R"(social_%1x%2_[0-9A-F]{4}\.png)").arg(w).arg(h),
                            history[i].file))
            << history[i].file.toStdString();
        // Reads the written file back from disk, so the check covers the pixels saved, not just
        // the size recorded in the entry.
        const QImage written(QDir(t.projectDir(item.project)).filePath(history[i].file));
        EXPECT_EQ(written.size(), QSize(w, h));
    }
    // All four start toasts come before any success toast: every export is announced before the
    // first one finishes.
    EXPECT_EQ(t.toasts(),
              (QStringList{"Exporting 1080×1080…", "Exporting 1080×1350…", "Exporting 1080×1920…",
                           "Exporting 1920×1080…", "✓ Exported 1080×1080 — in your gallery",
                           "✓ Exported 1080×1350 — in your gallery",
                           "✓ Exported 1080×1920 — in your gallery",
                           "✓ Exported 1920×1080 — in your gallery"}));
    EXPECT_TRUE(t.jobs().isEmpty());
}

TEST(SocialExport, OneSizeTwiceGivesTwoFilesAndTwoEntries) {
    ImageToolsFixture t;
    const StoredGeneration item = t.addImage(discPicture(128, 96), "portrait.png");
    // Index 2 is the 1080×1920 preset in the order shown by the toasts above.
    const SmartCrop::Preset story = SmartCrop::presets().at(2);

    run(t.tools.exportSocialTask(item, {story}));
    run(t.tools.exportSocialTask(item, {story}));

    const QList<StoredGeneration> history = t.model().history();
    // The source plus two exports; the second export must not replace the first.
    ASSERT_EQ(history.size(), 3);
    // The random hex part makes the two names of the same size differ, so the second file does not
    // overwrite the first.
    EXPECT_NE(history[0].file, history[1].file);
    // Three files on disk as well as three entries.
    EXPECT_EQ(t.filesOf(item.project).size(), 3);
    EXPECT_TRUE(t.jobs().isEmpty());
}

TEST(SocialExport, AnUnreadableSourceSaysCouldntExport) {
    ImageToolsFixture t;
    StoredGeneration item = t.addImage(discPicture(64, 48), "portrait.png");
    QFile::remove(QDir(t.projectDir(item.project)).filePath(item.file));

    run(t.tools.exportSocialTask(item, {SmartCrop::presets().first()}));

    // The source file is gone, so nothing can be cropped; the toast carries no detail.
    EXPECT_EQ(t.toasts().last(), "Couldn't export");
    EXPECT_TRUE(t.jobs().isEmpty());
    // No entry is added for the failed export.
    EXPECT_EQ(t.model().history().size(), 1);
}

// The file is written but the project's list cannot take its entry (its manifest is in the
// way): the toast says where the file is instead of "in your gallery", for the cut-out and the
// export alike.
TEST(SocialExport, AFileTheProjectsListCannotTakeIsReportedWhereItIs) {
    // Each pair names a fresh project for one tool and the file prefix that tool writes. The
    // prefix also picks which tool runs at the branch below.
    const QList<std::pair<QString, QString>> tools{{"Cut", "nobg_"},
                                                   {"Export", "social_1080x1080_"}};
    for (const auto& [project, prefix] : tools) {
        SCOPED_TRACE(project.toStdString());
        ImageToolsFixture t;
        const StoredGeneration item = t.addImage(discPicture(96, 80), "portrait.png", project);
        const QString dir = t.projectDir(item.project);
        // The manifest is swapped for a directory of the same name, so the image file can still be
        // written but its entry cannot be saved.
        ASSERT_TRUE(QFile::remove(QDir(dir).filePath("manifest.json")));
        ASSERT_TRUE(QDir(dir).mkdir("manifest.json"));

        // Cut-out for "nobg_", otherwise the first export preset, which writes a social_1080x1080_
        // file.
        if (prefix == "nobg_")
            run(t.tools.removeBackgroundTask(item));
        else
            run(t.tools.exportSocialTask(item, {SmartCrop::presets().first()}));

        // filter keeps the names containing the prefix, which leaves the one file the tool wrote
        // despite the failed entry.
        const QStringList made = t.filesOf(item.project).filter(prefix);
        ASSERT_EQ(made.size(), 1);
        // The toast quotes the written file's own name, so the user can find it in the project
        // folder.
        EXPECT_EQ(t.toasts().last(),
                  QStringLiteral("Saved “%1” in the project's folder, but couldn't add it to "
                                 "the gallery.")
                      .arg(made.first()));
    }
}

// With nothing set, brand reads no logo and the corner "tr"; after the two setters it returns
// exactly what was set.
TEST(SocialExport, BrandSettingsComeFromTheWindowsKeys) {
    ImageToolsFixture t;
    WindowSettings& settings = t.f->state.settings();
    EXPECT_EQ(ImageToolActions::brand(settings), (BrandSettings{std::nullopt, "tr"}));
    settings.setBrandLogoPath("/brand/logo.png");
    settings.setBrandCorner("bl");
    EXPECT_EQ(ImageToolActions::brand(settings), (BrandSettings{"/brand/logo.png", "bl"}));
}

TEST(SocialExport, TheBrandLogoIsStampedIntoTheChosenCorner) {
    ImageToolsFixture t;
    // A flat 128×128 source, so any red in the output can only come from the logo.
    const StoredGeneration item = t.addImage(flatPicture(128, 128), "plain.png");
    QImage logo(40, 20, QImage::Format_ARGB32);
    logo.fill(QColor(255, 0, 0));
    // The logo is saved in a folder of its own ("brand"), outside the source's project.
    const QString logoPath = QDir(t.projectDir("brand")).filePath("logo.png");
    ASSERT_TRUE(logo.save(logoPath));
    t.f->state.settings().setBrandLogoPath(logoPath);
    t.f->state.settings().setBrandCorner("bl");

    run(t.tools.exportSocialTask(item, {SmartCrop::presets().first()}));

    const QImage out(QDir(t.projectDir(item.project)).filePath(t.model().history()[0].file));
    // The first preset gives a 1080×1080 image.
    ASSERT_EQ(out.size(), QSize(1080, 1080));
    // Logo 108 px tall, 32.4 px from the left and bottom edges.
    EXPECT_EQ(QColor(out.pixel(60, 1080 - 60)), QColor(255, 0, 0));
    EXPECT_NE(QColor(out.pixel(1080 - 60, 60)), QColor(255, 0, 0));
}

// The brand logo, kept from one session to the next, moved or deleted since it was chosen: the
// export says which file went and makes nothing, for one size or all, instead of images that
// silently lack the logo. No logo at all exports as before.
TEST(SocialExport, ABrandLogoGoneSinceItWasChosenIsNamedAndNothingIsExported) {
    // The refusal names only the logo's file name, "logo.png", not its full path.
    const QString refusal =
        "Couldn't export: the brand logo \"logo.png\" is no longer there "
        "(moved or deleted?) — choose it again under Brand in the Timeline, "
        "or remove it.";
    // Each case decides whether a logo path is set and whether its file is removed before
    // exporting, plus the presets to run and the exact toasts expected.
    const struct {
        const char* name;
        bool logoChosen;
        bool logoGone;
        QList<SmartCrop::Preset> presets;
        QStringList toasts;
    } cases[] = {
        {"gone, one size", true, true, {SmartCrop::presets().first()}, {refusal}},
        {"gone, all sizes", true, true, SmartCrop::presets(), {refusal}},
        {"no logo chosen",
         false,
         false,
         {SmartCrop::presets().first()},
         {"Exporting 1080×1080…", "✓ Exported 1080×1080 — in your gallery"}},
    };
    // A fresh fixture per case, so history, files and toasts start clean every time.
    for (const auto& c : cases) {
        ImageToolsFixture t;
        const StoredGeneration item = t.addImage(discPicture(96, 80), "portrait.png");
        const QString logoPath = QDir(t.projectDir("brand")).filePath("logo.png");
        if (c.logoChosen) {
            QImage logo(40, 20, QImage::Format_ARGB32);
            logo.fill(Qt::red);
            ASSERT_TRUE(logo.save(logoPath)) << c.name;
        }
        // An empty path stands for no logo chosen.
        t.f->state.settings().setBrandLogoPath(c.logoChosen ? logoPath : QString());
        // The file goes only after its path is set, as when a logo chosen earlier is moved or
        // deleted.
        if (c.logoGone) {
            ASSERT_TRUE(QFile::remove(logoPath)) << c.name;
        }

        // Counts taken before the run, so the checks below compare deltas rather than absolute
        // totals.
        const qsizetype images = t.model().history().size();
        const qsizetype files = t.filesOf(item.project).size();

        run(t.tools.exportSocialTask(item, c.presets));

        EXPECT_EQ(t.toasts(), c.toasts) << c.name;
        // A missing logo stops every size, giving 0 new entries for one preset or all four; with
        // no logo chosen, each preset adds one.
        const qsizetype made = c.logoGone ? 0 : c.presets.size();
        EXPECT_EQ(t.model().history().size(), images + made) << c.name;
        EXPECT_EQ(t.filesOf(item.project).size(), files + made) << c.name;
        // The choice is the user's to change: it is not dropped behind their back.
        EXPECT_EQ(t.f->state.settings().brandLogoPath(), c.logoChosen ? logoPath : QString())
            << c.name;
    }
}

// An export changes no setting: it runs while a generation or a tool holds the busy gate, and
// leaves the gate's holder and the queue as they were.
TEST(SocialExport, RunsWhileTheBusyGateIsClosed) {
    // Arming generation closes the window's busy gate for this test.
    ImageToolsFixture t;
    const StoredGeneration item = t.addImage(discPicture(64, 48), "portrait.png");
    t.f->generation().setGenerateArmed(true);
    const BusyGate gate = BusyGate::forWindow(t.f->context);
    ASSERT_TRUE(gate.busy());

    // The export goes ahead despite the closed gate.
    run(t.tools.exportSocialTask(item, {SmartCrop::presets().first()}));

    EXPECT_EQ(t.toasts().last(), "✓ Exported 1080×1080 — in your gallery");
    EXPECT_TRUE(t.jobs().isEmpty());
    // The source file plus one export.
    EXPECT_EQ(t.filesOf(item.project).size(), 2);
    EXPECT_EQ(t.model().history().size(), 2);
    // The export took no lease, so the gate still gives the generation's reason.
    EXPECT_EQ(gate.reason(), "A generation is running.");
}
