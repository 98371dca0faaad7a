#pragma once
// A slider with its reading: an optional caption on the left ("Weight", "Strength"), the
// slider, and the value in a 32-pixel frame on the right, formatted by the row's own rule. The
// settings panel's steps, guidance, strength and LoRA weights are such rows.
//
//     auto* steps = new SliderRow({}, 1, 50, 1, DT::blue, [](double v) { … }, this);
//     steps->setShown(SettingsRules::shownSteps(model.steps()));
//     connect(steps, &SliderRow::moved, …);

#include <QWidget>
#include <functional>

class QLabel;

namespace kelmora {

class TintSlider;

class SliderRow : public QWidget {
    Q_OBJECT
public:
    using Format = std::function<QString(double)>;

    SliderRow(const QString& caption, double minimum, double maximum, double step,
              const QColor& tint, Format format, QWidget* parent = nullptr);

    // Shows a value (placed on the nearest step) without reporting it.
    void setShown(double value);
    TintSlider* slider() const { return m_slider; }
    QLabel* reading() const { return m_reading; }

signals:
    // The user moved the slider to this value.
    void moved(double value);

private:
    TintSlider* m_slider;
    QLabel* m_reading;
    Format m_format;
};

}  // namespace kelmora
