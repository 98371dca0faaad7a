#pragma once
// The card on the stage while an image is being made: the spinner, what is happening, and for
// a local model a Cancel button that asks the engine to stop. The run then ends the way the
// engine reports it.

#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmora {

struct WindowContext;

class BusyCard : public QWidget {
    Q_OBJECT
public:
    BusyCard(WindowContext& context, QWidget* parent = nullptr);

    void refresh();
    QLabel* label() const { return m_label; }
    QPushButton* cancelButton() const { return m_cancel; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    WindowContext& m_context;
    QLabel* m_label;
    QPushButton* m_cancel;
};

}  // namespace kelmora
