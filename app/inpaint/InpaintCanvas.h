#pragma once
// The full-window inpaint editor. The image being edited stands on the left; the user paints
// the area to change over it (or has the subject selected automatically), describes what should
// fill it and presses Generate (or Return in the prompt); Erase removes the painted object
// without a description; the four edge buttons extend the image on their side. The latest
// result stands on the right, with "Open in studio".
//
// The editor does no image work: its state and presses are an InpaintSession, which hands a
// mask file, a prompt and a strength (or a side and a prompt) to the host through the
// callbacks. The host runs the edit and reports back through setBusy and setResultURL. The
// host makes a new editor each time it opens, so nothing carries over.
//
//     auto* editor = new InpaintCanvas({.onApply = ..., .onOutpaint = ...,
//                                       .onSendToCanvas = ..., .onExit = ...}, parent);
//     editor->setImage(path, QSizeF(1024, 768));
//     editor->setBusy(overlays.inpaintBusy());
//     editor->setResultURL(overlays.inpaintResultURL());

#include <QSizeF>
#include <QString>
#include <QWidget>
#include <functional>
#include <optional>

class QLabel;
class QLineEdit;

namespace kelmora {

class InpaintActionButton;
class InpaintExpandButton;
class InpaintResultPane;
class InpaintSession;
class LocalImage;
class MaskPaintLayer;
class SketchCapsuleButton;
class SketchSlider;
class SketchToolButton;
class SubjectMaskOverlay;

class InpaintCanvas : public QWidget {
    Q_OBJECT
public:
    static inline const QString title = QStringLiteral("Inpaint");
    static inline const QString paintCaption = QStringLiteral("Paint the area to change");
    static inline const QString resultCaption = QStringLiteral("Result");
    static inline const QString promptPlaceholder =
        QStringLiteral("Describe what should fill the painted area… (or just press Erase)");
    static inline const QString eraseHelp =
        QStringLiteral("Remove the painted object — content-aware fill, no prompt needed");

    struct Callbacks {
        // The mask file (the host removes it when the edit is over), the prompt, the strength.
        std::function<void(const QString& maskFile, const QString& prompt, double strength)>
            onApply;
        // The side ("top", "bottom", "left", "right") and the prompt.
        std::function<void(const QString& side, const QString& prompt)> onOutpaint;
        // Leave the editor for the studio with the newest image.
        std::function<void()> onSendToCanvas;
        // Leave the editor.
        std::function<void()> onExit;
        // A short sentence for the user.
        std::function<void(const QString& text)> onNotice;
    };

    explicit InpaintCanvas(Callbacks callbacks, QWidget* parent = nullptr);

    // The host's inputs.
    void setImage(const QString& imageURL, QSizeF pixelSize);
    void setBusy(bool busy);
    void setResultURL(const std::optional<QString>& url);

    InpaintSession& session() const { return *m_session; }

    // Parts, for tests and the gallery.
    MaskPaintLayer* maskLayer() const { return m_maskLayer; }
    SubjectMaskOverlay* subjectOverlay() const { return m_overlay; }
    LocalImage* image() const { return m_image; }
    // The image area (image, mask layer, overlay and edge buttons share its rectangle).
    QWidget* imageArea() const { return m_imageArea; }
    InpaintResultPane* resultPane() const { return m_result; }
    SketchToolButton* brushButton() const { return m_brush; }
    SketchToolButton* eraseToolButton() const { return m_eraseTool; }
    SketchToolButton* autoSelectButton() const { return m_autoSelect; }
    SketchToolButton* undoButton() const { return m_undo; }
    SketchToolButton* clearButton() const { return m_clear; }
    SketchSlider* brushSlider() const { return m_brushSize; }
    SketchSlider* strengthSlider() const { return m_strength; }
    QLabel* strengthLabel() const { return m_strengthLabel; }
    QLineEdit* promptField() const { return m_promptField; }
    InpaintActionButton* eraseButton() const { return m_erase; }
    InpaintActionButton* generateButton() const { return m_generate; }
    // The edge button of a side ("top", "bottom", "left", "right").
    InpaintExpandButton* expandButton(const QString& side) const;
    SketchCapsuleButton* exitButton() const { return m_exit; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildHeader();
    QWidget* buildToolColumn();
    QWidget* buildImageArea();
    QWidget* buildBottomBar();
    void sync();

    Callbacks m_callbacks;
    InpaintSession* m_session;

    QWidget* m_imageArea = nullptr;
    LocalImage* m_image = nullptr;
    MaskPaintLayer* m_maskLayer = nullptr;
    SubjectMaskOverlay* m_overlay = nullptr;
    QList<InpaintExpandButton*> m_expand;
    QWidget* m_paintPane = nullptr;
    QWidget* m_resultBox = nullptr;
    InpaintResultPane* m_result = nullptr;
    SketchToolButton* m_brush = nullptr;
    SketchToolButton* m_eraseTool = nullptr;
    SketchToolButton* m_autoSelect = nullptr;
    SketchToolButton* m_undo = nullptr;
    SketchToolButton* m_clear = nullptr;
    SketchSlider* m_brushSize = nullptr;
    SketchSlider* m_strength = nullptr;
    QLabel* m_strengthLabel = nullptr;
    QLineEdit* m_promptField = nullptr;
    InpaintActionButton* m_erase = nullptr;
    InpaintActionButton* m_generate = nullptr;
    SketchCapsuleButton* m_exit = nullptr;
};

}  // namespace kelmora
