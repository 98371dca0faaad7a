#include "KeysHandOff.h"

#include <QWidget>

namespace kelmora::KeysHandOff {

void away(QWidget* from, QWidget* to) {
    if (!from) return;
    // The window's focus, as Qt reads it when it moves the keys on (the window need not be the
    // active one).
    QWidget* focus = from->window()->focusWidget();
    if (!focus || (focus != from && !from->isAncestorOf(focus))) return;
    if (to && to != from && to->isVisible() && to->isEnabled() &&
        to->focusPolicy() != Qt::NoFocus && to->window() == from->window()) {
        to->setFocus(Qt::OtherFocusReason);
        return;
    }
    from->clearFocus();
}

}  // namespace kelmora::KeysHandOff
