// No button, menu row or tab of the built window loses an "&" to Qt's shortcut marker: each
// studio is shown once and everything it shows is read.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QTabBar>
#include <QToolButton>

#include "StudioWalk.h"

using namespace kelmora;
using namespace kelmora::test;

namespace {

// Whether Qt would take an "&" of the text as a shortcut marker ("&&" shows one "&").
bool losesAmpersand(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'&') continue;
        if (i + 1 < text.size() && text[i + 1] == u'&') {
            ++i;
            continue;
        }
        return true;
    }
    return false;
}

// Buttons whose label the style draws, marker and all (the studio's own painted buttons draw
// their text as it stands).
bool styleDrawsLabel(const QAbstractButton* b) {
    return qobject_cast<const QPushButton*>(b) || qobject_cast<const QToolButton*>(b) ||
           qobject_cast<const QCheckBox*>(b) || qobject_cast<const QRadioButton*>(b);
}

QList<QWidget*> everything(QWidget& window) {
    QList<QWidget*> all{&window};
    all += window.findChildren<QWidget*>();
    for (QWidget* top : QApplication::topLevelWidgets())
        if (top != &window && top->isVisible()) all += top->findChildren<QWidget*>() << top;
    return all;
}

QStringList menuRows(const QMenu* menu, QSet<const QMenu*>& seen) {
    QStringList rows;
    if (seen.contains(menu)) return rows;
    seen.insert(menu);
    for (const QAction* a : menu->actions()) {
        if (a->isSeparator()) continue;
        rows << a->text();
        if (a->menu()) rows << menuRows(a->menu(), seen);
    }
    return rows;
}

}  // namespace

TEST(StudioWalk, NoButtonMenuRowOrTabLosesAnAmpersand) {
    WindowFixture w;
    QSet<QString> faults;
    everyStudio(w, QSize(1080, 720), [&](const QString& where) {
        QSet<const QMenu*> seen;
        auto check = [&](const QString& kind, const QString& text) {
            if (losesAmpersand(text))
                faults.insert(where + u": "_qs + kind + u" \""_qs + text + u'"');
        };
        // The menu bar's overflow menu lists the bar's titles, whose Alt keys ("&View",
        // "&Help") are meant; the menus under them are read on their own.
        for (QMenuBar* bar : w.app->window().findChildren<QMenuBar*>())
            for (QToolButton* overflow : bar->findChildren<QToolButton*>())
                if (overflow->menu()) seen.insert(overflow->menu());
        for (QWidget* widget : everything(w.app->window())) {
            if (auto* button = qobject_cast<QAbstractButton*>(widget)) {
                if (styleDrawsLabel(button)) check(u"button"_qs, button->text());
                if (auto* push = qobject_cast<QPushButton*>(button); push && push->menu())
                    for (const QString& row : menuRows(push->menu(), seen))
                        check(u"menu row"_qs, row);
                if (auto* tool = qobject_cast<QToolButton*>(button); tool && tool->menu())
                    for (const QString& row : menuRows(tool->menu(), seen))
                        check(u"menu row"_qs, row);
            }
            if (auto* menu = qobject_cast<QMenu*>(widget))
                for (const QString& row : menuRows(menu, seen)) check(u"menu row"_qs, row);
            if (auto* tabs = qobject_cast<QTabBar*>(widget))
                for (int i = 0; i < tabs->count(); ++i) check(u"tab"_qs, tabs->tabText(i));
        }
    });
    QStringList list = faults.values();
    list.sort();
    EXPECT_TRUE(list.isEmpty()) << list.join(u'\n').toStdString();
}
