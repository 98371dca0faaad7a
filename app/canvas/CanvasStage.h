#pragma once
// The stage of the canvas area: the zoomable canvas with the featured image and the generation
// area, and over it at most one card, 150 above the bottom edge — the busy card while an image
// is being made, else the empty state while nothing is featured. Where the controls laid over
// the stage's bottom reach higher (a tall prompt bar, the corner controls on a narrow stage),
// the card rises above them. Image files dropped on it become the init image where they lie.
// While the newest image is featured, a run's image that has arrived shows before the history
// lists it (StudioModel::arrivedImage).

#include <QList>
#include <QRect>
#include <QWidget>
#include <optional>

namespace kelmora {

struct WindowContext;
class BusyCard;
class EmptyStateView;
class ZoomableCanvas;

class CanvasStage : public QWidget {
    Q_OBJECT
public:
    static constexpr int cornerRadius = 22;
    static constexpr int cardLift = 150;

    CanvasStage(WindowContext& context, QWidget* parent = nullptr);

    // Hands the canvas the current image, size and counters and shows the right card.
    void refresh();
    // What the canvas area lays over the stage's bottom (the prompt bar, the quick actions, the
    // corner controls), in the stage's coordinates: the card stays above each of them that
    // shares columns with it.
    void setBottomLayers(const QList<QRect>& layers);
    ZoomableCanvas* canvas() const { return m_canvas; }
    BusyCard* busyCard() const { return m_busy; }
    EmptyStateView* emptyState() const { return m_empty; }

protected:
    void resizeEvent(QResizeEvent*) override;
    void dragEnterEvent(QDragEnterEvent*) override;
    void dragMoveEvent(QDragMoveEvent*) override;
    void dropEvent(QDropEvent*) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The run's image that arrived before the history lists it, when the canvas is to show it.
    std::optional<QString> arrivedShown() const;
    void placeCard();
    int cardBottom(const QRect& columns) const;

    WindowContext& m_context;
    ZoomableCanvas* m_canvas;
    BusyCard* m_busy;
    EmptyStateView* m_empty;
    QList<QRect> m_bottomLayers;
};

}  // namespace kelmora
