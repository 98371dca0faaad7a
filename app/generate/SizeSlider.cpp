/*
 * Builds a labelled width-or-height control: a bold caption and a dim pixel reading sit above a
 * TintSlider whose range and step come from SizeRules. Slider values go through
 * SizeRules::sliderSide and are emitted as sideChosen, so the model is never written here.
 * showSide reads the matching side back from a StudioModel, and the owner must call it after each
 * model change for the reading and knob to follow.
 */
#include "SizeSlider.h"

#include <QBoxLayout>
#include <QLabel>

#include "SizeRules.h"
#include "TintSlider.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "kit/StudioModel.h"

namespace kelmora {

SizeSlider::SizeSlider(const QString& label, bool isWidth, QWidget* parent)
    : QWidget(parent), m_isWidth(isWidth) {
    setObjectName(isWidth ? QStringLiteral("widthSlider") : QStringLiteral("heightSlider"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(2);
    auto* top = new QHBoxLayout;
    auto* name = new QLabel(label, this);
    name->setFont(Typography::font(TextStyle::caption, QFont::Bold));
    Theme::setTextColor(name, DT::text);
    top->addWidget(name);
    top->addStretch(1);
    m_value = new QLabel(this);
    m_value->setFont(Typography::font(TextStyle::caption));
    Theme::setTextColor(m_value, DT::textDim);
    top->addWidget(m_value);
    column->addLayout(top);
    m_slider = new TintSlider(SizeRules::minSide, SizeRules::maxSide, SizeRules::sliderStep,
                              DT::accent, this);
    column->addWidget(m_slider);
    connect(m_slider, &TintSlider::moved, this,
            [this](double x) { emit sideChosen(SizeRules::sliderSide(x)); });
}

void SizeSlider::showSide(const StudioModel& model) {
    const int side = m_isWidth ? model.width() : model.height();
    m_value->setText(QString::number(side));
    // setShown emits nothing, so showing the model's side cannot loop back into sideChosen.
    m_slider->setShown(side);
}

}  // namespace kelmora
