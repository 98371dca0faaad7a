/*
 * Lays out one settings row from left to right: an optional caption, a TintSlider that takes all
 * spare width, and a fixed-width reading. The row's Format turns a value into the reading's text,
 * both when the user moves the slider and when setShown displays a value, and user moves are
 * passed on as the row's own moved signal.
 */
#include "SliderRow.h"

#include <QBoxLayout>
#include <QLabel>

#include "TintSlider.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

SliderRow::SliderRow(const QString& caption, double minimum, double maximum, double step,
                     const QColor& tint, Format format, QWidget* parent)
    : QWidget(parent), m_format(std::move(format)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    // An empty caption adds no label, so the slider starts at the row's left edge.
    if (!caption.isEmpty()) {
        auto* label = new QLabel(caption, this);
        label->setFont(Typography::font(TextStyle::caption2));
        Theme::setTextColor(label, DT::textDim);
        row->addWidget(label);
    }
    m_slider = new TintSlider(minimum, maximum, step, tint, this);
    row->addWidget(m_slider, 1);
    m_reading = new QLabel(this);
    m_reading->setObjectName(QStringLiteral("reading"));
    m_reading->setFont(Typography::font(TextStyle::caption2));
    m_reading->setFixedWidth(32);
    m_reading->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Theme::setTextColor(m_reading, DT::text);
    row->addWidget(m_reading);
    connect(m_slider, &TintSlider::moved, this, [this](double v) {
        m_reading->setText(m_format(v));
        emit moved(v);
    });
}

void SliderRow::setShown(double value) {
    m_slider->setShown(value);
    m_reading->setText(m_format(value));
}

}  // namespace kelmora
