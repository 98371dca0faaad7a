// The cases gallery on the home page, driven with real clicks against the stand-in engine: the
// cards and their popovers, the ways a choice is applied or asked about, "Set up this mode?"
// followed by a whole apply, the refusal while another kit is being set up, the pictures on the
// cards, deleting saved cases, and a saved case going out to a file and back in.
#include <gtest/gtest.h>

#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>

#include "CasesFixture.h"
#include "Coro.h"
#include "app/window/WindowActions.h"
#include "engine/installer/EngineProcess.h"
#include "kit/StudioModel.h"

#include <QTextDocument>

using namespace kelmora;
using namespace kelmora::test;

namespace {

const QString kJuggernaut = QStringLiteral("juggernaut_xl_ragnarok_q6p_q8p.ckpt");
const QString kSd15 = QStringLiteral("sd_v1.5_f16.ckpt");

QStringList visibleCardIDs(HomeKits* kits) {
    QStringList ids;
    for (CaseCard* card : kits->grid()->cards())
        if (!card->isHidden()) ids.append(card->popoverID());
    return ids;
}

bool inCatalogue(StudioModel& model, const QString& id) {
    const ModelCatalog catalogue = model.effectiveCatalog();
    for (const ModelInfo& m : catalogue.models())
        if (m.id == id) return true;
    return false;
}

void writeCases(const QString& path, const QList<CustomCase>& cases) {
    writeFile(path, CaseFile::encode(cases));
}

// A button's text as drawn: "&&" shows as "&", a single "&" marks a shortcut letter.
QString shownText(const QAbstractButton* button) {
    QString out;
    const QString text = button->text();
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == u'&' && i + 1 < text.size()) ++i;
        out += text[i];
    }
    return out;
}

// Leaves the home page and comes back, as the rail would.
void revisitHome(CasesFixture& t) {
    t.state().workspace().setShowHome(false);
    QCoreApplication::processEvents();
    t.state().workspace().setShowHome(true);
    waitUntil([] { return false; }, 50);
}

}  // namespace

TEST(HomeKits, TheGridListsTheBuiltInCasesThenFeaturedOnlyWithTheFeedThenMyCases) {
    CasesFixture t;
    HomeKits* kits = t.kits();
    ASSERT_TRUE(kits);
    EXPECT_EQ(visibleCardIDs(kits),
              (QStringList{"fastcurious", "portraitpro", "creator", "animation", "mycases"}));
    EXPECT_EQ(t.card("fastcurious")->title(), "Fast & Curious");
    EXPECT_EQ(t.card("fastcurious")->description(), "Speed-first — explore ideas in seconds");
    EXPECT_EQ(t.card("fastcurious")->countLine(), "3 modes ›");
    EXPECT_EQ(t.card("portraitpro")->countLine(), "4 modes ›");
    EXPECT_EQ(t.card("mycases")->countLine(), "Save current ›");
    EXPECT_FALSE(kits->badge()->isVisible());
    // The 952 px inside the column hold four cards of at least 215 px, 14 apart; the fifth
    // starts the next row.
    const QRect first = t.card("fastcurious")->geometry();
    const QRect fourth = t.card("animation")->geometry();
    EXPECT_GE(first.width(), CaseCard::minimumWidth);
    EXPECT_EQ(first.height(), CaseCard::minimumHeight);
    EXPECT_EQ(fourth.top(), first.top());
    EXPECT_EQ(t.card("portraitpro")->geometry().left(), first.right() + 1 + 14);
    EXPECT_EQ(t.card("mycases")->geometry().topLeft(),
              QPoint(0, first.bottom() + 1 + CaseCardGrid::spacing));

    // The feed's cached copy arrives: the Featured card slots in before My Cases.
    writeCases(supportFile(RemoteCasesFeed::cacheFileName),
               {savedCase("spring-1", "Spring pastels", kSd15),
                savedCase("spring-2", "Neon nights", kJuggernaut, "fast")});
    revisitHome(t);
    EXPECT_EQ(visibleCardIDs(kits), (QStringList{"fastcurious", "portraitpro", "creator",
                                                 "animation", "featured", "mycases"}));
    EXPECT_EQ(t.card("featured")->countLine(), "2 packs ›");
    t.clickCard("featured");
    auto* list = t.openList<FeaturedCaseList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().size(), 2);
    EXPECT_EQ(list->rows()[0]->text(), "Spring pastels");
    EXPECT_EQ(list->rows()[0]->detail(), "sd_v1.5_f16");
    // Featured rows carry no readiness mark.
    EXPECT_EQ(list->rows()[1]->markText(), "");

    // A badge names the last applied case.
    t.state().settings().setActiveCaseLabel("Portrait Pro · Signature");
    EXPECT_TRUE(kits->badge()->isVisible());
    EXPECT_EQ(kits->badge()->text(), "Portrait Pro · Signature");
}

