// The logo studio in a whole window on the stand-in engine, driven with real clicks and keys:
// the screen's defaults and what each kind shows, the reference controls, generation into the
// grid, selection, and the exports of a logo.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QSlider>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include "Coro.h"
#include "TestEnv.h"
#include "app/design/GlassTabs.h"
#include "app/design/SymbolButton.h"
#include "app/logo/LogoView.h"
#include "app/product/ChoiceChip.h"
#include "app/product/CountStepper.h"
#include "app/product/FreshStudioHost.h"
#include "app/shell/StudioCommands.h"
#include "app/shell/StudioWindow.h"
#include "app/window/WorkspaceArea.h"
#include "kit/AppPaths.h"
#include "tests/app/product/AppLook.h"
#include "tests/app/product/FifoProbe.h"
#include "tests/app/window/WindowFixture.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

void clickSegment(GlassTabs* tabs, int index) {
    QCoreApplication::processEvents();  // a bar just shown is laid out first
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->segmentRects()[index].center().toPoint());
}

struct LogoWindow : ::testing::Test {
    WindowFixture w;
    QTemporaryDir files;
    QString fileAnswer, folderAnswer, saveAnswer;
    QStringList suggested;

    explicit LogoWindow(StandinEngine::Options engineOptions = {})
        : w(false, std::move(engineOptions)) {
        w.app->window().resize(1560, 940);
        w.app->window().show();
    }
    LogoView* open() {
        w.state().workspace().setShowHome(false);
        w.state().workspace().setAppMode(AppMode::logo);
        QCoreApplication::processEvents();
        LogoView* view = w.view().findChild<LogoView*>();
        if (!view) return nullptr;
        view->panels().openFile = [this](QWidget*, const QString&, const QString&,
                                         FilePanels::Done done) {
            if (!fileAnswer.isEmpty()) done(fileAnswer);
        };
        view->panels().openFolder = [this](QWidget*, const QString&, const QString& button,
                                           FilePanels::Done done) {
            suggested << button;
            if (!folderAnswer.isEmpty()) done(folderAnswer);
        };
        view->panels().saveFile = [this](QWidget*, const QString&, const QString& name,
                                         const QString&, FilePanels::Done done) {
            suggested << name;
            if (!saveAnswer.isEmpty()) done(saveAnswer);
        };
        // The styles and fonts arrive from the engine (or not) right after the screen opens.
        waitUntil([view] { return !view->studio().state().styles.isEmpty(); });
        return view;
    }
    void goOnline() {
        run(w.view().engineProcess().autoStartEngineOnce());
        // The window may have asked first: its answer lands a moment later.
        EngineClient& engine = w.context().engine();
        waitUntil([&engine] { return engine.online(); });
        ASSERT_TRUE(engine.online());
    }
    // Clicks an export action and waits until its work on the worker pool has ended.
    void exportWith(LogoView* view, QAbstractButton* action) {
        QSignalSpy ended(&view->studio(), &LogoStudio::exportEnded);
        QTest::mouseClick(action, Qt::LeftButton);
        // Work that ends at once (the pool ran it before the click returned) has already said so.
        ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000));
    }
    void generate(LogoView* view) {
        QSignalSpy ended(&view->studio(), &LogoStudio::generationEnded);
        QTest::mouseClick(view->generateButton(), Qt::LeftButton);
        ASSERT_TRUE(ended.wait(30000));
    }
};

// An engine that takes a while over each logo run.
struct SlowLogoWindow : LogoWindow {
    SlowLogoWindow() : LogoWindow(StandinEngine::Options{.workMs = 1500}) {}
};

QStringList chipTexts(const QList<ChoiceChip*>& chips, bool onlySelected) {
    QStringList out;
    for (ChoiceChip* c : chips)
        if (!onlySelected || c->isSelected()) out << c->objectName();
    return out;
}

}  // namespace

