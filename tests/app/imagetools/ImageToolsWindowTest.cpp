// The image tools in a whole window, driven with real keys and clicks: the replace-background
// sheet (its Generate rules, Return and Shift+Return, Cancel and Escape, the running state, the
// offline engine, a whole replacement).
#include <gtest/gtest.h>

#include <QDir>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

#include "Coro.h"
#include "SyntheticImages.h"
#include "TestEnv.h"
#include "app/generate/BusyGate.h"
#include "app/install/EngineInstallSheet.h"
#include "app/tools/BackgroundReplacement.h"
#include "app/tools/ReplaceBackgroundSheet.h"
#include "app/window/WindowDialogs.h"
#include "kit/AppPaths.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// An entry with no file on disk. The sheet tests only need its id ("a") and a size, so nothing
// here reads the image.
StoredGeneration someImage() {
    StoredGeneration g;
    g.id = QStringLiteral("a");
    g.file = QStringLiteral("a.png");
    g.project = QStringLiteral("Genel");
    g.width = 96;
    g.height = 128;
    return g;
}

// Each test builds a whole window and opens the sheet by setting the overlay's item, as the window
// does.
struct SheetTest : ::testing::Test {
    WindowFixture w;
    QList<std::pair<QString, QString>> asked;  // (item id, prompt) per Generate

    // Setting the overlay item makes the window create the sheet's dialog; the result is nullptr
    // if no dialog appeared or it holds no ReplaceBackgroundSheet.
    ReplaceBackgroundSheet* open(const StoredGeneration& item = someImage()) {
        w.state().overlays().setReplaceBgItem(item);
        QDialog* dialog = w.view().dialogs()->replaceBackgroundSheet();
        return dialog ? dialog->findChild<ReplaceBackgroundSheet*>() : nullptr;
    }
    // Replaces the window's replaceBackground action, so Generate only records the item id and
    // prompt instead of starting a replacement.
    void record() {
        w.view().actions().replaceBackground = [this](const StoredGeneration& g,
                                                      const QString& prompt) {
            asked.append({g.id, prompt});
        };
    }
    QDialog* dialog() { return w.view().dialogs()->replaceBackgroundSheet(); }
};

}  // namespace

TEST_F(SheetTest, ShowsItsWordsInAFramedSheet) {
    ReplaceBackgroundSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    // The dialog is exactly 440 px wide.
    EXPECT_EQ(dialog()->width(), 440);
    EXPECT_EQ(sheet->field()->placeholderText(),
              "a sunlit marble studio, soft shadows, product photography");
    // The busy row stays hidden until the tool state reports a run.
    EXPECT_FALSE(sheet->busyRow()->isVisibleTo(sheet));
    EXPECT_TRUE(sheet->generateButton()->isDefault());
    EXPECT_TRUE(sheet->generateButton()->font().bold());
}

TEST_F(SheetTest, GenerateNeedsMoreThanSpacesAndTabsAndSendsThePromptAsTyped) {
    record();
    ReplaceBackgroundSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QPushButton* generate = sheet->generateButton();
    // An empty field disables Generate.
    EXPECT_FALSE(generate->isEnabled());
    // Tab moves the focus, so a pasted tab stands in for a typed one.
    sheet->field()->insertPlainText(" \t ");
    EXPECT_FALSE(generate->isEnabled());
    // Return does nothing while Generate is disabled, so asked stays empty.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_TRUE(asked.isEmpty());

    QTest::keyClicks(sheet->field(), "a beach");
    EXPECT_TRUE(generate->isEnabled());
    // The prompt is stored as typed, with no trimming: the leading space, tab and space stay.
    EXPECT_EQ(w.state().tools().replaceBgPrompt(), " \t a beach");
    // A click and then Return each send once, so asked gets two identical entries with the
    // untrimmed prompt.
    QTest::mouseClick(generate, Qt::LeftButton);
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    EXPECT_EQ(asked,
              (QList<std::pair<QString, QString>>{{"a", " \t a beach"}, {"a", " \t a beach"}}));
}

TEST_F(SheetTest, ShiftReturnStartsANewLineAndTheFieldGrowsToFourLines) {
    record();
    ReplaceBackgroundSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QPlainTextEdit* field = sheet->field();
    // The field's starting height is taken as the two-line height.
    const int twoLines = field->height();
    QTest::keyClicks(field, "sand");
    QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
    QTest::keyClicks(field, "sea");
    EXPECT_EQ(field->toPlainText(), "sand\nsea");
    // Two lines of text still fit the starting height.
    EXPECT_EQ(field->height(), twoLines);
    // Five more Shift+Return lines make seven in all, more than the field will grow for.
    for (int i = 0; i < 5; ++i) {
        QTest::keyClick(field, Qt::Key_Return, Qt::ShiftModifier);
        QTest::keyClicks(field, "more");
    }
    const int lineHeight = field->fontMetrics().lineSpacing();
    // The field grows by two line spacings and then stops, so it shows four lines however many are
    // typed.
    EXPECT_EQ(field->height(), twoLines + 2 * lineHeight);
    EXPECT_TRUE(asked.isEmpty());
}

