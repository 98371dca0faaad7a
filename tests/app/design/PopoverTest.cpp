// The popover opens beside its anchor inside the window and closes on an outside click or
// Escape, but not on a click inside it or on its anchor. With menu keys its rows work from the
// keyboard, past headings, hidden and disabled rows.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QPushButton>
#include <QShortcut>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>

#include "DesignTestEnv.h"
#include "app/design/Popover.h"

using namespace kelmora;

namespace {

// Each test builds its own window: an 800×600 host, an anchor button at (40, 200) sized 60×30, a
// label far off at (500, 400) standing in for the canvas, and a popover holding a 180×120 label.
// The host is shown before showFor, so every Window starts with the popover open on the anchor's
// right.
struct Window {
    QWidget root;
    QPushButton* anchor;
    QLabel* elsewhere;
    Popover* popover;

    Window() {
        test::applyStudioLook();
        root.resize(800, 600);
        anchor = new QPushButton(u"Open"_qs, &root);
        anchor->setGeometry(40, 200, 60, 30);
        elsewhere = new QLabel(u"canvas"_qs, &root);
        elsewhere->setGeometry(500, 400, 200, 100);
        popover = new Popover(&root);
        auto* content = new QLabel(u"Rows"_qs);
        content->setFixedSize(180, 120);
        popover->setContent(content);
        root.show();
        popover->showFor(anchor, Popover::Edge::right);
    }
};

}  // namespace

TEST(Popover, OpensBesideItsAnchorInsideTheHost) {
    Window w;
    ASSERT_TRUE(w.popover->isVisible());
    // Up to 10 pixels of overlap are allowed: the anchor's right() is 40 + 60 − 1 = 99, so the
    // popover's left edge must be at 89 or more.
    EXPECT_GE(w.popover->geometry().left(), w.anchor->geometry().right() - 10);
    // The whole popover must fit inside the 800×600 host, not merely start inside it.
    EXPECT_TRUE(QRect(QPoint(), w.root.size()).contains(w.popover->geometry()));
    const int anchorMiddle = w.anchor->geometry().center().y();
    // The popover must straddle the anchor's middle row: for top 200 and bottom 229 that is y =
    // 214.
    EXPECT_TRUE(w.popover->geometry().top() < anchorMiddle &&
                w.popover->geometry().bottom() > anchorMiddle);
}

TEST(Popover, ClosesOnOutsideClickAndEscapeOnly) {
    struct Case {
        const char* name;
        std::function<void(Window&)> act;
        bool closes;
    };
    // The anchor case sends a press alone, which is enough to check that pressing the anchor does
    // not dismiss the popover.
    const std::vector<Case> cases = {
        {"click inside", [](Window& w) { QTest::mouseClick(w.popover->content(), Qt::LeftButton); },
         false},
        {"click on anchor", [](Window& w) { QTest::mousePress(w.anchor, Qt::LeftButton); }, false},
        {"click elsewhere", [](Window& w) { QTest::mouseClick(w.elsewhere, Qt::LeftButton); },
         true},
        {"escape", [](Window& w) { QTest::keyClick(w.popover, Qt::Key_Escape); }, true},
    };
    for (const Case& c : cases) {
        // A fresh window for each case, since a case that closes the popover would leave the next
        // one nothing to test.
        Window w;
        QSignalSpy dismissed(w.popover, &Popover::dismissed);
        c.act(w);
        EXPECT_EQ(!w.popover->isVisible(), c.closes) << c.name;
        // dismissed is emitted exactly once when the popover closes, and not at all when it stays
        // open.
        EXPECT_EQ(dismissed.size(), c.closes ? 1 : 0) << c.name;
    }
}

TEST(Popover, EscapeClosesItBeforeAWindowShortcutOnTheSameKey) {
    Window w;
    // Window shortcuts answer only in the active window.
    w.root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
    // A window-wide Escape shortcut on the host: Escape sent to the open popover must close it
    // without also firing this shortcut.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), &w.root);
    escape->setContext(Qt::WindowShortcut);
    QSignalSpy fired(escape, &QShortcut::activated);
    QTest::keyClick(w.popover, Qt::Key_Escape);
    EXPECT_FALSE(w.popover->isVisible());
    EXPECT_EQ(fired.size(), 0);
    // Closed, the key is the window's again.
    QTest::keyClick(&w.root, Qt::Key_Escape);
    EXPECT_EQ(fired.size(), 1);
}