TEST_F(LogoWindow, AFreshScreenShowsTheDefaults) {
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    w.context().engine().setOnline(false);
    EXPECT_EQ(view->kindTabs()->selection().toString(), "lettermark");
    EXPECT_EQ(view->kindHint()->text(), "A letter or short word, styled in the chosen material.");
    EXPECT_EQ(view->textTitle()->text(), "Text");
    EXPECT_EQ(view->textField()->toPlainText(), "S");
    EXPECT_EQ(chipTexts(view->styleChips(), true), QStringList{"crystal"});
    EXPECT_FALSE(view->styleChips().isEmpty());
    EXPECT_EQ(view->colorField()->text(), "violet");
    EXPECT_EQ(view->modelMenu()->currentText(), "Crystal / gem");
    EXPECT_EQ(view->countTitle()->text(), "Variations: 2");
    EXPECT_FALSE(view->transparentSwitch()->isChecked());
    EXPECT_EQ(view->referenceButton()->text(), "Attach…");
    EXPECT_FALSE(view->referenceDetails()->isVisibleTo(view));
    EXPECT_EQ(view->fontTitle()->text(), "Font — exact letterform (optional)");
    EXPECT_EQ(view->fontMenu()->itemText(0), "Auto (AI draws it)");
    EXPECT_EQ(view->fontMenu()->currentIndex(), 0);
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view));
    EXPECT_TRUE(view->offlineLine()->isVisibleTo(view));
    EXPECT_EQ(view->offlineLine()->text(), "Engine is offline — start it to generate.");
    EXPECT_FALSE(view->generateButton()->isEnabled());
}

TEST_F(LogoWindow, EachKindShowsItsOwnSections) {
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    clickSegment(view->kindTabs(), 2);  // Wordmark
    EXPECT_EQ(view->studio().state().kind, "wordmark");
    EXPECT_FALSE(view->styleSection()->isVisibleTo(view));
    EXPECT_FALSE(view->modelSection()->isVisibleTo(view));
    EXPECT_FALSE(view->countTitle()->isVisibleTo(view));
    EXPECT_FALSE(view->referenceSection()->isVisibleTo(view));
    EXPECT_EQ(view->fontTitle()->text(), "Font (required)");
    EXPECT_EQ(view->fontMenu()->itemText(0), "Pick a font…");
    EXPECT_EQ(view->kindHint()->text(),
              "Your text set in an exact font — a clean brand wordmark, no AI.");

    clickSegment(view->kindTabs(), 1);  // Symbol
    EXPECT_FALSE(view->fontSection()->isVisibleTo(view));
    EXPECT_FALSE(view->referenceSection()->isVisibleTo(view));
    EXPECT_TRUE(view->styleSection()->isVisibleTo(view));
    EXPECT_EQ(view->textTitle()->text(), "Describe the symbol");
    EXPECT_EQ(view->textField()->placeholderText(), "a five-petal flower, heart petals");
    EXPECT_EQ(view->textField()->font().pixelSize(), 13);

    clickSegment(view->kindTabs(), 0);
    EXPECT_TRUE(view->referenceSection()->isVisibleTo(view));
    EXPECT_EQ(view->textField()->font().pixelSize(), 15);
}

TEST_F(LogoWindow, ReferenceStepperAndTextRules) {
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    fileAnswer = files.filePath("ref.png");
    QImage ref(32, 32, QImage::Format_RGB32);
    ref.fill(Qt::red);
    ASSERT_TRUE(ref.save(fileAnswer));
    QTest::mouseClick(view->referenceButton(), Qt::LeftButton);
    EXPECT_EQ(view->referenceButton()->text(), "Change…");
    EXPECT_TRUE(view->referenceClear()->isVisibleTo(view));
    EXPECT_EQ(view->referenceName()->text(), "ref.png");
    EXPECT_EQ(view->referenceSlider()->value(), 60);
    QTest::keyClick(view->referenceSlider(), Qt::Key_Home);
    EXPECT_DOUBLE_EQ(view->studio().state().referenceStrength, 0.2);
    QTest::mouseClick(view->referenceClear(), Qt::LeftButton);
    EXPECT_FALSE(view->referenceDetails()->isVisibleTo(view));
    EXPECT_FALSE(view->studio().state().referencePath);

    CountStepper* count = view->countStepper();
    for (int i = 0; i < 8; ++i) QTest::mouseClick(count->plusButton(), Qt::LeftButton);
    EXPECT_EQ(view->countTitle()->text(), "Variations: 6");
    for (int i = 0; i < 8; ++i) QTest::mouseClick(count->minusButton(), Qt::LeftButton);
    EXPECT_EQ(view->studio().state().count, 1);

    EXPECT_TRUE(view->generateButton()->isEnabled());
    view->textField()->selectAll();
    QTest::keyClicks(view->textField(), "   ");
    EXPECT_FALSE(view->generateButton()->isEnabled());
    QTest::keyClicks(view->textField(), "K");
    EXPECT_TRUE(view->generateButton()->isEnabled());

    QTest::keyClick(view->modelMenu(), Qt::Key_Home);
    EXPECT_EQ(view->studio().state().modelID, std::nullopt);
}