TEST(HomeKits, OnePopoverAtATimeWithEachKitMarkedReadyOrItsDownload) {
    CasesFixture t;
    t.clickCard("creator");
    EXPECT_EQ(t.home().expandedCase(), "creator");
    auto* kitsList = t.openList<CaseKitList>();
    ASSERT_TRUE(kitsList);
    QStringList marks;
    for (CaseRow* row : kitsList->rows()) marks.append(row->text() + "=" + row->markText());
    EXPECT_EQ(marks, (QStringList{"Social clip=~5 GB", "Podcast voice=Ready",
                                  "Influencer starter=Ready"}));

    // Another card: the first popover closes on the press outside it, the new one opens.
    t.clickCard("mycases");
    EXPECT_EQ(t.home().expandedCase(), "mycases");
    auto* mine = t.openList<MyCasesList>();
    ASSERT_TRUE(mine);
    EXPECT_TRUE(mine->rows().isEmpty());
    EXPECT_FALSE(mine->divider());
    EXPECT_FALSE(mine->exportButton()->isEnabled());
    EXPECT_TRUE(mine->importButton()->isEnabled());

    // Escape closes it.
    QTest::keyClick(t.kits()->popover(), Qt::Key_Escape);
    EXPECT_FALSE(t.home().expandedCase());
    EXPECT_FALSE(t.kits()->popover());
}

// A click on the card whose popover is open closes it, as a menu button's click does; the next
// click opens it again. Every kind of card does so.
TEST(HomeKits, AClickOnTheOpenCardClosesItsPopoverAndTheNextOpensItAgain) {
    struct Case {
        const char* card;
        std::function<bool(CasesFixture&)> open;
    };
    const std::vector<Case> cases = {
        {"creator", [](CasesFixture& t) { return t.openList<CaseKitList>() != nullptr; }},
        {"featured", [](CasesFixture& t) { return t.openList<FeaturedCaseList>() != nullptr; }},
        {"mycases", [](CasesFixture& t) { return t.openList<MyCasesList>() != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.card);
        CasesFixture t([] {
            writeCases(supportFile(RemoteCasesFeed::cacheFileName),
                       {savedCase("spring-1", "Spring pastels", kSd15)});
        });
        ASSERT_TRUE(t.card(c.card) && t.card(c.card)->isVisible());
        t.clickCard(c.card);
        EXPECT_EQ(t.home().expandedCase(), c.card);
        EXPECT_TRUE(c.open(t));

        t.clickCard(c.card);
        EXPECT_FALSE(t.home().expandedCase());
        EXPECT_FALSE(t.kits()->popover());

        t.clickCard(c.card);
        EXPECT_EQ(t.home().expandedCase(), c.card);
        EXPECT_TRUE(c.open(t));
    }
}

// Behind the home page the photo studio's Settings column is open, as on a first start; the
// audio kit enters its studio as the mode menu does, so that column is not left beside it.
TEST(HomeKits, AReadyKitIsAppliedAtOnceWithItsCaseTitle) {
    CasesFixture t;
    t.state().workspace().setLeftPanel(LeftPanel::config);
    t.state().workspace().setShowLeftPanel(true);
    t.choose("creator", "caseKitRow.cr-voice");
    EXPECT_FALSE(t.home().expandedCase());
    EXPECT_FALSE(t.setUpDialog());
    ASSERT_TRUE(t.applied());
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "Creator Studio · Podcast voice");
    EXPECT_EQ(t.state().workspace().appMode(), AppMode::audio);
    EXPECT_FALSE(t.state().workspace().showLeftPanel());
    EXPECT_EQ(t.shownToasts().last(),
              "✓ Creator Studio · Podcast voice — type a script and pick a voice");
}

