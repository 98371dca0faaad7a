#pragma once
// The size control's width or height slider: the label and the current side in pixels above a
// slider from 256 to 2048 in steps of 64. Moving it writes that side only (clamped, a multiple
// of 16), so the two sliders change the proportions freely.

#include <QWidget>

class QLabel;

namespace kelmora {

class StudioModel;
class TintSlider;

class SizeSlider : public QWidget {
    Q_OBJECT
public:
    SizeSlider(const QString& label, bool isWidth, QWidget* parent = nullptr);

    // Shows the side of this model (call again when it changes).
    void showSide(const StudioModel& model);
    bool isWidth() const { return m_isWidth; }
    TintSlider* slider() const { return m_slider; }
    QLabel* reading() const { return m_value; }

signals:
    // The user moved the slider: the side to write.
    void sideChosen(int side);

private:
    bool m_isWidth;
    QLabel* m_value;
    TintSlider* m_slider;
};

}  // namespace kelmora
