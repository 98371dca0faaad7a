// The timeline's header, music lane and brand and AI sheets, driven with real mouse and key
// events: what each control shows in each state and what it changes.

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include "LoopbackServer.h"
#include "app/design/DT.h"
#include "app/timeline/export/TimelineAIRun.h"
#include "app/timeline/export/TimelineAISheet.h"
#include "app/timeline/export/TimelineBrandSheet.h"
#include "app/timeline/export/TimelineExportState.h"
#include "app/timeline/export/TimelineHeader.h"
#include "app/timeline/export/TimelineLabelButton.h"
#include "app/timeline/export/TimelineMusicLane.h"
#include "app/timeline/export/TimelineSheetHost.h"
#include "engine/core/EngineClient.h"
#include "kit/AppPaths.h"

namespace kelmora {
namespace {

// Drives the timeline's export widgets with real mouse clicks and key presses against
// TimelineExportState, which holds brand, music, crossfade, busy and sheet state and hands
// finished sequences to onExport. WidgetsTest replaces the file panel with a lambda that answers
// with nextPick, or not at all when nextPick is empty, and it records each exported sequence.
// Tests read the visible result of each input, such as labels, colours and enabled state, and what
// it stored, through QSettings or the state's getters. TimelineSheetHost opens and deletes the
// brand and AI dialogs as the state and TimelineAIRun ask.
class WidgetsTest : public ::testing::Test {
protected:
    void SetUp() override {
        QSettings().clear();
        root = QDir(dir.path()).filePath("projects");
        QSettings().setValue(AppPaths::outputRootKey, root);
        // Takes the place of the file dialog. It counts each request and calls done with nextPick;
        // an empty nextPick never calls done, which is how these tests press Cancel.
        state.panels.openFile = [this](QWidget*, const QString&, const QString&,
                                       FilePanels::Done done) {
            ++panelsShown;
            if (!nextPick.isEmpty()) done(nextPick);
        };
        state.onExport = [this](const TimelineExport::Sequence& s) { exported.append(s); };
        // host is the shown parent of every header and sheet in these tests.
        host.resize(1080, 720);
        host.show();
    }
    void TearDown() override { QSettings().clear(); }

    // Writes four bytes to a temporary file and returns its path, for the panel lambda to hand
    // back.
    QString writeFile(const QString& name) {
        const QString path = QDir(dir.path()).filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("data");
        return path;
    }

    QTemporaryDir dir;
    QString root;
    QWidget host;
    // The project callback names Genel, the folder that music copies go into.
    TimelineExportState state{[] { return QStringLiteral("Genel"); }};
    QString nextPick;
    int panelsShown = 0;
    QList<TimelineExport::Sequence> exported;
};

TEST_F(WidgetsTest, ExportMenuIsOffWithoutClipsAndWhileRendering) {
    // Parented to host, which deletes it.
    auto* header = new TimelineHeader(state, &host);
    QString chosen;
    header->onExport = [&](const QString& aspect) { chosen = aspect; };
    header->resize(1080, 40);
    header->show();
    // Lays the header out now so its buttons have sizes before they are clicked.
    header->layout()->activate();
    TimelineLabelButton* button = header->exportButton();
    EXPECT_EQ(button->label(), "Export");
    EXPECT_FALSE(button->isEnabled());
    // Disabled while there are no clips, and drawn at 40% opacity.
    EXPECT_DOUBLE_EQ(button->drawOpacity(), 0.4);

    header->setHasClips(true);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->drawOpacity(), 1.0);
    QStringList items;
    for (QAction* a : header->exportMenu()->actions()) items << a->text();
    EXPECT_EQ(items, QStringList({"Export → 16:9", "Export → 9:16", "Export → 1:1",
                                  "Export → 4:5"}));
    QTest::mouseClick(button, Qt::LeftButton);
    ASSERT_TRUE(QTest::qWaitFor([&] { return header->exportMenu()->isVisible(); }, 2000));
    // Triggering the second item hands its aspect to onExport.
    header->exportMenu()->actions().at(1)->trigger();
    EXPECT_EQ(chosen, "9:16");