TEST_F(LogoWindow, GeneratedLogosFillTheGridAndCanBeSelected) {
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    // The engine's own lists replace the built-in ones.
    EXPECT_TRUE(waitUntil([view] { return view->fontMenu()->count() > 1; }));
    generate(view);
    ASSERT_EQ(view->cells().size(), 2);
    EXPECT_FALSE(view->emptyState()->isVisibleTo(view));
    for (LogoCell* cell : view->cells()) {
        EXPECT_EQ(cell->actions().size(), 4);  // save, .icns, pack, reveal
        EXPECT_TRUE(waitUntil([cell] { return cell->showsImage(); }));
        ASSERT_TRUE(LogoStudio::sourcePath(cell->result()));
        EXPECT_TRUE(QFile::exists(*LogoStudio::sourcePath(cell->result())));
    }
    const QStringList tips = {
        view->cells()[0]->actions()[0]->toolTip(), view->cells()[0]->actions()[1]->toolTip(),
        view->cells()[0]->actions()[2]->toolTip(), view->cells()[0]->actions()[3]->toolTip()};
    EXPECT_EQ(tips,
              (QStringList{"Save PNG…", "Export as macOS app icon (.icns)",
                           "Export icon pack (all sizes + .icns)", "Reveal in file manager"}));
    const LogoResult first = view->cells()[0]->result();

    clickSegment(view->kindTabs(), 2);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    EXPECT_EQ(view->errorLine()->text(), "Pick a font for the wordmark.");
    QTest::keyClick(view->fontMenu(), Qt::Key_Down);
    ASSERT_TRUE(view->studio().state().font);
    generate(view);
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    ASSERT_EQ(view->cells().size(), 3);  // one wordmark, in front
    EXPECT_EQ(view->cells()[1]->result(), first);

    QCoreApplication::processEvents();
    LogoCell* cell = view->cells()[2];
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(cell->isSelected());
    EXPECT_FALSE(view->cells()[0]->isSelected());
    QTest::mouseClick(cell, Qt::LeftButton, {}, QPoint(20, 20));
    EXPECT_TRUE(cell->isSelected());
}

// "Pick a font for the wordmark." goes once it no longer holds: a font chosen, or a kind that
// needs none. Other changes leave it.
// Generate takes the keys with its click and turns off for the run: the keys go back to the
// text, never on to the next control, where the next Space would press it.
TEST_F(LogoWindow, ARunStartedByGenerateGivesTheKeysBackToTheText) {
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    w.app->window().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.app->window()));
    ASSERT_TRUE(view->generateButton()->isEnabled());
    QSignalSpy ended(&view->studio(), &LogoStudio::generationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(view->studio().state().busy || !ended.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), view->textField());
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000));
    EXPECT_EQ(QApplication::focusWidget(), view->textField());
}

