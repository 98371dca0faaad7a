#include "PickerWheel.h"

#include <QAbstractScrollArea>
#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QPointer>
#include <QScrollBar>
#include <QWheelEvent>

namespace kelmora {

namespace {

QPointer<PickerWheel> s_installed;

bool isPicker(const QWidget* w) {
    if (qobject_cast<const QScrollBar*>(w)) return false;
    return qobject_cast<const QComboBox*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
           qobject_cast<const QAbstractSlider*>(w);
}

}  // namespace

void PickerWheel::install(QApplication& app) {
    if (s_installed) return;
    s_installed = new PickerWheel(&app);
    app.installEventFilter(s_installed);
}

bool PickerWheel::isInstalled() {
    return !s_installed.isNull();
}

QAbstractScrollArea* PickerWheel::scrollAreaOf(const QWidget* widget) {
    const QWidget* child = widget;
    for (QWidget* w = widget->parentWidget(); w; child = w, w = w->parentWidget()) {
        auto* area = qobject_cast<QAbstractScrollArea*>(w);
        // Only the scrolled content counts: a scroll area's own bars and corner do not.
        if (area && area->viewport() == child) return area;
        if (w->isWindow()) return nullptr;
    }
    return nullptr;
}

bool PickerWheel::isGuarded(const QWidget* widget) {
    return widget && isPicker(widget) && scrollAreaOf(widget);
}

bool PickerWheel::eventFilter(QObject* watched, QEvent* event) {
    const QEvent::Type type = event->type();
    if (type != QEvent::Wheel && type != QEvent::Polish && type != QEvent::Show) return false;
    auto* widget = qobject_cast<QWidget*>(watched);
    if (!widget || !isGuarded(widget)) return false;
    if (type != QEvent::Wheel) {
        // Polished before it was placed in the panel, a picker is looked at again when shown.
        // The wheel must not hand a picker the focus on its way past.
        if ((widget->focusPolicy() & Qt::WheelFocus) == Qt::WheelFocus)
            widget->setFocusPolicy(Qt::StrongFocus);
        return false;
    }
    // The panel scrolls instead, as if the picker were not there: with the focus too. A picker
    // keeps the focus after a click or Tab (and takes it when a button above it hides), and the
    // panel then slides another one under a resting pointer, so a focused picker taking the
    // wheel changed values the user only scrolled past. Its keys still change it.
    QAbstractScrollArea* area = scrollAreaOf(widget);
    auto* wheel = static_cast<QWheelEvent*>(event);
    QWidget* viewport = area->viewport();
    const QPointF global = wheel->globalPosition();
    QWheelEvent passed(viewport->mapFromGlobal(global), global, wheel->pixelDelta(),
                       wheel->angleDelta(), wheel->buttons(), wheel->modifiers(), wheel->phase(),
                       wheel->inverted(), Qt::MouseEventNotSynthesized, wheel->pointingDevice());
    QCoreApplication::sendEvent(viewport, &passed);
    wheel->accept();
    return true;
}

}  // namespace kelmora
