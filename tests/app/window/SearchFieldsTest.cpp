// The window's search fields, typed into as a user types: the version history's prompt search,
// the model library's search and the command palette's query all find words whatever the case
// of their letters, Turkish capitals included ("istanbul" finds "İstanbul").
#include <gtest/gtest.h>

#include <QDir>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include "Coro.h"
#include "TestEnv.h"
#include "WindowFixture.h"
#include "app/history/HistorySearchField.h"
#include "app/history/ThumbnailGrid.h"
#include "app/history/VersionGrid.h"
#include "app/library/ModelListView.h"
#include "app/library/ModelsPanel.h"
#include "app/library/ModelsPanelParts.h"
#include "app/window/CommandPalette.h"
#include "kit/AppPaths.h"
#include "kit/GenerationStore.h"
#include "kit/StudioModel.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Sizes, shows and activates the window, then waits until it is active, so that typed keys reach
// the focused field.
void showSearchWindow(QWidget& window) {
    window.resize(1400, 900);
    window.show();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
}

// Replaces the field's text as a user does: select all, then type, one key a letter (letters
// beyond Latin-1, such as "İ", come as the key's text, as a Turkish keyboard sends them).
void typeInto(QLineEdit* field, const QString& text) {
    // Focus goes to the field first. Ctrl+A then Backspace clears the last query, so each query
    // stands alone and is not added to the one before.
    field->setFocus();
    QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(field, Qt::Key_Backspace);
    // Each key code is the letter's capital, with the letter itself as the text. "ı" gives Key_I
    // with text "ı". "İ" is already a capital, so its code is U+0130, which is not a Qt key, and
    // the field takes the letter from the event's text.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, field, Qt::Key(c.toUpper().unicode()), QString(c),
                            Qt::NoModifier);
    // Runs the field's pending text-change handling before the caller reads the results.
    QCoreApplication::processEvents();
}

// Writes these prompts, newest first, as the selected project's history with small pictures.
void seedHistory(WindowFixture& w, const QStringList& prompts) {
    // The pictures go in the selected project's folder under the projects root, and the history
    // entries are written there.
    StudioModel& model = w.view().model();
    const QString dir = QDir(AppPaths::projectsRoot()).filePath(model.selectedProject());
    QDir().mkpath(dir);
    const QDateTime now = w.clock->now();
    // Walks from the last prompt to the first. Each prependEntry puts its entry in front, so
    // prompts[0] (id-0) ends up first and newest. The ids match the prompt indexes that the test
    // cases name.
    for (qsizetype i = prompts.size() - 1; i >= 0; --i) {
        StoredGeneration g;
        g.id = QStringLiteral("id-%1").arg(i);
        g.file = QStringLiteral("img-%1.png").arg(i);
        g.project = model.selectedProject();
        g.prompt = prompts[i];
        g.width = 64;
        g.height = 48;
        g.steps = 20;
        g.guidance = 3.5;
        g.seed = 1000 + i;
        g.modelID = QStringLiteral("flux_2_klein_4b_q6p.ckpt");
        g.providerID = QStringLiteral("local");
        // Index 0 is dated now and each later one a minute earlier, so index 6 is six minutes
        // back.
        g.createdAt = now.addSecs(-60 * i);
        QImage picture(g.width, g.height, QImage::Format_RGB32);
        // The hue steps by 37 degrees, so each picture differs; for i=6 it is 222.
        picture.fill(QColor::fromHsv(int((i * 37) % 360), 160, 200));
        ASSERT_TRUE(picture.save(QDir(dir).filePath(g.file)));
        GenerationStore::prependEntry(dir, g);
    }
    // Reloads the model so history() holds the seeded entries.
    run(model.refresh());
}

}  // namespace