TEST(HomeKits, AKitThatNeedsDownloadsAsksFirstAndCancelChangesNothing) {
    // No applied case left by earlier tests of this program.
    CasesFixture t([] { QSettings().remove(QStringLiteral("activeCaseLabel")); });
    t.model().setSteps(33);
    const qsizetype before = t.shownToasts().size();
    t.choose("portraitpro", "caseKitRow.pp-balanced");
    EXPECT_FALSE(t.home().expandedCase());
    ASSERT_TRUE(t.home().confirmKit());
    EXPECT_EQ(t.home().confirmKit()->id, "pp-balanced");
    QMessageBox* box = t.setUpDialog();
    ASSERT_TRUE(box);
    EXPECT_EQ(box->text(), "Set up this mode?");
    EXPECT_EQ(box->informativeText(),
              "Signature: 20 steps — the sweet spot. Everything downloads once and is "
              "configured automatically.");
    EXPECT_EQ(shownText(box->findChild<QPushButton*>("setUpDownload")),
              "Download & set up (~6.5 GB one-time)");

    t.answerSetUp(false);
    EXPECT_FALSE(t.home().confirmKit());
    EXPECT_FALSE(t.gallery().kitBusy());
    waitUntil([] { return false; }, 100);
    EXPECT_EQ(t.model().steps(), 33);
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "");
    EXPECT_EQ(t.shownToasts().size(), before);

    // The first-run chips and the composer ask through the same question.
    t.f->context().actions.startKit("an-max");
    ASSERT_TRUE(t.setUpDialog());
    EXPECT_EQ(t.home().confirmKit()->id, "an-max");
    t.answerSetUp(false);
    t.f->context().actions.startKit("cr-persona");
    EXPECT_FALSE(t.setUpDialog());
    ASSERT_TRUE(t.applied());
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "Creator Studio · Influencer starter");
}

TEST(HomeKits, SetUpThisModeThenApplyDownloadsTheCheckpointAndAcceleratorEndToEnd) {
    CasesFixture t;
    t.model().setPrompt("");
    ASSERT_FALSE(inCatalogue(t.model(), kJuggernaut));
    const qsizetype before = t.shownToasts().size();
    t.choose("fastcurious", "caseKitRow.fc-real");
    t.answerSetUp(true);
    EXPECT_FALSE(t.home().confirmKit());
    ASSERT_TRUE(t.applied());

    EXPECT_EQ(t.shownToasts().mid(before),
              (QStringList{"Kit: downloading the model — progress in Models…",
                           "Kit: downloading the accelerator…",
                           "✓ Fast & Curious · Quick & Real is ready — edit the starter prompt and "
                           "generate"}));
    WindowSettings& settings = t.state().settings();
    EXPECT_EQ(settings.fastMode(), "fast");
    EXPECT_TRUE(settings.photorealBoost());
    EXPECT_EQ(settings.activeCaseLabel(), "Fast & Curious · Quick & Real");
    EXPECT_EQ(settings.activeCaseID(), "fc-real");
    EXPECT_TRUE(t.f->view().engineProcess().fastTiers().value("fast").installed);
    StudioModel& model = t.model();
    EXPECT_EQ(model.selectedModelID(), kJuggernaut);
    EXPECT_EQ(model.steps(), 8);
    EXPECT_DOUBLE_EQ(model.guidance(), 5.0);
    EXPECT_EQ(model.prompt(),
              "portrait of a woman with freckles, golden hour light, candid street photo");
    // The downloaded checkpoint is one of the engine's models, so the choice holds when the
    // engine's list is read again.
    EXPECT_TRUE(inCatalogue(model, kJuggernaut));
    model.setEngineModels(run(t.client().localModels()));
    EXPECT_EQ(model.selectedModelID(), kJuggernaut);
    // Image kits stay on the home page; the kit's rows now read "Ready".
    EXPECT_TRUE(t.state().workspace().showHome());
    t.clickCard("fastcurious");
    auto* list = t.openList<CaseKitList>();
    ASSERT_TRUE(list);
    EXPECT_EQ(list->rows()[1]->markText(), "Ready");
    EXPECT_EQ(list->rows()[2]->markText(), "~6.9 GB");  // needs the turbo tier too
}

