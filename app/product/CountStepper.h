#pragma once
// A stepper between two bounds: its label (the owner's words for the value) and − / + buttons
// that stop at the bounds.
//
//     auto* stepper = new CountStepper(1, 4, this);
//     stepper->setValue(2, u"2 options"_qs);
//     connect(stepper, &CountStepper::valueEdited, this, [](int v) { ... });

#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmora {

class CountStepper : public QWidget {
    Q_OBJECT
public:
    CountStepper(int minimum, int maximum, QWidget* parent = nullptr);

    int value() const { return m_value; }
    // Shows the value (clamped to the bounds) with its label.
    void setValue(int value, const QString& label);
    QLabel* label() const { return m_label; }
    QPushButton* minusButton() const { return m_minus; }
    QPushButton* plusButton() const { return m_plus; }

signals:
    // The user stepped to a new value.
    void valueEdited(int value);

private:
    int m_min, m_max, m_value;
    QLabel* m_label;
    QPushButton* m_minus;
    QPushButton* m_plus;
};

}  // namespace kelmora
