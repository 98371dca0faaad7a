// A studio bar placing its controls: a resize that comes while it moves a group (showing a
// control lays out the widgets above it at once) leaves the group where the bar's new width
// wants it, shown.

#include <gtest/gtest.h>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include "app/design/BarLayout.h"
#include "app/design/StudioBar.h"

namespace kelmora {
namespace {

// A bar with one group of controls on its main line, moved to a line of its own above it
// whenever the bar is narrower than the group needs.
class OneGroupBar : public StudioBar {
public:
    explicit OneGroupBar(QWidget* parent) : StudioBar({}, parent) {
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        QHBoxLayout* ownLayout = nullptr;
        ownLine = BarLayout::row(this, ownLayout, 0);
        column->addWidget(ownLine);
        QHBoxLayout* mainLayout = nullptr;
        QWidget* main = BarLayout::row(this, mainLayout, 0);
        column->addWidget(main);
        group = new QWidget(main);
        group->setFixedSize(40, 20);
        mainLayout->addWidget(group);
        mainLayout->addStretch(1);
        m_move = MovableGroup(group, mainLayout, ownLine);
    }

    // Places the controls again, as the bar does when what they show changes.
    void replace() { place(); }

    int needs = 0;
    QWidget* group = nullptr;
    QWidget* ownLine = nullptr;

protected:
    void placeControls() override { m_move.place(needs > width()); }

private:
    MovableGroup m_move;
};

TEST(StudioBar, AResizeWhilePlacingLeavesTheGroupShownWhereTheNewWidthWantsIt) {
    // The window: a column at the left whose width change is still to be laid out, then the bar.
    QWidget window;
    auto* row = new QHBoxLayout(&window);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QWidget(&window);
    column->setFixedWidth(0);
    row->addWidget(column);
    auto* bar = new OneGroupBar(&window);
    row->addWidget(bar);
    window.resize(600, 100);
    bar->needs = 700;
    window.show();
    QCoreApplication::processEvents();
    ASSERT_EQ(bar->width(), 600);
    ASSERT_EQ(bar->group->parentWidget(), bar->ownLine);

    // The column widens (its layout pass not done yet) as the group comes to fit the bar as it
    // is now: moving the group back to the main line shows it, which lays the window out and
    // narrows the bar below what the group needs.
    column->setFixedWidth(400);
    bar->needs = 500;
    bar->replace();
    EXPECT_EQ(bar->width(), 200);
    EXPECT_EQ(bar->group->parentWidget(), bar->ownLine);
    EXPECT_TRUE(bar->ownLine->isVisible());
    EXPECT_TRUE(bar->group->isVisible());
}

}  // namespace
}  // namespace kelmora
