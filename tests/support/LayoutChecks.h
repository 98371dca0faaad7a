#pragma once
// Geometry checks for whole screens: every shown widget under a root lies inside its parent
// (only across when asked, and always only across for a scroll area's content, as the content
// may be taller than the view),
// and shown siblings of a row do not overlap. Each returns a line per fault, empty when none.
//
//     EXPECT_EQ(layout::outsideParents(panel), QStringList());

#include <QAbstractScrollArea>
#include <QRect>
#include <QStringList>
#include <QWidget>

namespace kelmora::test::layout {

inline QString describe(const QWidget* w) {
    const QString name = w->objectName().isEmpty()
                             ? QString()
                             : QStringLiteral(" \"") + w->objectName() + QLatin1Char('"');
    return QString::fromLatin1(w->metaObject()->className()) + name;
}

inline QString rectText(const QRect& r) {
    return QStringLiteral("(%1,%2 %3×%4)").arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height());
}

// Whether `w` is the content of a scroll area (the widget in its viewport).
inline bool scrolls(const QWidget* w) {
    const QWidget* parent = w->parentWidget();
    return parent && qobject_cast<const QAbstractScrollArea*>(parent->parentWidget()) &&
           static_cast<const QAbstractScrollArea*>(parent->parentWidget())->viewport() == parent;
}

enum class Axes { both, across };

inline QStringList outsideParents(const QWidget* root, Axes axes = Axes::both) {
    QStringList faults;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty()) continue;
        const QWidget* parent = w->parentWidget();
        const QRect g = w->geometry();
        const QRect room = parent->rect();
        const bool inside = scrolls(w) || axes == Axes::across
                                ? g.left() >= room.left() && g.right() <= room.right()
                                : room.contains(g);
        if (!inside)
            faults << describe(w) + QLatin1Char(' ') + rectText(g) + QStringLiteral(" outside ") +
                          describe(parent) + QLatin1Char(' ') + rectText(room);
    }
    return faults;
}

// Pairs of shown widgets of one row whose rectangles overlap.
inline QStringList overlaps(const QList<QWidget*>& row) {
    QStringList faults;
    for (int i = 0; i < row.size(); ++i)
        for (int j = i + 1; j < row.size(); ++j) {
            const QWidget* a = row[i];
            const QWidget* b = row[j];
            if (a->isHidden() || b->isHidden()) continue;
            const QRect ga(a->mapTo(a->window(), QPoint(0, 0)), a->size());
            const QRect gb(b->mapTo(b->window(), QPoint(0, 0)), b->size());
            if (ga.intersects(gb))
                faults << describe(a) + QLatin1Char(' ') + rectText(ga) +
                              QStringLiteral(" overlaps ") + describe(b) + QLatin1Char(' ') +
                              rectText(gb);
        }
    return faults;
}

}  // namespace kelmora::test::layout
