#pragma once
// The timeline editor: a full-window screen over the studio. Top to bottom: the header (Exit,
// "Timeline", and a trailing place for the sequence's own controls), the preview beside the
// side panel, the transport bar, and the horizontally scrolling timeline area (ruler, clip lane,
// titles lane, music lane, playhead). It draws and drives a TimelineState, which it owns.
//
//     auto* editor = new TimelineEditor(library, initial, {.onExit = close}, parent);
//     editor->headerControls()->addWidget(exportButton);     // after "Timeline", right-aligned
//     editor->canvas()->setMusicLane(paintMusic, pickMusic); // fills the music lane
//     editor->setGenerateAction([] { ... });                 // shows "Generate"
//     editor->setAIEditAction([](int clip) { ... });         // shows "AI edit" for a selected clip

#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <functional>

class QHBoxLayout;
class QLabel;
class QMenu;
class QScrollArea;

namespace kelmora {

class PreviewSurface;
class SketchCapsuleButton;
class SketchSlider;
class TimelineCanvas;
class TimelineSidePanel;
class TimelineSeparator;
class TimelineState;
class TimelineTextButton;
class TimelineToolButton;

class TimelineEditor : public QWidget {
    Q_OBJECT
public:
    static constexpr int areaHeight = 190;

    struct Callbacks {
        std::function<void()> onExit;
    };

    TimelineEditor(const QStringList& availableClips, const QStringList& initialClips,
                   Callbacks callbacks, QWidget* parent = nullptr);
    ~TimelineEditor() override;

    TimelineState& state() const { return *m_state; }

    // The header's trailing row, right of the centred title (12 points apart).
    QHBoxLayout* headerControls() const { return m_headerControls; }
    TimelineCanvas* canvas() const { return m_canvas; }
    QScrollArea* timelineArea() const { return m_area; }
    void setGenerateAction(std::function<void()> action);
    void setAIEditAction(std::function<void(int clip)> action);

    // Controls, for tests and the gallery.
    SketchCapsuleButton* exitButton() const { return m_exit; }
    TimelineToolButton* selectTool() const { return m_selectTool; }
    TimelineToolButton* razorTool() const { return m_razorTool; }
    TimelineTextButton* addClipButton() const { return m_addClip; }
    TimelineTextButton* generateButton() const { return m_generate; }
    TimelineTextButton* textButton() const { return m_text; }
    TimelineTextButton* toStartButton() const { return m_toStart; }
    TimelineTextButton* playButton() const { return m_play; }
    TimelineTextButton* aiEditButton() const { return m_aiEdit; }
    TimelineTextButton* deleteButton() const { return m_delete; }
    QLabel* timeDisplay() const { return m_time; }
    SketchSlider* zoomSlider() const { return m_zoom; }
    PreviewSurface* preview() const { return m_preview; }
    TimelineSidePanel* sidePanel() const { return m_sidePanel; }
    // The "Discard this timeline?" question Exit asks while edits are not exported; none when
    // it is not open.
    QMessageBox* discardDialog() const { return m_discard; }
    // The add-clip menu as it is now (open while shown).
    QMenu* addClipMenu() const { return m_addClipMenu; }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QWidget* buildHeader();
    QWidget* buildTransport();
    void showAddClipMenu();
    // Exit: leaves at once, or first asks whether to discard edits not exported.
    void requestExit();
    void refreshTransport();
    void followPlayhead();

    TimelineState* m_state;
    Callbacks m_callbacks;
    std::function<void()> m_onGenerate;
    std::function<void(int)> m_onAIEdit;

    QHBoxLayout* m_headerControls = nullptr;
    SketchCapsuleButton* m_exit = nullptr;
    PreviewSurface* m_preview = nullptr;
    TimelineSidePanel* m_sidePanel = nullptr;
    TimelineToolButton* m_selectTool = nullptr;
    TimelineToolButton* m_razorTool = nullptr;
    TimelineTextButton* m_addClip = nullptr;
    TimelineTextButton* m_generate = nullptr;
    TimelineTextButton* m_text = nullptr;
    TimelineTextButton* m_toStart = nullptr;
    TimelineTextButton* m_play = nullptr;
    TimelineSeparator* m_clipSeparator = nullptr;
    TimelineTextButton* m_aiEdit = nullptr;
    TimelineTextButton* m_delete = nullptr;
    QLabel* m_time = nullptr;
    SketchSlider* m_zoom = nullptr;
    QMenu* m_addClipMenu = nullptr;
    QPointer<QMessageBox> m_discard;
    QScrollArea* m_area = nullptr;
    TimelineCanvas* m_canvas = nullptr;
};

}  // namespace kelmora