TEST_F(LogoWindow, TheMissingFontLineGoesOnceItNoLongerHolds) {
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    ASSERT_TRUE(waitUntil([view] { return view->fontMenu()->count() > 1; }));
    struct Case {
        const char* removal;
        std::function<void()> remove;
    };
    const QList<Case> cases = {
        {"a font chosen", [&] { QTest::keyClick(view->fontMenu(), Qt::Key_Down); }},
        {"a lettermark", [&] { clickSegment(view->kindTabs(), 0); }},
        {"a symbol", [&] { clickSegment(view->kindTabs(), 1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removal);
        clickSegment(view->kindTabs(), 2);  // Wordmark
        view->studio().update([](LogoStudio::State& s) { s.font.reset(); });
        ASSERT_EQ(view->fontMenu()->currentIndex(), 0);
        QTest::mouseClick(view->generateButton(), Qt::LeftButton);
        ASSERT_EQ(view->studio().state().error, LogoStudio::noFontText);
        EXPECT_TRUE(view->errorLine()->isVisibleTo(view));
        QTest::keyClicks(view->colorField(), "teal");
        EXPECT_EQ(view->studio().state().error, LogoStudio::noFontText);
        c.remove();
        EXPECT_EQ(view->studio().state().error, std::nullopt);
        EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
        EXPECT_FALSE(view->studio().state().busy);  // nothing was sent
    }
}

TEST_F(LogoWindow, ALogoExportsAsPngIcnsAndIconPack) {
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->countStepper()->minusButton(), Qt::LeftButton);
    generate(view);
    QCoreApplication::processEvents();  // the new cell is laid out first
    ASSERT_EQ(view->cells().size(), 1);
    LogoCell* cell = view->cells()[0];
    const QString source = *LogoStudio::sourcePath(cell->result());

    saveAnswer = files.filePath("mine.png");
    QFile old(saveAnswer);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old");
    old.close();
    exportWith(view, cell->actions()[0]);
    EXPECT_EQ(suggested.last(), "S-crystal.png");
    QFile a(source), b(saveAnswer);
    ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
    const QByteArray logo = a.readAll();
    EXPECT_EQ(logo, b.readAll());
    // A name typed without the extension is saved as a PNG with it.
    saveAnswer = files.filePath("typed-name");
    exportWith(view, cell->actions()[0]);
    EXPECT_FALSE(QFile::exists(saveAnswer));
    QFile typed(saveAnswer + ".png");
    ASSERT_TRUE(typed.open(QIODevice::ReadOnly));
    EXPECT_EQ(typed.readAll(), logo);

    saveAnswer = files.filePath("AppIcon.icns");
    exportWith(view, cell->actions()[1]);
    EXPECT_EQ(suggested.last(), "AppIcon.icns");
    QFile icns(saveAnswer);
    ASSERT_TRUE(icns.open(QIODevice::ReadOnly));
    EXPECT_TRUE(icns.readAll().startsWith("icns"));
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));

    QTemporaryDir pack;
    folderAnswer = pack.path();
    exportWith(view, cell->actions()[2]);
    EXPECT_EQ(suggested.last(), "Export here");
    EXPECT_EQ(QDir(pack.path()).entryList(QDir::Files).size(), 9);

    // A destination that cannot be written, and a pack folder that is gone.
    saveAnswer = files.filePath("missing-folder/AppIcon.icns");
    exportWith(view, cell->actions()[1]);
    EXPECT_EQ(view->errorLine()->text(), "Couldn't build the .icns.");
    folderAnswer = files.filePath("no-such-folder");
    exportWith(view, cell->actions()[2]);
    EXPECT_EQ(view->errorLine()->text(), "Couldn't export the icon pack.");
    // The errors stay until the next generation.
    generate(view);
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
}