TEST(Popover, MenuKeysPassOverHeadingsAndRowsThatCannotBeChosen) {
    Window w;
    w.root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
    // Rows in order: a, a heading label, a disabled row, a hidden row, then b. Only the buttons go
    // into rows, and each takes focus from Tab alone.
    auto* list = new QWidget;
    auto* column = new QVBoxLayout(list);
    QMap<QString, QPushButton*> rows;
    for (const QString& name : {u"a"_qs, u"heading"_qs, u"off"_qs, u"hidden"_qs, u"b"_qs}) {
        if (name == u"heading") {
            column->addWidget(new QLabel(name, list));
            continue;
        }
        auto* row = new QPushButton(name, list);
        row->setFocusPolicy(Qt::TabFocus);
        column->addWidget(row);
        rows.insert(name, row);
    }
    rows[u"off"_qs]->setEnabled(false);
    rows[u"hidden"_qs]->hide();
    w.popover->setContent(list);
    // b is the row that gets focus when the popover opens.
    w.popover->setMenuKeys(rows[u"b"_qs]);
    w.popover->showFor(w.anchor, Popover::Edge::right);
    const auto focused = [] {
        auto* b = qobject_cast<QPushButton*>(QApplication::focusWidget());
        return b ? b->text().toStdString() : std::string("(none)");
    };
    const auto press = [](Qt::Key key) { QTest::keyClick(QApplication::focusWidget(), key); };
    EXPECT_EQ(focused(), "b");
    // Starting on b, Up passes the hidden row, the disabled row and the heading to reach a. Up
    // again wraps around to b, Down wraps around to a, and Down once more goes to b.
    for (const auto& [key, expected] : std::vector<std::pair<Qt::Key, std::string>>{
             {Qt::Key_Up, "a"}, {Qt::Key_Up, "b"}, {Qt::Key_Down, "a"}, {Qt::Key_Down, "b"}}) {
        press(key);
        EXPECT_EQ(focused(), expected);
    }
    QSignalSpy clicked(rows[u"b"_qs], &QAbstractButton::clicked);
    // Enter on the focused row clicks it, so b's clicked signal fires once.
    press(Qt::Key_Enter);
    EXPECT_EQ(clicked.size(), 1);
}

TEST(Popover, NewContentWhileTheKeysAreOnARowKeepsThemInsideAndClosingGivesThemBack) {
    Window w;
    // The popover is closed first so that the line edit, not a row, holds focus before it opens
    // again.
    w.popover->dismiss();
    w.root.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.root));
    auto* field = new QLineEdit(&w.root);
    field->setGeometry(500, 40, 200, 24);
    field->show();
    field->setFocus(Qt::MouseFocusReason);
    const auto list = [](const QStringList& names) {
        auto* content = new QWidget;
        auto* column = new QVBoxLayout(content);
        QMap<QString, QPushButton*> rows;
        for (const QString& name : names) {
            auto* row = new QPushButton(name, content);
            row->setFocusPolicy(Qt::TabFocus);
            column->addWidget(row);
            rows.insert(name, row);
        }
        return std::pair(content, rows);
    };
    auto [first, firstRows] = list({u"a"_qs, u"b"_qs});
    w.popover->setContent(first);
    w.popover->setMenuKeys(firstRows[u"b"_qs]);
    w.popover->showFor(w.anchor, Popover::Edge::right);
    // Opening with menu keys moves focus from the field to the chosen row.
    ASSERT_EQ(QApplication::focusWidget(), firstRows[u"b"_qs]);
    // Its owner fills it again while it is open (the lists it shows changed).
    auto [second, secondRows] = list({u"a"_qs, u"b"_qs, u"c"_qs});
    w.popover->setContent(second);
    w.popover->setMenuKeys(secondRows[u"c"_qs]);
    // showFor is called again on a popover that is already open, with new content, and focus must
    // move to c in the new list.
    w.popover->showFor(w.anchor, Popover::Edge::right);
    EXPECT_EQ(QApplication::focusWidget(), secondRows[u"c"_qs]);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    EXPECT_FALSE(w.popover->isVisible());
    // Escape closes the popover and returns focus to the field that held it before the popover
    // first opened, not to a row of either list.
    EXPECT_EQ(QApplication::focusWidget(), field);
}
