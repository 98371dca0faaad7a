#pragma once
// The content of the timeline's AI clip sheet (the editor frames it: 440 pixels wide on the
// window's background): "Generate a clip" or, for an AI edit, "AI edit — regenerate this
// shot"; the prompt (two to four lines), the video model and the aspect, the optional first
// frame, the frame count with its slider (25 to 81 in steps of 8), the error in red, a spinner
// while the request runs, and Cancel / Generate (Regenerate for an edit; Return presses it).
// While the request runs every input and Cancel are off.

#include <QWidget>
#include <functional>

#include "app/design/GrowingTextField.h"

class QComboBox;
class QLabel;
class QPushButton;
class QSlider;

namespace kelmora {

class EngineClient;
class TimelineAIRun;
class TimelineLabelButton;

class TimelineAISheet : public QWidget {
    Q_OBJECT
public:
    static inline const QString noModelText =
        QStringLiteral("No video model — download one first");

    TimelineAISheet(TimelineAIRun& run, EngineClient& engine, QWidget* parent = nullptr);

    QLabel* heading() const { return m_heading; }
    QLabel* about() const { return m_about; }
    QPlainTextEdit* promptField() const { return m_prompt; }
    QComboBox* modelPicker() const { return m_model; }
    QComboBox* aspectPicker() const { return m_aspect; }
    TimelineLabelButton* startButton() const { return m_start; }
    TimelineLabelButton* clearStartButton() const { return m_clearStart; }
    QLabel* framesLabel() const { return m_frames; }
    QSlider* framesSlider() const { return m_slider; }
    QLabel* errorLabel() const { return m_error; }
    QWidget* busyRow() const { return m_busyRow; }
    QPushButton* cancelButton() const { return m_cancel; }
    QPushButton* generateButton() const { return m_generate; }

    // Asks for a start-frame image (the sheet's first-frame button).
    std::function<void()> onPickStart;

private:
    void sync();
    void fillModels();

    TimelineAIRun& m_run;
    EngineClient& m_engine;
    QLabel* m_heading;
    QLabel* m_about;
    GrowingTextField* m_prompt;
    QComboBox* m_model;
    QComboBox* m_aspect;
    TimelineLabelButton* m_start;
    TimelineLabelButton* m_clearStart;
    QLabel* m_frames;
    QSlider* m_slider;
    QLabel* m_error;
    QWidget* m_busyRow;
    QPushButton* m_cancel;
    QPushButton* m_generate;
};

}  // namespace kelmora