TEST(HomeKits, FeaturedAndSavedCasesAreAppliedWithTheirCaseTitles) {
    CasesFixture t([] {
        writeCases(
            supportFile(RemoteCasesFeed::cacheFileName),
            {savedCase("pastels", "Spring pastels", kSd15), savedCase("noir", "Noir", kSd15)});
        writeCases(supportFile(CustomCaseStore::fileName),
                   {savedCase("custom-AAAAAA", "Client look", kSd15)});
    });
    // Not ready yet: asked with the size "custom", applied under its own title alone.
    t.choose("featured", "featuredRow.pastels");
    ASSERT_TRUE(t.setUpDialog());
    EXPECT_EQ(shownText(t.setUpDialog()->findChild<QPushButton*>("setUpDownload")),
              "Download & set up (custom one-time)");
    // While it downloads, its row in the reopened popover shows it being set up.
    bool looked = false;
    t.lookWhileApplying([&] {
        looked = true;
        t.clickCard("featured");
        auto* list = t.openList<FeaturedCaseList>();
        ASSERT_TRUE(list);
        EXPECT_TRUE(list->rows()[0]->isBusy());
        EXPECT_FALSE(list->rows()[1]->isBusy());
        t.home().setExpandedCase(std::nullopt);
    });
    t.answerSetUp(true);
    ASSERT_TRUE(t.applied());
    t.stopLooking();
    EXPECT_TRUE(looked);
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "Spring pastels");
    EXPECT_EQ(t.state().settings().activeCaseID(), "pastels");
    EXPECT_EQ(t.model().steps(), 12);

    // Now ready: a featured case is applied at once as "Featured", a saved one alone.
    t.choose("featured", "featuredRow.noir");
    EXPECT_FALSE(t.setUpDialog());
    ASSERT_TRUE(t.applied());
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "Featured · Noir");
    t.choose("mycases", "myCaseRow.custom-AAAAAA");
    EXPECT_FALSE(t.setUpDialog());
    ASSERT_TRUE(t.applied());
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "Client look");
    EXPECT_EQ(t.shownToasts().last(),
              "✓ Client look is ready — edit the starter prompt and generate");
}

TEST(HomeKits, WhileAKitIsSetUpTheBuiltInCardsWaitAndASecondApplyIsRefused) {
    QTemporaryDir pictures;
    const QString picture = pictures.filePath("preview.png");
    QImage(64, 64, QImage::Format_RGB32).save(picture);
    QSettings().setValue("casePreview.pp-max", picture);
    QSettings().setValue("casePreview.fc-rush", picture);
    QSettings().setValue("casePreview.an-fast", pictures.filePath("deleted.png"));
    CasesFixture t([] {
        writeCases(supportFile(CustomCaseStore::fileName),
                   {savedCase("custom-AAAAAA", "Voice notes", "")});
    });
    EXPECT_EQ(t.card("portraitpro")->picturePath(), picture);
    EXPECT_EQ(t.card("fastcurious")->picturePath(), picture);
    EXPECT_FALSE(t.card("animation")->picturePath());
    EXPECT_FALSE(t.card("creator")->picturePath());

    // Looks at the gallery while the download is followed, then tries a second apply.
    bool looked = false;
    t.lookWhileApplying([&] {
        looked = true;
        EXPECT_EQ(t.gallery().kitBusy(), "pp-balanced");
        EXPECT_TRUE(t.card("portraitpro")->showsSpinner());
        EXPECT_FALSE(t.card("portraitpro")->picturePath());
        EXPECT_EQ(t.card("fastcurious")->picturePath(), picture);
        for (const char* id : {"fastcurious", "portraitpro", "creator", "animation"})
            EXPECT_FALSE(t.card(id)->isEnabled()) << id;
        EXPECT_TRUE(t.card("mycases")->isEnabled());
        // A disabled card opens nothing.
        t.clickCard("creator");
        EXPECT_FALSE(t.home().expandedCase());
        // A saved case still opens and is chosen, and the applier turns it away.
        t.choose("mycases", "myCaseRow.custom-AAAAAA");
        EXPECT_EQ(t.shownToasts().last(),
                  "Still setting up “Signature” — try again when it's ready.");
    });
    t.choose("portraitpro", "caseKitRow.pp-balanced");
    t.answerSetUp(true);
    ASSERT_TRUE(t.applied());
    t.stopLooking();
    EXPECT_TRUE(looked);
    EXPECT_EQ(t.state().settings().activeCaseLabel(), "Portrait Pro · Signature");
    EXPECT_TRUE(t.card("creator")->isEnabled());
    EXPECT_FALSE(t.card("portraitpro")->showsSpinner());
    EXPECT_EQ(t.card("portraitpro")->picturePath(), picture);
}

