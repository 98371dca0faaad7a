#pragma once
// The model picker popover's content: every selectable model by provider, each row with its
// thumbnail, name and source, the selected one marked. A click selects the model and closes the
// picker. NSFW-marked models are left out while the private projects are locked. The rows are
// buttons that take the focus by Tab, lit while they have it, so the popover's menu keys
// (Popover::setMenuKeys) work them from the keyboard.

#include <QWidget>

class QVBoxLayout;

namespace kelmora {

class StudioModel;

class ModelPickerPopover : public QWidget {
    Q_OBJECT
public:
    static constexpr QSize fixedSize{332, 460};

    ModelPickerPopover(StudioModel& model, bool unlocked, QWidget* parent = nullptr);

    // Builds the rows for the current catalogue and selection.
    void rebuild();
    // The selected model's row, if it is listed.
    QWidget* currentRow() const { return m_currentRow; }

signals:
    // A model was picked (the studio model already holds it).
    void picked(const QString& id);

private:
    StudioModel& m_model;
    bool m_unlocked;
    QVBoxLayout* m_list;
    QWidget* m_currentRow = nullptr;
};

}  // namespace kelmora
