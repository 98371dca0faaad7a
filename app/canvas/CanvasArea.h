#pragma once
// The image workspace of the photo studio: the stage with the zoomable canvas and, layered
// over it, the before/after comparison, the top bar, the job cards, the image information,
// the quick actions above the prompt bar, the zoom control and the aspect control. Image files
// dropped anywhere off the stage are copied into the project and become the init image (local
// models only).
//
// The generation workflow's views (job cards, image information, prompt bar, aspect control)
// are handed in through the slots below; the area places them.

#include <QPointer>
#include <QWidget>

#include "app/design/FrameHold.h"

namespace kelmora {

struct WindowContext;
class CanvasStage;
class CanvasTopBar;
class CompareSlider;
class QuickActionsBar;
class TopIcon;
class ZoomControl;

class CanvasArea : public QWidget {
    Q_OBJECT
public:
    CanvasArea(WindowContext& context, QWidget* parent = nullptr);

    // ---- slots for the generation workflow's views ---------------------------------------
    // The job queue's cards, top right.
    void setJobCards(QWidget* view);
    // The featured image's run information, top left; it takes no clicks.
    void setInfoOverlay(QWidget* view);
    // The prompt bar along the bottom, under the quick actions.
    void setPromptBar(QWidget* view);
    // The aspect control, bottom left above the prompt bar.
    void setRatioControl(QWidget* view);

    CanvasStage* stage() const { return m_stage; }
    QWidget* jobCards() const { return m_jobCards; }
    QWidget* promptBar() const { return m_promptBar; }
    CanvasTopBar* topBar() const { return m_topBar; }
    QuickActionsBar* quickActions() const { return m_quickActions; }
    ZoomControl* zoomControl() const { return m_zoom; }
    QWidget* ratioControl() const { return m_aspect; }
    // The comparison layer (shown only while comparing two images).
    QWidget* compareLayer() const { return m_compareLayer; }
    CompareSlider* compareSlider() const { return m_compare; }
    TopIcon* compareCloseButton() const { return m_compareClose; }

    // Reads the window state and the studio model again and places every layer.
    void refresh();

protected:
    void resizeEvent(QResizeEvent*) override;
    bool event(QEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;

private:
    void bindModel();
    void setSlot(QPointer<QWidget>& slot, QWidget* view);
    void refreshCompare();
    void placeCompareImages();
    void layOut();
    void placeCardsAndInfo();
    // The shown layers along the bottom (prompt bar, quick actions, zoom and aspect controls)
    // and the highest top among them (the area's height when none shows).
    QList<QWidget*> bottomColumn() const;
    int bottomColumnTop() const;
    void markCompare();
    void coverCanvas();
    void stack();

    WindowContext& m_context;
    CanvasStage* m_stage;
    QWidget* m_compareLayer;
    CompareSlider* m_compare;
    TopIcon* m_compareClose;
    CanvasTopBar* m_topBar;
    QuickActionsBar* m_quickActions;
    ZoomControl* m_zoom;
    QPointer<QWidget> m_jobCards;
    QPointer<QWidget> m_info;
    QPointer<QWidget> m_promptBar;
    QPointer<QWidget> m_aspect;
    QList<QMetaObject::Connection> m_modelConnections;
    // Another image on the canvas (another project's history, another featured image) changes
    // most of the area at once: the window's frame that shows it waits a turn of the event loop.
    FrameHold m_frameHold{this};
};

}  // namespace kelmora
