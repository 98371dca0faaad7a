#pragma once
// Geometry checks for whole screens: every shown widget under a root lies inside its parent
// (only across when asked, and always only across for a scroll area's content, as the content
// may be taller than the view), shown siblings of a row do not overlap, no shown control is
// narrower than it asks to be, and no text or control is cut at top or bottom. Each returns a
// line per fault, empty when none.
//
//     EXPECT_EQ(layout::outsideParents(panel), QStringList());

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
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

// Shown siblings anywhere under `root` (children of one parent) whose rectangles overlap.
inline QStringList siblingOverlaps(const QWidget* root) {
    QStringList faults;
    QList<const QWidget*> parents{root};
    for (const QWidget* w : root->findChildren<QWidget*>())
        if (w->isVisibleTo(root)) parents.append(w);
    for (const QWidget* parent : parents) {
        QList<QWidget*> row;
        for (QWidget* child : parent->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
            if (!child->isWindow() && child->isVisibleTo(root) && !child->size().isEmpty())
                row.append(child);
        faults << overlaps(row);
    }
    return faults;
}

// Whether `w` is a control that should get the whole width it asks for: a button, a one-line
// label, a stepper, a slider, a combo box, or a leaf widget of its own kind (tabs, symbols).
// Text fields and scroll areas stretch by design, and the parts inside a stepper belong to it.
inline bool isControl(const QWidget* w) {
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractScrollArea*>(w))
        return false;
    if (w->parentWidget() && qobject_cast<const QAbstractSpinBox*>(w->parentWidget())) return false;
    if (const auto* label = qobject_cast<const QLabel*>(w)) return !label->wordWrap();
    if (qobject_cast<const QAbstractButton*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QAbstractSlider*>(w) || qobject_cast<const QComboBox*>(w))
        return true;
    return w->metaObject() != &QWidget::staticMetaObject &&
           w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly).isEmpty();
}

// Shown controls under `root` that are narrower than their size hint (or their fixed width), or
// reach outside `root`.
inline QStringList squeezed(const QWidget* root) {
    QStringList faults;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(root) || !isControl(w)) continue;
        const QRect inRoot(w->mapTo(root, QPoint(0, 0)), w->size());
        // A control of a fixed width is drawn for that width; it must get all of it.
        const bool fixed = w->minimumWidth() == w->maximumWidth();
        const int asks = fixed ? w->minimumWidth() : w->sizeHint().width();
        if (w->width() < asks)
            faults << describe(w) + QStringLiteral(" is %1 wide, asks for %2")
                                        .arg(w->width())
                                        .arg(asks);
        if (!root->rect().contains(inRoot))
            faults << describe(w) + QLatin1Char(' ') + rectText(inRoot) +
                          QStringLiteral(" outside ") + describe(root) + QLatin1Char(' ') +
                          rectText(root->rect());
    }
    return faults;
}

// Shown texts and controls under `root` that are cut at top or bottom: a label lower than its
// whole text needs at its width (a wrapping label: its height for that width), any other control
// or text field lower than its size hint (or its fixed height), and a widget reaching above or below its
// parent (a scroll area's content excepted, as it may be taller than the view).
inline QStringList clipped(const QWidget* root) {
    QStringList faults;
    for (const QWidget* w : root->findChildren<QWidget*>()) {
        if (w->isWindow() || !w->isVisibleTo(root) || w->size().isEmpty()) continue;
        int needs = -1;
        if (const auto* label = qobject_cast<const QLabel*>(w)) {
            if (label->text().isEmpty()) continue;
            needs = label->wordWrap() ? label->heightForWidth(label->width())
                                      : label->sizeHint().height();
        } else if (isControl(w) || qobject_cast<const QLineEdit*>(w)) {
            // A text field stretches across, never down.
            const bool fixed = w->minimumHeight() == w->maximumHeight();
            needs = fixed ? w->minimumHeight() : w->sizeHint().height();
        }
        if (w->height() < needs)
            faults << describe(w) + QStringLiteral(" is %1 high, needs %2")
                                        .arg(w->height())
                                        .arg(needs);
        const QWidget* parent = w->parentWidget();
        const QRect g = w->geometry();
        if (!scrolls(w) && (g.top() < 0 || g.bottom() > parent->rect().bottom()))
            faults << describe(w) + QLatin1Char(' ') + rectText(g) + QStringLiteral(" cut by ") +
                          describe(parent) + QLatin1Char(' ') + rectText(parent->rect());
    }
    return faults;
}

}  // namespace kelmora::test::layout