TEST_F(LogoWindow, AnExportNeverOpensAPipe) {
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    const QString folder = QDir(AppPaths::projectsRoot()).filePath(LogoStudio::project);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name =
        QStringLiteral("pipe-%1.png").arg(QUuid::createUuid().toString(QUuid::Id128));
    FifoProbe pipe(QDir(folder).filePath(name));
    ASSERT_TRUE(pipe.made());
    // A logo the engine named, shown by no address (so the window never fetches it).
    const LogoResult result{name, LogoStudio::project, QString(), std::nullopt};
    view->studio().update([&result](LogoStudio::State& s) { s.results = {result}; });
    QCoreApplication::processEvents();
    ASSERT_EQ(view->cells().size(), 1);
    LogoCell* cell = view->cells()[0];

    saveAnswer = files.filePath("copy.png");
    exportWith(view, cell->actions()[0]);
    EXPECT_FALSE(QFile::exists(saveAnswer));
    saveAnswer = files.filePath("AppIcon.icns");
    exportWith(view, cell->actions()[1]);
    EXPECT_EQ(view->errorLine()->text(), "Couldn't build the .icns.");
    QTemporaryDir pack;
    folderAnswer = pack.path();
    exportWith(view, cell->actions()[2]);
    EXPECT_EQ(view->errorLine()->text(), "Couldn't export the icon pack.");
    EXPECT_TRUE(QDir(pack.path()).entryList(QDir::Files).isEmpty());
    EXPECT_FALSE(pipe.wasOpened());
    QFile::remove(QDir(folder).filePath(name));
}

// A copy that cannot be saved says so under Generate, with the reason: the panel closed as if
// the logo had been saved.
TEST_F(LogoWindow, ASaveThatFailsSaysWhy) {
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    const QString folder = QDir(AppPaths::projectsRoot()).filePath(LogoStudio::project);
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString name =
        QStringLiteral("logo-%1.png").arg(QUuid::createUuid().toString(QUuid::Id128));
    QImage logo(32, 32, QImage::Format_ARGB32);
    logo.fill(Qt::red);
    ASSERT_TRUE(logo.save(QDir(folder).filePath(name)));
    const LogoResult result{name, LogoStudio::project, QString(), std::nullopt};
    view->studio().update([&result](LogoStudio::State& s) { s.results = {result}; });
    QCoreApplication::processEvents();
    ASSERT_EQ(view->cells().size(), 1);
    QAbstractButton* save = view->cells()[0]->actions()[0];

    struct Case {
        const char* what;
        QString destination;
        bool removeSource;
        QString error;
    };
    const QList<Case> cases = {
        {"a folder that is not there", files.filePath("no-such-folder/copy.png"), false,
         "Couldn't save the copy: couldn't write copy.png"},
        {"a logo whose file has gone", files.filePath("gone.png"), true,
         "Couldn't save the copy: the image file is missing."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.removeSource) {
            ASSERT_TRUE(QFile::remove(QDir(folder).filePath(name)));
        }
        saveAnswer = c.destination;
        exportWith(view, save);
        EXPECT_FALSE(QFile::exists(c.destination));
        ASSERT_TRUE(view->studio().state().error);
        EXPECT_TRUE(view->studio().state().error->startsWith(c.error))
            << view->studio().state().error->toStdString();
        EXPECT_TRUE(view->errorLine()->isVisibleTo(view));
        EXPECT_EQ(view->errorLine()->text(), *view->studio().state().error);
    }
}

TEST_F(LogoWindow, ADisabledGenerateButtonLooksDisabled) {
    const AppLook look;
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    QPushButton* generate = view->generateButton();
    // As the window shows it (over what lies under the button), with the engine `online` or not.
    // The window's own status check, asked at its start, may answer while the events run and
    // say otherwise: the state is set again until it holds through them.
    const auto fill = [this, generate](bool online) {
        EngineClient& engine = w.context().engine();
        for (int attempt = 0; attempt < 5; ++attempt) {
            engine.setOnline(online);
            for (int round = 0; round < 3; ++round) {
                QCoreApplication::sendPostedEvents();
                QCoreApplication::processEvents();
            }
            if (engine.online() == online) break;
        }
        EXPECT_EQ(generate->isEnabled(), online);
        w.view().workspaceArea()->settle();  // the switch to the studio has faded in
        QWidget& window = w.app->window();
        const QImage shown = window.grab().toImage();
        const QPoint at = generate->mapTo(&window, QPoint(20, generate->height() / 2));
        return shown.pixelColor(at * shown.devicePixelRatio());
    };
    const QColor disabled = fill(false);
    const QColor enabled = fill(true);
    EXPECT_GT(enabled.hsvSaturation(), 100);
    EXPECT_GT(enabled.value(), 200);
    EXPECT_LT(disabled.value() + 80, enabled.value())
        << disabled.name().toStdString() << " " << enabled.name().toStdString();
}

