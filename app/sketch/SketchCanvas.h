#pragma once
// The full-window "Sketch to Image" editor. The user draws on the pad (SketchPad) with a brush
// of a chosen colour and size, erases, undoes and clears, describes what the drawing should
// become, picks a style, a creativity and a speed, and presses Refine (or Return in the prompt):
// the editor rasterizes the drawing (rasterizeSketch), builds the final prompt
// (SketchRules::finalPrompt) and hands both to its host through onRefine. The host runs the
// render and reports back through setBusy and setResultURL, which the result pane shows.
//
// The editor owns its drawing and settings; the host keeps one editor while the window lives,
// so leaving and reopening finds them as they were. It never calls the engine.
//
//     auto* editor = new SketchCanvas({.onRefine = ..., .onSendToCanvas = ..., .onExit = ...},
//                                     parent);
//     editor->setBusy(overlays.sketchBusy());
//     editor->setResultURL(overlays.sketchResultURL());

#include <QColor>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace kelmora {

class GlassTabs;
class SketchCapsuleButton;
class SketchColorWell;
class SketchPad;
class SketchRefineButton;
class SketchResultPane;
class SketchSlider;
class SketchState;
class SketchStylePicker;
class SketchToolButton;

class SketchCanvas : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Sketch to Image");
    static inline const QString promptPlaceholder =
        QStringLiteral("Describe what the sketch should become…");
    static inline const QString fastHelp = QStringLiteral("Fast = fewer steps, quicker render");

    struct Callbacks {
        // The sketch PNG, the final prompt, the creativity and the fast flag.
        std::function<void(const QString& file, const QString& prompt, double creativity,
                           bool fast)>
            onRefine;
        // Leave the editor for the main canvas with the newest image.
        std::function<void()> onSendToCanvas;
        // Leave the editor.
        std::function<void()> onExit;
    };

    explicit SketchCanvas(Callbacks callbacks, QWidget* parent = nullptr, QColor padBG = QColor(),
                          int renderSide = 0);

    // The host's inputs: a render from this editor runs; the last finished render.
    void setBusy(bool busy);
    void setResultURL(const std::optional<QString>& url);
    bool busy() const { return m_busy; }

    // The editor's own state.
    SketchState& sketch() const { return *m_sketch; }
    QString prompt() const;
    double creativity() const { return m_creativity; }
    int styleIndex() const { return m_styleIndex; }
    bool fast() const { return m_fast; }
    QColor padBG() const { return m_padBG; }
    int renderSide() const { return m_renderSide; }

    // Refine: rasterizes and calls onRefine; nothing while busy, with an empty drawing or when
    // the drawing cannot be written.
    void refine();

    // Parts, for tests and the gallery.
    SketchPad* pad() const { return m_pad; }
    SketchResultPane* resultPane() const { return m_result; }
    SketchToolButton* drawButton() const { return m_draw; }
    SketchToolButton* eraseButton() const { return m_erase; }
    SketchToolButton* undoButton() const { return m_undo; }
    SketchToolButton* clearButton() const { return m_clear; }
    SketchColorWell* colorWell() const { return m_colorWell; }
    SketchSlider* brushSlider() const { return m_brush; }
    SketchSlider* creativitySlider() const { return m_creativitySlider; }
    QLabel* creativityLabel() const { return m_creativityLabel; }
    QLineEdit* promptField() const { return m_promptField; }
    SketchStylePicker* stylePicker() const { return m_styles; }
    GlassTabs* speedTabs() const { return m_speed; }
    SketchRefineButton* refineButton() const { return m_refine; }
    SketchCapsuleButton* exitButton() const { return m_exit; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildHeader();
    QWidget* buildToolColumn();
    QWidget* buildBottomBar();
    void syncTools();

    Callbacks m_callbacks;
    QColor m_padBG;
    int m_renderSide;
    SketchState* m_sketch;
    double m_creativity;
    int m_styleIndex = 0;
    bool m_fast = false;
    bool m_busy = false;

    SketchPad* m_pad = nullptr;
    SketchResultPane* m_result = nullptr;
    SketchToolButton* m_draw = nullptr;
    SketchToolButton* m_erase = nullptr;
    SketchToolButton* m_undo = nullptr;
    SketchToolButton* m_clear = nullptr;
    SketchColorWell* m_colorWell = nullptr;
    SketchSlider* m_brush = nullptr;
    SketchSlider* m_creativitySlider = nullptr;
    QLabel* m_creativityLabel = nullptr;
    QLineEdit* m_promptField = nullptr;
    SketchStylePicker* m_styles = nullptr;
    GlassTabs* m_speed = nullptr;
    SketchRefineButton* m_refine = nullptr;
    SketchCapsuleButton* m_exit = nullptr;
};

}  // namespace kelmora
