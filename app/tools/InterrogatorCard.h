#pragma once
// The content of the "Image Interrogator" card: a line on what it does, the Interrogate button
// (a spinner and "Analyzing…" while the engine works) and, meanwhile, a note that the model
// downloads on first use. The button is off without a featured image and while one runs.

#include <QWidget>

class QLabel;
class QPushButton;

namespace kelmora {

struct WindowContext;
class Interrogation;
class PhyllotaxisSpinner;

class InterrogatorCard : public QWidget {
    Q_OBJECT
public:
    InterrogatorCard(WindowContext& context, Interrogation& interrogation, QWidget* parent);

    QPushButton* button() const { return m_button; }
    QLabel* buttonLabel() const { return m_label; }
    PhyllotaxisSpinner* spinner() const { return m_spinner; }
    QLabel* firstUseNote() const { return m_note; }

private:
    void bindModel();
    void sync();

    WindowContext& m_context;
    Interrogation& m_interrogation;
    QMetaObject::Connection m_historyConnection;
    QPushButton* m_button;
    QLabel* m_label;
    PhyllotaxisSpinner* m_spinner;
    QLabel* m_note;
};

}  // namespace kelmora
