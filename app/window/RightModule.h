#pragma once
// The tools module at the right of the photo workspace: a 300-pixel glass column with rounded
// corners and a soft shadow, holding the registered tools panel.

#include <QWidget>

namespace kelmora {

class RightModule : public QWidget {
    Q_OBJECT
public:
    static constexpr int moduleWidth = 300;
    // Outer padding: 4 leading, 12 trailing, 12 top and bottom; the shadow lives in it.
    static constexpr QMargins padding{4, 12, 12, 12};

    RightModule(QWidget* toolsPanel, QWidget* parent);

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kelmora