TEST(HomeKits, DeletingASavedCaseRemovesEveryCopyOfItsIdAndKeepsThePopoverOpen) {
    const QString file = supportFile(CustomCaseStore::fileName);
    CasesFixture t([&] {
        // A hand-edited file holding one id twice.
        writeCases(file, {savedCase("custom-AAAAAA", "Keep", kSd15),
                          savedCase("custom-BBBBBB", "Twice", kSd15),
                          savedCase("custom-BBBBBB", "Twice again", kSd15)});
    });
    EXPECT_EQ(t.card("mycases")->countLine(), "3 saved ›");
    const qsizetype before = t.shownToasts().size();
    t.clickCard("mycases");
    auto* list = t.openList<MyCasesList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().size(), 3);
    EXPECT_TRUE(list->divider());
    EXPECT_TRUE(list->exportButton()->isEnabled());

    // The trash button only asks; "Cancel" keeps the case, "Delete" removes it.
    t.deleteSavedCase("custom-BBBBBB", false);
    EXPECT_EQ(t.gallery().store().customCases().size(), 3);
    t.clickInPopover("deleteCase.custom-BBBBBB");
    ASSERT_TRUE(t.dialogs().deleteDialog());
    EXPECT_EQ(t.dialogs().deleteDialog()->textFormat(), Qt::PlainText);
    EXPECT_TRUE(t.dialogs().deleteDialog()->informativeText().contains("“Twice”"));
    EXPECT_EQ(t.gallery().store().customCases().size(), 3);
    t.dialogs().deleteDialog()->reject();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    t.deleteSavedCase("custom-BBBBBB");
    EXPECT_EQ(t.home().expandedCase(), "mycases");
    list = t.openList<MyCasesList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().size(), 1);
    EXPECT_EQ(list->rows()[0]->text(), "Keep");
    EXPECT_EQ(CaseFile::decode(readFile(file)),
              (QList<CustomCase>{savedCase("custom-AAAAAA", "Keep", kSd15)}));
    EXPECT_EQ(t.card("mycases")->countLine(), "1 saved ›");

    // The last one through the gallery, answered the same way.
    t.gallery().requestDelete("custom-AAAAAA");
    ASSERT_TRUE(t.dialogs().deleteDialog());
    t.dialogs().deleteDialog()->findChild<QAbstractButton*>("deleteCaseConfirm")->click();
    QCoreApplication::processEvents();
    list = t.openList<MyCasesList>();
    ASSERT_TRUE(list);
    EXPECT_TRUE(list->rows().isEmpty());
    EXPECT_FALSE(list->divider());
    EXPECT_FALSE(list->exportButton()->isEnabled());
    EXPECT_EQ(t.card("mycases")->countLine(), "Save current ›");
    EXPECT_EQ(readFile(file), "[]");
    EXPECT_EQ(t.shownToasts().size(), before);
}

TEST(HomeKits, CaseTitlesThatLookLikeMarkupShowAsWritten) {
    const QString file = supportFile(CustomCaseStore::fileName);
    const QList<QString> titles{"<b>Bold</b> & <i>more</i>", "<img src=\"x\">", "a &lt; b"};
    CasesFixture t([&] {
        QList<CustomCase> cases;
        for (qsizetype i = 0; i < titles.size(); ++i)
            cases << savedCase(QStringLiteral("custom-MARK%1").arg(i), titles[i], kSd15);
        writeCases(file, cases);
    });
    t.clickCard("mycases");
    auto* list = t.openList<MyCasesList>();
    ASSERT_TRUE(list);
    ASSERT_EQ(list->rows().size(), titles.size());
    for (qsizetype i = 0; i < titles.size(); ++i) {
        CaseRow* row = list->rows()[i];
        EXPECT_EQ(row->text(), titles[i]);
        // What the tooltip shows, once Qt has read it.
        QTextDocument shown;
        shown.setHtml(row->toolTip());
        const CustomCase& saved = t.gallery().store().customCases()[i];
        EXPECT_EQ(shown.toPlainText(), titles[i] + "\n" + CasesGallery::modelLine(saved))
            << titles[i].toStdString();
    }
    // The saved cases file is the process's own: leave none for the next test.
    QFile::remove(file);
}