    // Busy overrides having clips: the label changes and a click opens no menu.
    state.setBusy(true);
    EXPECT_EQ(button->label(), "Exporting…");
    EXPECT_FALSE(button->isEnabled());
    EXPECT_DOUBLE_EQ(button->drawOpacity(), 0.4);
    chosen.clear();
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_FALSE(header->exportMenu()->isVisible());
    state.setBusy(false);
    EXPECT_EQ(button->label(), "Export");
}

TEST_F(WidgetsTest, HeaderButtonsFollowBrandMusicAndCrossfade) {
    auto* header = new TimelineHeader(state, &host);
    header->resize(1080, 40);
    header->show();
    header->layout()->activate();
    // The default colour counts as a brand.
    EXPECT_EQ(header->brandButton()->color(), DT::accent);
    state.brand().setColor("");
    EXPECT_EQ(header->brandButton()->color(), DT::textDim);
    state.brand().setColor("   ");  // spaces still count for the button
    EXPECT_EQ(header->brandButton()->color(), DT::accent);
    // Clicking the brand button asks the state to show the brand sheet.
    QTest::mouseClick(header->brandButton(), Qt::LeftButton);
    EXPECT_TRUE(state.showBrand());

    EXPECT_EQ(header->musicButton()->label(), "Music");
    EXPECT_EQ(header->musicButton()->color(), DT::textDim);
    nextPick = writeFile("song.wav");
    // The panel returns song.wav, and the state copies it into the project.
    QTest::mouseClick(header->musicButton(), Qt::LeftButton);
    ASSERT_TRUE(state.music());
    // The button names the file the user picked, not the project's "tlmusic_" copy of it.
    EXPECT_TRUE(state.music()->startsWith("tlmusic_"));
    EXPECT_EQ(header->musicButton()->label(), "song.wav");
    EXPECT_EQ(TimelineMusicLane::text(state.musicLabel()), "song.wav");
    EXPECT_EQ(header->musicButton()->color(), DT::accent);
    // A copy that fails drops the earlier music.
    nextPick = QDir(dir.path()).filePath("gone.mp3");
    QTest::mouseClick(header->musicButton(), Qt::LeftButton);
    EXPECT_FALSE(state.music());
    EXPECT_EQ(header->musicButton()->label(), "Music");
    // Cancel changes nothing.
    nextPick = writeFile("other.mp3");
    QTest::mouseClick(header->musicButton(), Qt::LeftButton);
    const auto kept = state.music();
    // An empty pick means the panel never answers, so the state keeps the copy of other.mp3.
    nextPick.clear();
    QTest::mouseClick(header->musicButton(), Qt::LeftButton);
    EXPECT_EQ(state.music(), kept);

    // Crossfade starts on, and one click turns it off in the state.
    EXPECT_TRUE(header->crossfadeBox()->isChecked());
    QTest::mouseClick(header->crossfadeBox(), Qt::LeftButton);
    EXPECT_FALSE(state.crossfade());
}

TEST_F(WidgetsTest, ChoosingMusicTwiceKeepsBothCopiesAndExportsTheSecond) {
    // Without music the lane shows No music.
    EXPECT_EQ(TimelineMusicLane::text(state.music()), "No music");
    nextPick = writeFile("a.mp3");
    state.pickMusic(&host);
    const QString first = *state.music();
    nextPick = writeFile("b.mp3");
    state.pickMusic(&host);
    const QString second = *state.music();
    // Given the music name itself, the lane shows it as is; the header test passes musicLabel
    // instead and gets the picked file's name.
    EXPECT_EQ(TimelineMusicLane::text(state.music()), second);
    // Choosing a second song does not delete the first copy.
    EXPECT_TRUE(QFile::exists(QDir(root).filePath("Genel/" + first)));
    EXPECT_TRUE(QFile::exists(QDir(root).filePath("Genel/" + second)));

    state.exportSeq("1:1", {{"/x/a.mp4", 0, 0}}, {});
    ASSERT_EQ(exported.size(), 1);
    EXPECT_EQ(exported[0].music, second);
}

TEST_F(WidgetsTest, ExportHandsOnceAndNeverWhileBusy) {
    state.brand().setColor("");
    // Nothing goes out without clips.
    state.exportSeq("16:9", {}, {});
    EXPECT_TRUE(exported.isEmpty());
    // Nothing goes out while busy either.
    state.setBusy(true);
    state.exportSeq("16:9", {{"/x/a.mp4", 0, 0}}, {});
    EXPECT_TRUE(exported.isEmpty());
    state.setBusy(false);
    state.exportSeq("16:9", {{"/x/a.mp4", 0, 0}}, {{"  ", 0, 1, "top"}});
    ASSERT_EQ(exported.size(), 1);
    // The colour was emptied and there is no logo, so there is no brand. The blank title is
    // dropped and crossfade keeps its default of on.
    EXPECT_FALSE(exported[0].brand);
    EXPECT_TRUE(exported[0].titles.isEmpty());
    EXPECT_TRUE(exported[0].crossfade);
}

TEST_F(WidgetsTest, BrandSheetStoresEveryKeystrokeAndPicksCornerAndLogo) {
    // A run on an engine nothing listens to is enough, since only the brand sheet is used.
    EngineClient engine{test::closedPortBase()};
    TimelineAIRun run{engine, [] { return QStringLiteral("Genel"); }};
    // The host watches the state and the run and creates or removes the dialogs as they ask.
    TimelineSheetHost sheets(&host, state, run, engine);
    state.setShowBrand(true);
    ASSERT_NE(sheets.brandDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.brandDialog()->isVisible(); }, 2000));
    // The brand dialog is 380 wide.
    EXPECT_EQ(sheets.brandDialog()->width(), 380);
    TimelineBrandSheet* sheet = sheets.brandSheet();
    ASSERT_NE(sheet, nullptr);
    EXPECT_EQ(sheet->colorField()->text(), "#845CF6");
    EXPECT_EQ(sheet->swatchColor(), QColor(0x84, 0x5C, 0xF6));

    QLineEdit* field = sheet->colorField();
    field->setFocus();
    field->selectAll();
    // Clearing the field stores the empty text at once.
    QTest::keyClick(field, Qt::Key_Backspace);
    EXPECT_EQ(QSettings().value("brand_color").toString(), "");
    QTest::keyClicks(field, "12ab");
    // Not a colour (yet): the setting keeps what it held.
    EXPECT_EQ(QSettings().value("brand_color").toString(), "");
    // While the text is no colour, the swatch falls back to the accent colour.
    EXPECT_EQ(sheet->swatchColor(), DT::accent);
    QTest::keyClicks(field, "EF");
    // Six hex digits make a colour, so this keystroke stores it.
    EXPECT_EQ(QSettings().value("brand_color").toString(), "12abEF");
    EXPECT_EQ(sheet->swatchColor(), QColor(0x12, 0xAB, 0xEF));  // no number sign needed
    field->selectAll();
    QTest::keyClicks(field, "#abc");
    // The short form is no colour to the renderer: refused, and the colour before it stays.
    EXPECT_EQ(sheet->swatchColor(), QColor(0x12, 0xAB, 0xEF));
    // brandMap still carries the last colour that was stored.
    EXPECT_EQ(state.brand().brandMap()->value("color").toString(), "12abEF");

    EXPECT_EQ(sheet->logoButton()->label(), "Choose logo PNG");
    // No logo yet, so the clear button is hidden.
    EXPECT_FALSE(sheet->clearLogoButton()->isVisible());
    nextPick = writeFile("mark.png");
    // The panel hands back mark.png. It is stored as the full path, while the button shows only
    // the file name.
    QTest::mouseClick(sheet->logoButton(), Qt::LeftButton);
    EXPECT_EQ(state.brand().logo(), nextPick);
    EXPECT_EQ(sheet->logoButton()->label(), "mark.png");
    EXPECT_EQ(sheet->logoButton()->color(), DT::accent);
    EXPECT_TRUE(sheet->clearLogoButton()->isVisible());
    QTest::mouseClick(sheet->clearLogoButton(), Qt::LeftButton);
    EXPECT_EQ(state.brand().logo(), "");

    EXPECT_TRUE(sheet->cornerButton("tr")->isChecked());
    QTest::mouseClick(sheet->cornerButton("bl"), Qt::LeftButton);
    // A corner click is stored under brand_corner straight away.
    EXPECT_EQ(QSettings().value("brand_corner").toString(), "bl");
    EXPECT_EQ(sheet->cornerButton("bl")->text(), "Bot-L");

    // Emptying the colour with no logo: no brand at all.
    field->selectAll();
    QTest::keyClick(field, Qt::Key_Backspace);
    // An empty colour is stored, so with no logo the brand map disappears.
    EXPECT_FALSE(state.brand().brandMap());

    // Return closes the sheet through the state, and the host then deletes the dialog.
    QTest::keyClick(field, Qt::Key_Return);
    EXPECT_FALSE(state.showBrand());
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.brandDialog() == nullptr; }, 2000));
}

