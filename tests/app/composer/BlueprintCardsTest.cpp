// The blueprint cards and applyBlueprint: the subject rule, nesting, the replaced negative
// prompt and settings, nothing run and nothing else touched; the row's sideways scrolling.
#include <gtest/gtest.h>

#include <QMouseEvent>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include "ComposerWindow.h"
#include "app/home/BlueprintCardsRules.h"
#include "kit/Blueprint.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

const Blueprint& blueprint(const QString& id) {
    for (const Blueprint& b : Blueprint::all())
        if (b.id == id) return b;
    throw std::runtime_error("no such blueprint");
}

BlueprintCard* card(ComposerWindow& w, const QString& id) {
    for (BlueprintCard* c : w.blueprints()->cards())
        if (c->blueprint().id == id) return c;
    return nullptr;
}

void click(QWidget* w) {
    QTest::mouseClick(w, Qt::LeftButton, Qt::NoModifier, w->rect().center());
    QCoreApplication::processEvents();
}

}  // namespace

TEST(BlueprintCards, SixCardsInTheLibrarysOrder) {
    ComposerWindow w;
    QStringList names;
    for (BlueprintCard* c : w.blueprints()->cards()) names << c->blueprint().name;
    EXPECT_EQ(names, (QStringList{u"Cinematic Portrait"_qs, u"Product Shot"_qs, u"Landscape"_qs,
                                  u"Concept Art"_qs, u"Anime"_qs, u"Logo"_qs}));
    for (BlueprintCard* c : w.blueprints()->cards()) EXPECT_EQ(c->width(), 180);
}

TEST(BlueprintCards, TheSubjectIsTheTrimmedPromptOrYourSubject) {
    const Blueprint& portrait = blueprint(u"cinematic-portrait"_qs);
    const struct {
        QString prompt;
        QString subject;
    } cases[] = {
        {u""_qs, u"your subject"_qs},
        {u" \t\n "_qs, u"your subject"_qs},
        {u"  a red  fox \n"_qs, u"a red  fox"_qs},
        {u"\nold man\n\nwith a pipe\t"_qs, u"old man\n\nwith a pipe"_qs},
    };
    for (const auto& c : cases) {
        ComposerWindow w;
        w.model().setPrompt(c.prompt);
        click(card(w, portrait.id));
        EXPECT_EQ(w.model().prompt(),
                  QString(portrait.promptScaffold).replace(u"{subject}"_qs, c.subject))
            << c.prompt.toStdString();
        EXPECT_FALSE(w.workspace().showHome());
    }
}

TEST(BlueprintCards, ApplyingSetsTheRecipeAndNothingElse) {
    ComposerWindow w;
    StudioModel& model = w.model();
    WorkspaceState& ws = w.workspace();
    model.setNegativePrompt(u"my own negative"_qs);
    model.setSeedText(u"42"_qs);
    model.setSteps(5);
    model.setGuidance(9);
    model.setWidth(512);
    model.setHeight(512);
    const QString selected = model.selectedModelID();
    w.settings().setPhotorealBoost(true);
    w.settings().setFastMode(u"turbo"_qs);
    ws.setLeftPanel(LeftPanel::projects);
    ws.setShowLeftPanel(false);
    model.setPrompt(u"a vintage camera"_qs);

    const Blueprint& product = blueprint(u"product-shot"_qs);
    click(card(w, product.id));
    EXPECT_EQ(model.prompt(), product.applied(u"a vintage camera"_qs));
    EXPECT_EQ(model.negativePrompt(), product.negativePrompt);
    EXPECT_EQ(model.steps(), product.steps);
    EXPECT_DOUBLE_EQ(model.guidance(), product.guidance);
    EXPECT_EQ(model.width(), product.width);
    EXPECT_EQ(model.height(), product.height);
    EXPECT_FALSE(ws.showHome());
    // No run, and the rest stays as it was.
    EXPECT_EQ(w.runs, 0);
    EXPECT_EQ(model.seedText(), u"42"_qs);
    EXPECT_EQ(model.selectedModelID(), selected);
    EXPECT_TRUE(w.settings().photorealBoost());
    EXPECT_EQ(w.settings().fastMode(), u"turbo"_qs);
    EXPECT_EQ(ws.appMode(), AppMode::photo);
    EXPECT_EQ(ws.leftPanel(), LeftPanel::projects);
    EXPECT_FALSE(ws.showLeftPanel());
}