TEST(HomeKits, NameYourCaseOpensEmptyAndAnEmptyNameSavesAsMySetup) {
    CasesFixture t;
    t.choose("mycases", "saveCurrentCase");
    EXPECT_FALSE(t.home().expandedCase());
    QDialog* alert = t.dialogs().nameAlert();
    ASSERT_TRUE(alert);
    auto* field = alert->findChild<QLineEdit*>("caseName");
    EXPECT_EQ(field->placeholderText(), "e.g. Client X product look");
    QTest::keyClicks(field, "Half typed");
    QTest::keyClick(alert, Qt::Key_Escape);
    EXPECT_FALSE(t.home().askCaseName());
    EXPECT_TRUE(t.gallery().store().customCases().isEmpty());

    t.choose("mycases", "saveCurrentCase");
    alert = t.dialogs().nameAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->findChild<QLineEdit*>("caseName")->text(), "");
    QTest::mouseClick(alert->findChild<QPushButton*>("saveCase"), Qt::LeftButton);
    EXPECT_FALSE(t.home().askCaseName());
    EXPECT_EQ(t.shownToasts().last(), "✓ Saved as case: My setup");
    ASSERT_EQ(t.gallery().store().customCases().size(), 1);
    EXPECT_EQ(t.card("mycases")->countLine(), "1 saved ›");
}