// The brand logo is kept across sessions: a logo deleted since it was chosen opens the sheet
// named as gone, in orange, with its remove button, instead of as a logo in use.
TEST_F(WidgetsTest, BrandSheetNamesALogoDeletedSinceItWasChosen) {
    EngineClient engine{test::closedPortBase()};
    TimelineAIRun run{engine, [] { return QStringLiteral("Genel"); }};
    const QString logo = writeFile("mark.png");
    state.brand().setLogo(logo);
    // The logo is deleted after it was stored and before the sheet is built, as after a restart.
    ASSERT_TRUE(QFile::remove(logo));
    TimelineSheetHost sheets(&host, state, run, engine);
    state.setShowBrand(true);
    ASSERT_NE(sheets.brandSheet(), nullptr);
    TimelineBrandSheet* sheet = sheets.brandSheet();
    EXPECT_EQ(sheet->logoButton()->label(), "mark.png — no longer there");
    EXPECT_EQ(sheet->logoButton()->color(), DT::orange);
    // isVisibleTo checks against the sheet rather than the screen, since the dialog may not be
    // shown yet.
    EXPECT_TRUE(sheet->clearLogoButton()->isVisibleTo(sheet));
    QTest::mouseClick(sheet->clearLogoButton(), Qt::LeftButton);
    EXPECT_EQ(sheet->logoButton()->label(), "Choose logo PNG");
}

