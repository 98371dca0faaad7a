/*
 * Shows a label beside − and + buttons that propose one step down or up within fixed bounds. The
 * buttons only emit valueEdited; the shown value and label change when the owner answers with
 * setValue, which also disables each button at its bound.
 */
#include "CountStepper.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <algorithm>

#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

CountStepper::CountStepper(int minimum, int maximum, QWidget* parent)
    : QWidget(parent), m_min(minimum), m_max(maximum), m_value(minimum) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    m_label = new QLabel(this);
    m_label->setFont(Typography::font(TextStyle::body));
    Theme::setTextColor(m_label, DT::text);
    row->addWidget(m_label, 1);
    m_minus = new QPushButton(QStringLiteral("−"), this);
    m_plus = new QPushButton(QStringLiteral("+"), this);
    m_minus->setAccessibleName(QStringLiteral("Decrement"));
    m_plus->setAccessibleName(QStringLiteral("Increment"));
    for (QPushButton* b : {m_minus, m_plus}) {
        b->setFixedSize(28, 22);
        b->setStyleSheet(QStringLiteral("QPushButton { padding: 0px; }"));
        row->addWidget(b);
    }
    connect(m_minus, &QPushButton::clicked, this, [this] {
        // Emits the neighbour value without storing it, so an owner that rejects the step leaves
        // the stepper unchanged.
        if (m_value > m_min) emit valueEdited(m_value - 1);
    });
    connect(m_plus, &QPushButton::clicked, this, [this] {
        if (m_value < m_max) emit valueEdited(m_value + 1);
    });
}

void CountStepper::setValue(int value, const QString& label) {
    // std::clamp needs minimum not above maximum; 7 with bounds 1 and 4 is kept as 4, while the
    // label is shown as given.
    m_value = std::clamp(value, m_min, m_max);
    m_label->setText(label);
    m_minus->setEnabled(m_value > m_min);
    m_plus->setEnabled(m_value < m_max);
}

}  // namespace kelmora