TEST_F(LogoWindow, EveryVisitStartsAfresh) {
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    generate(view);
    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    EXPECT_EQ(w.view().findChild<LogoView*>(), nullptr);
    view = open();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->cells().isEmpty());
    EXPECT_TRUE(view->emptyState()->isVisibleTo(view));
}

// Logos being made are not dropped behind the user's back: leaving the studio keeps the run, and
// coming back shows it going and then its logos; quitting meanwhile asks first, and once the
// run has ended quits at once.
TEST_F(SlowLogoWindow, ARunGoesOnWhenTheStudioIsLeftAndQuittingAsksFirst) {
    goOnline();
    QPointer<LogoView> view = open();
    ASSERT_NE(view, nullptr);
    QSignalSpy ended(&view->studio(), &LogoStudio::generationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(view->studio().state().busy);

    StudioWindow& window = w.app->window();
    QAction* quit = window.commands().action(StudioCommands::Command::quit);
    ASSERT_NE(quit, nullptr);
    quit->trigger();
    waitUntil([&window] { return window.quitQuestion() != nullptr; }, 2000);
    QMessageBox* box = window.quitQuestion();
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(box->informativeText(), LogoView::quitQuestionText);
    QTest::mouseClick(box->button(QMessageBox::Cancel), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_TRUE(window.isVisible());

    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    ASSERT_TRUE(view) << "the studio was dropped with its run";
    EXPECT_FALSE(view->isVisible());
    EXPECT_EQ(open(), view.data());
    EXPECT_TRUE(view->isVisible());
    EXPECT_FALSE(view->generateButton()->isEnabled());

    ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000));
    QCoreApplication::processEvents();
    EXPECT_EQ(view->cells().size(), 2);
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    quit->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(window.quitQuestion(), nullptr);
    EXPECT_FALSE(window.isVisible());
}

// A run that ends while the user is in another studio is not lost from sight: coming back shows
// its logos, not a fresh screen. The visit after that starts afresh again.
TEST_F(SlowLogoWindow, ARunThatEndedWhileTheStudioWasLeftIsShownOnReturn) {
    goOnline();
    QPointer<LogoView> view = open();
    ASSERT_NE(view, nullptr);
    QSignalSpy ended(&view->studio(), &LogoStudio::generationEnded);
    QTest::mouseClick(view->generateButton(), Qt::LeftButton);
    ASSERT_TRUE(view->studio().state().busy);
    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    ASSERT_TRUE(!ended.isEmpty() || ended.wait(30000));
    // The host looks at a studio it keeps every FreshStudioHost::keptCheckMs; give it a few
    // looks at the ended run.
    waitUntil([&view] { return view.isNull(); }, 8 * FreshStudioHost::keptCheckMs);
    ASSERT_FALSE(view.isNull()) << "the ended run's studio was dropped before the user came back";

    EXPECT_EQ(open(), view.data());
    QCoreApplication::processEvents();
    EXPECT_TRUE(view->isVisible());
    ASSERT_EQ(view->cells().size(), 2);
    for (LogoCell* cell : view->cells()) EXPECT_EQ(cell->result().project, LogoStudio::project);
    EXPECT_FALSE(view->emptyState()->isVisibleTo(view));
    EXPECT_TRUE(view->generateButton()->isEnabled());

    // Shown once: the next visit starts from the defaults.
    w.state().workspace().setAppMode(AppMode::photo);
    QCoreApplication::processEvents();
    EXPECT_TRUE(view.isNull());
    LogoView* fresh = open();
    ASSERT_NE(fresh, nullptr);
    EXPECT_TRUE(fresh->cells().isEmpty());
    EXPECT_TRUE(fresh->emptyState()->isVisibleTo(fresh));
}