TEST_F(SheetTest, CancelAndEscapeCloseItAndKeepTheText) {
    // The same sheet is opened, typed into and closed twice: once by Cancel, once by Escape.
    for (bool escape : {false, true}) {
        SCOPED_TRACE(escape ? "Escape" : "Cancel");
        ReplaceBackgroundSheet* sheet = open();
        ASSERT_NE(sheet, nullptr);
        QTest::keyClicks(sheet->field(), "x");
        if (escape)
            QTest::keyClick(sheet->field(), Qt::Key_Escape);
        else
            QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        // Closing clears the overlay's item, and the dialog goes away later, hence the wait.
        EXPECT_FALSE(w.state().overlays().replaceBgItem());
        EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }));
    }
    // One "x" was typed each round into a prompt kept across closes, so the text reads "xx".
    EXPECT_EQ(w.state().tools().replaceBgPrompt(), "xx");
}

TEST_F(SheetTest, WhileARunGoesOnNothingButTheRunClosesIt) {
    ReplaceBackgroundSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->field(), "a beach");
    // Marks a replacement as running, as the replacement code does when it starts.
    w.state().tools().setReplaceBgBusy(true);

    EXPECT_TRUE(sheet->busyRow()->isVisibleTo(sheet));
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    // Cancel, Escape and a direct close are all tried; none may close the sheet while busy.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    QTest::keyClick(sheet->field(), Qt::Key_Escape);
    dialog()->close();
    QCoreApplication::processEvents();
    // The dialog and its item are both still there after the event loop has run.
    ASSERT_NE(dialog(), nullptr);
    EXPECT_TRUE(w.state().overlays().replaceBgItem());

    // The run ends as a replacement does: not busy, then the sheet's image cleared.
    w.state().tools().setReplaceBgBusy(false);
    w.state().overlays().setReplaceBgItem(std::nullopt);
    EXPECT_TRUE(QTest::qWaitFor([&] { return dialog() == nullptr; }));
}

TEST_F(SheetTest, OfflineTheSheetStaysOpenAndNothingIsGenerated) {
    ReplaceBackgroundSheet* sheet = open();
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->field(), "a beach");
    // With no engine, Return still tries the real action, which leads to the install sheet.
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    QCoreApplication::processEvents();

    // No engine is installed: the install sheet opens, and no toast sends the user past it.
    ASSERT_TRUE(waitUntil([&] { return w.view().installSheet() != nullptr; }));
    // No toast mentions "Home"; a toast doing so would send the user past the install sheet.
    for (const QString& toast : w.toasts->shown)
        EXPECT_FALSE(toast.contains("Home")) << toast.toStdString();
    // Closing the install sheet leaves the replace sheet open with its image, no queue card and no
    // busy state.
    w.view().installSheet()->close();
    EXPECT_NE(dialog(), nullptr);
    EXPECT_TRUE(w.state().overlays().replaceBgItem());
    EXPECT_TRUE(w.state().generation().genQueue().isEmpty());
    EXPECT_FALSE(w.state().tools().replaceBgBusy());
}

// The whole way: a picture in the history, the sheet, Return, and the two new images.
TEST_F(SheetTest, AReplacementFromTheSheetEndsWithTheCompositeAndTheScene) {
    // Starts the engine once so the real replacement can run.
    run(w.view().engineProcess().autoStartEngineOnce());
    ASSERT_TRUE(w.context().engine().online());
    StudioModel& model = w.context().model();
    model.setSelectedModelID("flux_2_klein_4b_q6p.ckpt");
    const QString dir =
        GenerationStore(AppPaths::projectsRoot()).projectDir(model.selectedProject());
    QDir().mkpath(dir);
    const QImage picture =
        synthetic::discsOnTexture(96, 128, {Disc{QPointF(48, 60), 26, QColor(40, 90, 200)}});
    ASSERT_TRUE(picture.save(QDir(dir).filePath("portrait.png")));
    const auto item =
        run(model.registerDerived(model.selectedProject(), "portrait.png", 96, 128, "source"));
    ASSERT_TRUE(item);
    // The window's own BackgroundReplacement, found among the view's children, so the spy sees the
    // run the sheet starts.
    auto* replacement = w.view().findChild<BackgroundReplacement*>();
    ASSERT_NE(replacement, nullptr);
    QSignalSpy ended(replacement, &BackgroundReplacement::replacementEnded);

    ReplaceBackgroundSheet* sheet = open(*item);
    ASSERT_NE(sheet, nullptr);
    QTest::keyClicks(sheet->field(), "a beach at dusk");
    QTest::keyClick(sheet->field(), Qt::Key_Return);
    // Busy is set straight away on Return, before the run finishes.
    EXPECT_TRUE(w.state().tools().replaceBgBusy());
    // Waits up to 30 seconds for the replacement to end.
    ASSERT_TRUE(ended.wait(30000));

    EXPECT_FALSE(w.state().overlays().replaceBgItem());
    const QList<StoredGeneration> history = model.history();
    // The source plus two new images: history[0] is the bg_ composite and history[1] the scene
    // generated from the prompt.
    ASSERT_EQ(history.size(), 3);
    EXPECT_TRUE(history[0].file.startsWith("bg_"));
    EXPECT_EQ(history[1].prompt, "a beach at dusk");
    EXPECT_EQ(w.toasts->shown.last(), "✓ Background replaced — in your gallery");
}