TEST_F(WidgetsTest, AISheetFollowsTheRunAndKeepsGenerateOffUntilReady) {
    // The engine lists no models, so the picker holds only its no-model entry.
    EngineClient engine{test::closedPortBase()};
    TimelineAIRun run{engine, [] { return QStringLiteral("Genel"); }};
    TimelineSheetHost sheets(&host, state, run, engine);
    run.openForNewClip();
    ASSERT_NE(sheets.aiDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.aiDialog()->isVisible(); }, 2000));
    // The AI dialog is 440 wide.
    EXPECT_EQ(sheets.aiDialog()->width(), 440);
    TimelineAISheet* sheet = sheets.aiSheet();
    EXPECT_EQ(sheet->heading()->text(), "Generate a clip");
    EXPECT_EQ(sheet->generateButton()->text(), "Generate");
    ASSERT_EQ(sheet->modelPicker()->count(), 1);
    EXPECT_EQ(sheet->modelPicker()->itemText(0), TimelineAISheet::noModelText);
    EXPECT_EQ(sheet->framesLabel()->text(), "49 frames");
    EXPECT_EQ(sheet->startButton()->label(), "First frame (optional)");
    EXPECT_FALSE(sheet->clearStartButton()->isVisible());
    EXPECT_FALSE(sheet->errorLabel()->isVisible());
    EXPECT_FALSE(sheet->busyRow()->isVisible());

    // Typed text goes into the run as is, and two spaces are still a blank prompt.
    QTest::keyClicks(sheet->promptField(), "  ");
    EXPECT_EQ(run.genPrompt(), "  ");
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    run.setGenModel("wan.ckpt");  // a model the engine listed earlier
    // A model alone is not enough while the prompt is blank.
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    QTest::keyClicks(sheet->promptField(), "sea");
    EXPECT_TRUE(sheet->generateButton()->isEnabled());

    // The slider moves in steps of 8 from 25.
    sheet->framesSlider()->setFocus();
    // Home and End reach 25 and 81, and one Right step adds 8.
    QTest::keyClick(sheet->framesSlider(), Qt::Key_Home);
    EXPECT_EQ(run.genFrames(), 25);
    QTest::keyClick(sheet->framesSlider(), Qt::Key_Right);
    EXPECT_EQ(run.genFrames(), 33);
    EXPECT_EQ(sheet->framesLabel()->text(), "33 frames");
    QTest::keyClick(sheet->framesSlider(), Qt::Key_End);
    EXPECT_EQ(run.genFrames(), 81);

    nextPick = writeFile("first.png");
    // A picked image becomes the start frame, and the button shows a check.
    QTest::mouseClick(sheet->startButton(), Qt::LeftButton);
    EXPECT_EQ(run.genStart(), nextPick);
    EXPECT_EQ(sheet->startButton()->label(), "First frame ✓");
    EXPECT_TRUE(sheet->clearStartButton()->isVisible());
    QTest::mouseClick(sheet->clearStartButton(), Qt::LeftButton);
    EXPECT_FALSE(run.genStart());

    // Cancel closes the sheet but keeps the prompt, unlike a successful run, which clears it.
    QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
    EXPECT_FALSE(run.showGen());
    EXPECT_EQ(run.genPrompt(), "  sea");
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.aiDialog() == nullptr; }, 2000));
}