TEST(BlueprintCards, ASecondBlueprintNestsTheFirstsResult) {
    ComposerWindow w;
    w.model().setPrompt(u"harbour town"_qs);
    click(card(w, u"photoreal-landscape"_qs));
    const QString first = w.model().prompt();
    // Back home: the composer shows the first result, which becomes the next subject.
    w.workspace().setShowHome(true);
    w.settle();
    EXPECT_EQ(w.composer()->field()->toPlainText(), first);
    click(card(w, u"anime-scene"_qs));
    EXPECT_EQ(w.model().prompt(), blueprint(u"anime-scene"_qs).applied(first));
    EXPECT_TRUE(w.model().prompt().contains(u"a breathtaking landscape photo of harbour town"_qs));
    EXPECT_EQ(w.model().negativePrompt(), blueprint(u"anime-scene"_qs).negativePrompt);
}

TEST(BlueprintCards, ANarrowColumnScrollsTheRowSidewaysWithoutAScrollBar) {
    ComposerWindow w({}, closedPortBase(), {1080, 720});
    QScrollArea* row = w.blueprints()->row();
    QScrollBar* bar = row->horizontalScrollBar();
    // Six cards 12 apart and 1 px at each side.
    EXPECT_EQ(row->widget()->width(), 6 * 180 + 5 * 12 + 2);
    ASSERT_GT(bar->maximum(), 0);
    EXPECT_FALSE(bar->isVisible());
    EXPECT_FALSE(row->verticalScrollBar()->isVisible());

    // The row says it scrolls: a forward arrow while more cards lie to the right.
    QAbstractButton* back = w.blueprints()->backArrow();
    QAbstractButton* forward = w.blueprints()->forwardArrow();
    EXPECT_TRUE(forward->isVisible());
    EXPECT_FALSE(back->isVisible());

    // The vertical wheel moves the row while it can move that way; at an end, the turn is left
    // to the page. Sideways swipes move it too.
    const QPointF at = row->viewport()->rect().center();
    auto wheel = [&](QPoint angle, Qt::KeyboardModifiers mods) {
        QWheelEvent e(at, row->viewport()->mapToGlobal(at), QPoint(), angle, Qt::NoButton, mods,
                      Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(row->viewport(), &e);
    };
    QScrollBar* page = w.page()->scrollArea()->verticalScrollBar();
    wheel({0, 120}, Qt::NoModifier);  // already at the start: nothing to move
    EXPECT_EQ(bar->value(), 0);
    const int pageAtStart = page->value();
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 60);
    EXPECT_EQ(page->value(), pageAtStart);  // the row took the turn, not the page
    EXPECT_TRUE(back->isVisible());
    wheel({0, -120 * 40}, Qt::NoModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    EXPECT_FALSE(forward->isVisible());
    // At the end the turn is left to the page.
    wheel({0, -120}, Qt::NoModifier);
    EXPECT_EQ(bar->value(), bar->maximum());
    page->setValue(pageAtStart);
    wheel({120 * 40, 0}, Qt::NoModifier);
    EXPECT_EQ(bar->value(), 0);

    // The arrows move it two cards at a time.
    QTest::mouseClick(forward, Qt::LeftButton);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), BlueprintCards::arrowStep));
    QTest::mouseClick(w.blueprints()->backArrow(), Qt::LeftButton);
    EXPECT_EQ(bar->value(), 0);

    // Dragging a card moves the row and does not open the blueprint.
    BlueprintCard* first = w.blueprints()->cards().first();
    const QString promptBefore = w.model().prompt();
    const QPoint start = first->rect().center();
    const QPoint globalStart = first->mapToGlobal(start);
    QTest::mousePress(first, Qt::LeftButton, {}, start);
    // The pointer moves left on the screen; the card moves with it under the pointer.
    for (int dx = 10; dx <= 150; dx += 10) {
        QMouseEvent move(QEvent::MouseMove, QPointF(start), QPointF(globalStart - QPoint(dx, 0)),
                         Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(first, &move);
    }
    QTest::mouseRelease(first, Qt::LeftButton, {}, start);
    EXPECT_EQ(bar->value(), std::min(bar->maximum(), 150));
    EXPECT_EQ(w.model().prompt(), promptBefore);
    EXPECT_EQ(w.runs, 0);
    EXPECT_FALSE(first->isDown());
    bar->setValue(0);

    // A card reached with Tab scrolls into view.
    BlueprintCard* last = w.blueprints()->cards().last();
    last->setFocus(Qt::TabFocusReason);
    QCoreApplication::processEvents();
    EXPECT_EQ(bar->value(), bar->maximum());
}