TEST(HomeKits, ASavedCaseSurvivesExportAndImport) {
    // No saved cases left by earlier tests of this program.
    CasesFixture t([] { QFile::remove(supportFile(CustomCaseStore::fileName)); });
    StudioModel& model = t.model();
    model.setSelectedModelID(kSd15);
    model.setSteps(14);
    model.setGuidance(5.5);
    model.setPrompt("lighthouse at dusk");
    t.state().settings().setFastMode("turbo");
    t.state().settings().setPhotorealBoost(true);

    t.choose("mycases", "saveCurrentCase");
    QDialog* alert = t.dialogs().nameAlert();
    ASSERT_TRUE(alert);
    QTest::keyClicks(alert->findChild<QLineEdit*>("caseName"), "Client X look");
    QTest::keyClick(alert->findChild<QLineEdit*>("caseName"), Qt::Key_Return);
    EXPECT_EQ(t.shownToasts().last(), "✓ Saved as case: Client X look");
    ASSERT_EQ(t.gallery().store().customCases().size(), 1);
    const CustomCase saved = t.gallery().store().customCases().first();
    EXPECT_EQ(saved.modelCkpt, kSd15);
    EXPECT_EQ(saved.fastTier, "turbo");
    EXPECT_TRUE(saved.photoreal);

    // Export: the save dialog suggests the file name; the written file holds the case.
    t.choose("mycases", "exportCases");
    EXPECT_FALSE(t.home().expandedCase());
    QFileDialog* save = t.dialogs().fileDialog();
    ASSERT_TRUE(save);
    EXPECT_EQ(save->acceptMode(), QFileDialog::AcceptSave);
    ASSERT_FALSE(save->selectedFiles().isEmpty());
    EXPECT_TRUE(save->selectedFiles().first().endsWith("/kelmora-cases.json"));
    QTemporaryDir out;
    const QString path = out.filePath("shared-cases.json");
    save->selectFile(path);
    static_cast<QDialog*>(save)->accept();
    EXPECT_EQ(t.shownToasts().last(), "✓ Cases exported — share the file with anyone");
    EXPECT_EQ(CaseFile::decode(readFile(path)), QList<CustomCase>{saved});

    // Gone from the list, then back from the file.
    t.clickCard("mycases");
    t.deleteSavedCase(saved.id);
    EXPECT_TRUE(t.gallery().store().customCases().isEmpty());
    t.clickInPopover("importCases");
    QFileDialog* open = t.dialogs().fileDialog();
    ASSERT_TRUE(open);
    EXPECT_EQ(open->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(open->nameFilters(), QStringList{"JSON files (*.json)"});
    open->selectFile(path);
    static_cast<QDialog*>(open)->accept();
    EXPECT_EQ(t.shownToasts().last(), "✓ Imported 1 case(s)");
    EXPECT_EQ(t.gallery().store().customCases(), QList<CustomCase>{saved});
    EXPECT_EQ(t.card("mycases")->countLine(), "1 saved ›");

    // The same file again adds nothing; cancelling the dialog says nothing.
    t.choose("mycases", "importCases");
    t.dialogs().fileDialog()->selectFile(path);
    static_cast<QDialog*>(t.dialogs().fileDialog())->accept();
    EXPECT_EQ(t.shownToasts().last(), "All of those cases were already here.");
    const qsizetype toasts = t.shownToasts().size();
    t.choose("mycases", "importCases");
    t.dialogs().fileDialog()->reject();
    EXPECT_EQ(t.shownToasts().size(), toasts);
}

// A case that breaks the rules was in the file when the window opened: the first visit tells
// the user the file was kept aside, and the case read beside it stays listed after a restart.
TEST(HomeKits, AFileSetAsideAsTheWindowOpenedIsToldOnTheFirstVisit) {
    const QString file = supportFile(CustomCaseStore::fileName);
    {
        CasesFixture t([&] {
            writeCases(file, {savedCase("custom-AAAAAA", "One", kSd15),
                              savedCase("custom-BBBBBB", "Two", "../../x.ckpt")});
        });
        EXPECT_EQ(t.card("mycases")->countLine(), "1 saved ›");
        ASSERT_FALSE(t.shownToasts().isEmpty());
        EXPECT_TRUE(t.shownToasts().last().startsWith("Your saved cases file couldn't be read."));
        const qsizetype told = t.shownToasts().size();
        revisitHome(t);
        EXPECT_EQ(t.shownToasts().size(), told) << "told once";
    }
    CasesFixture again;
    EXPECT_EQ(again.card("mycases")->countLine(), "1 saved ›");
}

TEST(HomeKits, EachVisitReadsTheSavedCasesAgainAndToldAboutAnUnreadableFile) {
    const QString file = supportFile(CustomCaseStore::fileName);
    CasesFixture t([&] { writeCases(file, {savedCase("custom-AAAAAA", "One", kSd15)}); });
    EXPECT_EQ(t.card("mycases")->countLine(), "1 saved ›");

    // Changed on disk between two visits: picked up.
    writeCases(
        file, {savedCase("custom-AAAAAA", "One", kSd15), savedCase("custom-BBBBBB", "Two", kSd15)});
    revisitHome(t);
    EXPECT_EQ(t.card("mycases")->countLine(), "2 saved ›");

    // No longer readable: the list stays, the file is kept aside, the user hears of it, and the
    // cases the list shows as saved are in the fresh file, so a restart lists them too.
    writeFile(file, "[{\"id\": ");
    revisitHome(t);
    EXPECT_EQ(t.card("mycases")->countLine(), "2 saved ›");
    ASSERT_FALSE(t.shownToasts().isEmpty());
    EXPECT_TRUE(t.shownToasts().last().startsWith("Your saved cases file couldn't be read."));
    EXPECT_EQ(CustomCaseStore(file).customCases().size(), 2);
}

// A card near the window's foot opens its popover above it rather than pushed up over it (at
// 1920×1080 the cases sit at the foot of the page as it opens); with room below, it opens below
// as before. Either way the card it belongs to stays in sight.
TEST(HomeKits, APopoverOpensOnTheSideOfItsCardWithRoomAndNeverCoversIt) {
    CasesFixture t;
    t.f->app->window().resize(1920, 1080);
    t.f->page()->scrollArea()->verticalScrollBar()->setValue(0);
    QCoreApplication::processEvents();
    QWidget* host = &t.f->view();
    const auto rectIn = [host](QWidget* w) {
        return QRect(w->mapTo(host, QPoint(0, 0)), w->size());
    };
    const struct {
        const char* what;
        bool scrollToCard;
        Popover::Edge edge;
    } cases[] = {
        {"the page as it opens: the card at the foot", false, Popover::Edge::above},
        {"the card scrolled up to the top", true, Popover::Edge::below},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CaseCard* card = t.card("portraitpro");
        ASSERT_TRUE(card);
        if (c.scrollToCard) {
            QScrollArea* scroll = t.f->page()->scrollArea();
            scroll->verticalScrollBar()->setValue(card->mapTo(scroll->widget(), QPoint()).y() - 20);
            QCoreApplication::processEvents();
        }
        ASSERT_TRUE(host->rect().contains(rectIn(card))) << "the card is not all on screen";
        QTest::mouseClick(card, Qt::LeftButton, {}, card->rect().center());
        ASSERT_TRUE(t.openList<CaseKitList>());
        Popover* pop = t.kits()->popover();
        EXPECT_EQ(pop->edge(), c.edge);
        // The card itself, less the popover's shadow margin round its glass.
        EXPECT_FALSE(rectIn(pop).adjusted(10, 10, -10, -10).intersects(rectIn(card)));
        QTest::keyClick(pop, Qt::Key_Escape);
        EXPECT_FALSE(t.home().expandedCase());
    }
}