TEST_F(WidgetsTest, AISheetShowsTheEditAndTheErrorAndHoldsWhileGenerating) {
    test::LoopbackServer server;
    // One failing reply, delayed 400 ms so the busy state can be checked.
    server.replies("POST", "/api/generate/video",
                   {{.status = 500, .body = R"({"detail":"GPU busy."})",
                     .delay = std::chrono::milliseconds(400)}});
    EngineClient engine{QUrl(server.baseUrl())};
    TimelineAIRun run{engine, [] { return QStringLiteral("Genel"); }};
    // Any frame taken goes into the temporary folder.
    run.frameFolder = dir.path();
    TimelineSheetHost sheets(&host, state, run, engine);
    run.setGenModel("wan.ckpt");
    // An edit from a file that does not exist still opens the sheet, and its 48 frames match the 3
    // s row of the frame-count table.
    run.beginAIEdit(0, {QDir(dir.path()).filePath("none.mp4"), 0, 0}, 3.0, 1.0, 0);
    ASSERT_TRUE(QTest::qWaitFor([&] { return sheets.aiSheet() != nullptr; }, 2000));
    TimelineAISheet* sheet = sheets.aiSheet();
    EXPECT_EQ(sheet->heading()->text(), "AI edit — regenerate this shot");
    EXPECT_EQ(sheet->generateButton()->text(), "Regenerate");
    EXPECT_EQ(sheet->framesLabel()->text(), "48 frames");
    QTest::keyClicks(sheet->promptField(), "night");
    QTest::keyClick(sheet->promptField(), Qt::Key_Return);  // Return regenerates
    // While generating, the busy row shows and the prompt, Cancel and Regenerate are disabled.
    ASSERT_TRUE(run.generating());
    EXPECT_TRUE(sheet->busyRow()->isVisible());
    EXPECT_FALSE(sheet->promptField()->isEnabled());
    EXPECT_FALSE(sheet->cancelButton()->isEnabled());
    EXPECT_FALSE(sheet->generateButton()->isEnabled());
    // Escape does not close the dialog while the request runs.
    QTest::keyClick(sheets.aiDialog(), Qt::Key_Escape);
    EXPECT_TRUE(sheets.aiDialog()->isVisible());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !run.generating(); }, 10000));
    EXPECT_TRUE(sheet->errorLabel()->isVisible());
    // The detail of the 500 reply becomes the error text, and the prompt and edit index survive
    // the failure.
    EXPECT_EQ(sheet->errorLabel()->text(), "GPU busy.");
    EXPECT_EQ(run.genPrompt(), "night");
    EXPECT_EQ(run.editIndex(), 0);
    EXPECT_TRUE(sheet->generateButton()->isEnabled());
}

}  // namespace
}  // namespace kelmora
