#pragma once
// One row of the LoRA list: the switch, the file name (with "18+" when marked NSFW) and its base
// family, the size, the NSFW mark and delete buttons; under them the family warning when the
// LoRA does not fit the selected model, and the weight slider while the LoRA is on.

#include <QWidget>

#include "engine/core/LoRAFile.h"

class QLabel;

namespace kelmora {

class IconButton;
class SliderRow;

class LoraRow : public QWidget {
    Q_OBJECT
public:
    LoraRow(const LoRAFile& lora, bool nsfw, QWidget* parent);

    const LoRAFile& lora() const { return m_lora; }
    // Shows the switch and the weight line for the current selection.
    void setOn(bool on, double weight);
    bool isOn() const { return m_on; }
    // The family warning, or none.
    void setMismatch(const std::optional<QString>& text);

    IconButton* switchButton() const { return m_switch; }
    IconButton* nsfwButton() const { return m_nsfw; }
    IconButton* deleteButton() const { return m_delete; }
    QLabel* badge() const { return m_badge; }
    QLabel* mismatchLabel() const { return m_mismatch; }
    SliderRow* weightRow() const { return m_weight; }

signals:
    void toggled();
    void weightMoved(double weight);
    void nsfwToggled();
    void deleteRequested();

private:
    LoRAFile m_lora;
    bool m_on = false;
    IconButton* m_switch;
    QLabel* m_badge;
    IconButton* m_nsfw;
    IconButton* m_delete;
    QWidget* m_mismatchRow;
    QLabel* m_mismatch;
    SliderRow* m_weight;
};

}  // namespace kelmora
