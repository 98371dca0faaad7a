#pragma once
// Choosing a row of a video clip's menu the way a user does: a right click on the tile, then a
// click on the row (and on the row of its submenu).

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QMenu>
#include <QTest>
#include <QWidget>
#include <QWindow>

#include "app/video/VideoClipTile.h"

namespace kelmora::test {

// Chooses `row` (and then `subRow` in its submenu, when given) in the clip menu of `tile`,
// opened with a right click in the window.
inline void chooseInClipMenu(VideoClipTile* tile, const QString& row, const QString& subRow = {}) {
    QWidget* window = tile->window();
    QTest::mouseClick(window->windowHandle(), Qt::RightButton, {},
                      tile->mapTo(window, tile->rect().center()));
    QMenu* menu = nullptr;
    ASSERT_TRUE(QTest::qWaitFor(
        [&] {
            menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            return menu && menu->isVisible();
        },
        3000));
    const auto click = [](QMenu* in, const QString& title) -> QAction* {
        for (QAction* a : in->actions())
            if (a->text() == title) {
                QTest::mouseMove(in, in->actionGeometry(a).center());
                QTest::mouseClick(in, Qt::LeftButton, {}, in->actionGeometry(a).center());
                return a;
            }
        ADD_FAILURE() << "no row " << title.toStdString();
        return nullptr;
    };
    QAction* chosen = click(menu, row);
    ASSERT_NE(chosen, nullptr);
    if (!subRow.isEmpty()) {
        QMenu* sub = chosen->menu();
        ASSERT_NE(sub, nullptr);
        ASSERT_TRUE(QTest::qWaitFor([sub] { return sub->isVisible(); }, 3000));
        ASSERT_NE(click(sub, subRow), nullptr);
    }
    ASSERT_TRUE(QTest::qWaitFor([] { return !QApplication::activePopupWidget(); }, 3000));
}

}  // namespace kelmora::test