TEST(SearchFields, TheHistorySearchFindsPromptsWhateverTheCaseOfTurkishLetters) {
    WindowFixture w;
    const QStringList prompts = {
        QString::fromUtf8("İstanbul şehri gece"),
        QString::fromUtf8("ışık ve gölge"),
        QStringLiteral("ISPARTA roses"),
        QStringLiteral("a cat in the rain"),
        QStringLiteral("a harbour at noon"),
        QStringLiteral("a bird"),
        QStringLiteral("mountains"),
    };
    seedHistory(w, prompts);
    ASSERT_EQ(w.view().model().history().size(), 7);
    // Hides the home page so the workspace with the version grid is shown.
    w.state().workspace().setShowHome(false);
    showSearchWindow(w.app->window());
    auto* grid = w.view().findChild<VersionGrid*>();
    ASSERT_NE(grid, nullptr);
    grid->settle();
    ASSERT_TRUE(grid->searchField()->isVisible());
    QLineEdit* field = grid->searchField()->field();

    // Maps each query to the ids it must leave in the grid. "işik" finding "ışık" and "ısparta"
    // finding "ISPARTA" show that dotted and dotless i match each other.
    const struct {
        const char* query;
        QStringList ids;
    } cases[] = {
        {"istanbul", {"id-0"}}, {"İSTANBUL", {"id-0"}}, {"ISTANBUL", {"id-0"}}, {"IŞIK", {"id-1"}},
        {"işik", {"id-1"}},     {"ısparta", {"id-2"}},  {"CAT", {"id-3"}},      {"zebra", {}},
    };
    for (const auto& c : cases) {
        typeInto(field, QString::fromUtf8(c.query));
        // Settles the grid after each query, before its thumbnails are read.
        grid->settle();
        EXPECT_EQ(grid->thumbnails()->ids(), c.ids) << c.query;
        // The no-match label shows exactly when nothing matches; "zebra" is the only such case.
        EXPECT_EQ(grid->noMatchLabel()->isVisible(), c.ids.isEmpty()) << c.query;
    }
}

TEST(SearchFields, TheModelSearchAndThePaletteMatchTurkishCapitals) {
    WindowFixture w;
    showSearchWindow(w.app->window());
    // The engine must answer before its model list is read.
    ASSERT_TRUE(run(w.view().engine().ping()));
    run(w.view().engine().refreshDTModels());
    WorkspaceState& workspace = w.state().workspace();
    workspace.setShowHome(false);
    workspace.setLeftPanel(LeftPanel::models);
    workspace.setShowLeftPanel(true);
    QCoreApplication::processEvents();
    // Settles the panel host so the models panel exists before it is looked up.
    w.view().leftModule()->panelHost()->settle();
    auto* panel = w.view().findChild<ModelsPanel*>();
    ASSERT_NE(panel, nullptr);
    // The list fills after the engine's models come in, so the test waits for it before typing.
    ASSERT_TRUE(waitUntil([&] { return !panel->list()->items().isEmpty(); }));
    // Collects only the row items' checkpoint names, leaving out items of other kinds.
    const auto rows = [&] {
        QStringList out;
        for (const LibraryListItem& item : panel->list()->items())
            if (item.kind == LibraryListItem::Kind::row) out.append(item.model.ckpt);
        return out;
    };
    // Typed with the Turkish keyboard's capitals: "İ" for i.
    typeInto(panel->searchField()->edit(), QString::fromUtf8("ANİMAGİNE"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("animagine_xl_v3.1_q6p_q8p.ckpt")});
    // The dotless "ı" must still find "disney".
    typeInto(panel->searchField()->edit(), QString::fromUtf8("dısney"));
    EXPECT_EQ(rows(), QStringList{QStringLiteral("disney_pixar_cartoon_type_b_q6p_q8p.ckpt")});
    typeInto(panel->searchField()->edit(), QStringLiteral("ZEBRA"));
    EXPECT_TRUE(rows().isEmpty());

    // The palette is opened through the workspace state, not by a shortcut.
    workspace.setShowPalette(true);
    auto* palette = w.view().findChild<CommandPalette*>();
    ASSERT_NE(palette, nullptr);
    ASSERT_TRUE(palette->isVisible());
    // The query's "İ" must match the "i" of exactly one command's title.
    typeInto(palette->queryField(), QString::fromUtf8("SWİTCH TO PHOTO"));
    EXPECT_EQ(palette->rowTitles(), QStringList{QStringLiteral("Switch to Photo")});
    typeInto(palette->queryField(), QString::fromUtf8("keyboard shortcuts"));
    EXPECT_EQ(palette->rowTitles(), QStringList{QStringLiteral("Keyboard shortcuts")});
    typeInto(palette->queryField(), QString::fromUtf8("SETTİNGS"));
    EXPECT_EQ(palette->rowTitles(), QStringList{QStringLiteral("Open Settings panel")});
}
