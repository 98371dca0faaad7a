#pragma once
// The toast: the window's one message, on glass at the top centre, above every other layer.
// It follows the window's ToastState and slides in from the top edge with a fade.

#include <QWidget>

#include "app/design/Spring.h"

class QLabel;

namespace kelmora {

class ToastState;

class ToastView : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxWidth = 560;
    static constexpr int topGap = 16;

    explicit ToastView(ToastState& state, QWidget* parent);

    QLabel* label() const { return m_label; }
    // Ends the slide at once (tests, renders).
    void settle();
    // Lays the toast out at the top centre of its parent; nothing while it shows no message.
    void place();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void update(bool animate);

    ToastState& m_state;
    QLabel* m_label;
    SpringAnimation* m_spring;
    // 0 hidden above the edge, 1 fully in.
    double m_presence = 0;
};

}  // namespace kelmora
