#pragma once
// The one rule for the mouse wheel over pickers: a combo box, spin box or slider inside a
// scrolling panel never takes the wheel, focused or not; the wheel scrolls the panel under the
// pointer, so scrolling a panel never changes a picker. The picker's keys, its list and its
// mouse still do. A picker outside any scrolling panel keeps the wheel. Theme::apply installs
// it once for the whole application.
//
//     PickerWheel::install(app);   // a second call does nothing

#include <QObject>

class QAbstractScrollArea;
class QApplication;
class QWidget;

namespace kelmora {

class PickerWheel : public QObject {
    Q_OBJECT
public:
    static void install(QApplication& app);
    static bool isInstalled();

    // A combo box, spin box or slider (not a scroll bar) shown in the content of a scroll area.
    static bool isGuarded(const QWidget* widget);
    // The nearest scroll area whose content holds the widget, if any.
    static QAbstractScrollArea* scrollAreaOf(const QWidget* widget);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    using QObject::QObject;
};

}  // namespace kelmora
