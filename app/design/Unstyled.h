#pragma once
// For widgets that paint every pixel themselves and take nothing from the style: a gallery's
// tiles and their still views. The application's style sheet polishes each widget as it first
// shows, matching every rule and working out a palette and font for each state, which costs a
// gallery of hundreds of tiles a good part of its making though nothing there is drawn by the
// style. A widget's event() hands its events here first:
//
//     bool event(QEvent* e) override { return skipsStylePolish(this, e) || QWidget::event(e); }
//
// Such a widget gets no hover attribute from the style either, so hovering it repaints nothing.

#include <QEvent>
#include <QWidget>

namespace kelmora {

// True for the polish event, which the widget then takes as done.
inline bool skipsStylePolish(QWidget* widget, QEvent* event) {
    if (event->type() != QEvent::Polish) return false;
    widget->setAttribute(Qt::WA_WState_Polished);
    return true;
}

}  // namespace kelmora
