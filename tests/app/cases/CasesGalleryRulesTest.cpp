// The cases gallery's rules without a window: which picture a built-in case's card shows, the
// cards' count lines, the question's texts and the case title a confirmed kit is applied with.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QTemporaryDir>

#include "app/home/CasesGallery.h"

using namespace kelmora;

namespace {

const StudioCase& portraitPro() {
    return studioCases().at(1);
}

QString touch(const QTemporaryDir& dir, const QString& name) {
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write("png");
    return path;
}

}  // namespace

TEST(CasesGalleryRules, PreviewIsTheFirstKitWhosePictureStillExists) {
    QTemporaryDir dir;
    const QString first = touch(dir, "first.png");
    const QString second = touch(dir, "second.png");
    const QString gone = dir.filePath("deleted.png");
    // Portrait Pro's kits in order: pp-instant, pp-fast, pp-balanced, pp-max.
    struct Case {
        const char* name;
        QHash<QString, QString> stored;
        std::optional<QString> expected;
    };
    const Case cases[] = {
        {"nothing stored", {}, std::nullopt},
        {"one kit", {{"casePreview.pp-balanced", second}}, second},
        {"the earlier kit wins",
         {{"casePreview.pp-max", second}, {"casePreview.pp-fast", first}},
         first},
        {"a deleted picture is skipped",
         {{"casePreview.pp-instant", gone}, {"casePreview.pp-max", second}},
         second},
        {"every picture deleted", {{"casePreview.pp-fast", gone}}, std::nullopt},
        {"an empty value counts as none", {{"casePreview.pp-instant", ""}}, std::nullopt},
        {"a folder is no picture", {{"casePreview.pp-instant", dir.path()}}, std::nullopt},
        {"another case's kit does not count", {{"casePreview.fc-rush", first}}, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto read = [&c](const QString& key) -> QVariant {
            return c.stored.contains(key) ? QVariant(c.stored.value(key)) : QVariant();
        };
        EXPECT_EQ(CasesGallery::previewPath(portraitPro(), read), c.expected) << c.name;
    }
}

// A picture of a project hidden by the lock (made private after it was stored) is passed over
// for the next kit's, or none.
TEST(CasesGalleryRules, APictureOfAHiddenProjectIsNotShown) {
    QTemporaryDir root;
    QDir(root.path()).mkpath("Diary");
    QDir(root.path()).mkpath("Work");
    const QString diary = touch(root, "Diary/a.png");
    const QString work = touch(root, "Work/b.png");
    const QHash<QString, QString> stored{{"casePreview.pp-instant", diary},
                                         {"casePreview.pp-max", work}};
    const auto read = [&stored](const QString& key) -> QVariant {
        return stored.contains(key) ? QVariant(stored.value(key)) : QVariant();
    };
    EXPECT_EQ(CasesGallery::previewPath(portraitPro(), read), diary);
    EXPECT_EQ(CasesGallery::previewPath(portraitPro(), read, {"Diary"}), work);
    EXPECT_EQ(CasesGallery::previewPath(portraitPro(), read, {"Diary", "Work"}), std::nullopt);
}

TEST(CasesGalleryRules, CountLinesHaveNoSingularForm) {
    EXPECT_EQ(CasesGallery::modesLine(3), "3 modes ›");
    EXPECT_EQ(CasesGallery::packsLine(1), "1 packs ›");
    EXPECT_EQ(CasesGallery::savedLine(1), "1 saved ›");
    EXPECT_EQ(CasesGallery::savedLine(12), "12 saved ›");
    EXPECT_EQ(CasesGallery::savedLine(0), "Save current ›");
}

TEST(CasesGalleryRules, TheQuestionNamesTheKitAndItsDownload) {
    const SetupKit& fast = portraitPro().modes.at(1);
    EXPECT_EQ(CasesGallery::confirmMessage(fast),
              "Fast portrait: 8-step accelerator, near-full quality. Everything downloads once "
              "and is configured automatically.");
    EXPECT_EQ(CasesGallery::confirmButtonText(fast), "Download & set up (~7.3 GB one-time)");
    // A saved case's kit says "custom" where a built-in kit gives its size.
    CustomCase saved;
    saved.id = "custom-ABC123";
    saved.title = "Client look";
    saved.modelCkpt = "sd_v1.5_f16.ckpt";
    EXPECT_EQ(CasesGallery::confirmButtonText(kitFrom(saved)),
              "Download & set up (custom one-time)");
    EXPECT_EQ(CasesGallery::modelLine(saved), "sd_v1.5_f16");
}

TEST(CasesGalleryRules, AConfirmedKitTakesTheTitleOfTheBuiltInCaseHoldingIt) {
    EXPECT_EQ(CasesGallery::caseTitleFor("pp-fast"), "Portrait Pro");
    EXPECT_EQ(CasesGallery::caseTitleFor("an-pixar"), "Animation");
    EXPECT_EQ(CasesGallery::caseTitleFor("cr-voice"), "Creator Studio");
    // Saved and featured cases are no built-in case's kits.
    EXPECT_EQ(CasesGallery::caseTitleFor("custom-ABC123"), "");
    EXPECT_EQ(CasesGallery::builtInKit("fc-turbo")->title, "Turbo sketch");
    EXPECT_FALSE(CasesGallery::builtInKit("nope"));
}