// Every export that worked says in green under Generate what it wrote and where, in a line that
// wraps inside the column however long the folder and is scrolled into view in the smallest
// window; a failed export takes that line away, and the next one that works takes the failure
// off the error line.
TEST_F(LogoWindow, AnExportSaysWhatItWroteAndWhere) {
    w.app->window().resize(1080, 720);
    goOnline();
    LogoView* view = open();
    ASSERT_NE(view, nullptr);
    QTest::mouseClick(view->countStepper()->minusButton(), Qt::LeftButton);
    generate(view);
    QCoreApplication::processEvents();
    ASSERT_EQ(view->cells().size(), 1);
    LogoCell* cell = view->cells()[0];
    EXPECT_FALSE(view->noticeLine()->isVisibleTo(view));
    // A deep folder, as a user's own folders often are.
    const QString deep = files.filePath(
        "a-folder-with-a-rather-long-name-for-its-logos/and-another-one-inside-it-for-exports");
    ASSERT_TRUE(QDir().mkpath(deep));
    QTemporaryDir pack;
    const QString shownDeep = QDir::toNativeSeparators(deep);
    const auto shownNotice = [view] {
        return view->noticeLine()->text().remove(QChar(0x200B));
    };

    struct Case {
        const char* what;
        int action;  // the cell's save, .icns and pack buttons
        QString answer;
        QString notice;
    };
    const QList<Case> cases = {
        {"a PNG", 0, deep + "/mine.png", "✓ Saved “mine.png” in “" + shownDeep + "”."},
        {"a name typed without the extension", 0, deep + "/typed",
         "✓ Saved “typed.png” in “" + shownDeep + "”."},
        {"an .icns", 1, deep + "/AppIcon.icns",
         "✓ Saved “AppIcon.icns” in “" + shownDeep + "”."},
        {"an icon pack", 2, pack.path(),
         "✓ Icon pack saved in “" + QDir::toNativeSeparators(pack.path()) +
             "”: 8 PNG sizes and AppIcon.icns."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        saveAnswer = folderAnswer = c.answer;
        exportWith(view, cell->actions()[c.action]);
        QCoreApplication::processEvents();
        EXPECT_EQ(view->studio().state().notice, c.notice);
        EXPECT_TRUE(view->noticeLine()->isVisibleTo(view));
        EXPECT_EQ(shownNotice(), c.notice);
        EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
        EXPECT_LE(view->noticeLine()->minimumSizeHint().width(), view->noticeLine()->width());
        QLabel* line = view->noticeLine();
        EXPECT_GE(line->height(), line->heightForWidth(line->width()));
        EXPECT_LE(line->mapTo(view, QPoint(line->width(), 0)).x(), view->width());
        auto* scroll = view->findChild<QScrollArea*>(QStringLiteral("logoControls"));
        ASSERT_NE(scroll, nullptr);
        EXPECT_TRUE(waitUntil([&] {
            const QRect shown(line->mapTo(scroll->viewport(), QPoint(0, 0)), line->size());
            return scroll->viewport()->rect().contains(shown);
        }, 5000));
    }
    EXPECT_EQ(QDir(pack.path()).entryList(QDir::Files).size(), 9);

    // A failure says why and leaves no word of the last success; the next success clears it.
    saveAnswer = files.filePath("no-such-folder/AppIcon.icns");
    exportWith(view, cell->actions()[1]);
    QCoreApplication::processEvents();
    EXPECT_EQ(view->errorLine()->text(), LogoStudio::icnsFailedText);
    EXPECT_FALSE(view->noticeLine()->isVisibleTo(view));
    saveAnswer = deep + "/again.png";
    exportWith(view, cell->actions()[0]);
    QCoreApplication::processEvents();
    EXPECT_EQ(shownNotice(), "✓ Saved “again.png” in “" + shownDeep + "”.");
    EXPECT_FALSE(view->errorLine()->isVisibleTo(view));
    // The next generation starts with neither line.
    generate(view);
    EXPECT_FALSE(view->noticeLine()->isVisibleTo(view));
}
