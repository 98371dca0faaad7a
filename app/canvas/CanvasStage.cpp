/*
 * The stage owns the zoomable canvas and two cards, and links them to the window state and the
 * studio model in both directions. On each refresh it hands the canvas an image: the arrived image
 * when arrivedShown allows it, else the history item that featuredID picks. It also passes the
 * size and counters, lets CanvasRules choose which card shows, and then places that card. In the
 * other direction, the canvas's signals write its size, region and zoom back into the model and
 * state. placeCard runs whenever the stage, a card or the bottom layers change size or shape, and
 * it keeps the card clear of every layer that shares its columns.
 */
#include "CanvasStage.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QLayout>
#include <QMimeData>
#include <algorithm>

#include "BusyCard.h"
#include "CanvasDrop.h"
#include "CanvasRules.h"
#include "EmptyStateView.h"
#include "ZoomableCanvas.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Between the card and a layer under it.
constexpr int kCardGap = 12;

}  // namespace

CanvasStage::CanvasStage(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("canvasStage"));
    setAcceptDrops(true);
    // The canvas is created before the cards, so the cards stack above it as later siblings;
    // placeCard raises them again anyway.
    m_canvas = new ZoomableCanvas(this);
    m_canvas->setStageCorners(cornerRadius);
    m_busy = new BusyCard(context, this);
    m_empty = new EmptyStateView(context, this);
    // Both cards start hidden, and refresh decides which one, if any, shows.
    m_busy->hide();
    m_empty->hide();
    // A card that changes its size (another text, the Cancel button shown) is placed again.
    m_busy->installEventFilter(this);
    m_empty->installEventFilter(this);

    // What the canvas reports goes into the window and the studio model.
    connect(m_canvas, &ZoomableCanvas::resized, this, [this](QSizeF size) {
        // The reported size is truncated to whole pixels, so 1023.7 becomes 1023. refresh later
        // hands these values back to the canvas as genSize.
        StudioModel& model = m_context.model();
        model.setWidth(int(size.width()));
        model.setHeight(int(size.height()));
    });
    connect(m_canvas, &ZoomableCanvas::regionChanged, this, [this](std::optional<QRectF> region) {
        const StudioModel& model = m_context.model();
        // An image counts as featured when a history item is picked or an arrived image is shown.
        // This is the same test refresh uses for the stage card.
        const bool featured =
            featured::pick(model.history(), m_context.state.canvas().featuredID()).has_value() ||
            arrivedShown();
        m_context.state.generation().setInpaintRegion(
            CanvasRules::keptRegion(region, model.selectedModel(), featured));
    });
    connect(m_canvas, &ZoomableCanvas::zoomed, this,
            [this](qreal zoom) { m_context.state.canvas().setCanvasZoom(zoom); });
}

std::optional<QString> CanvasStage::arrivedShown() const {
    // A set featuredID always wins, so the arrived image is used only while no ID is set.
    if (m_context.state.canvas().featuredID()) return std::nullopt;
    const auto arrived = m_context.model().arrivedImage();
    return arrived ? std::optional<QString>(arrived->path) : std::nullopt;
}

void CanvasStage::refresh() {
    const StudioModel& model = m_context.model();
    const CanvasState& canvas = m_context.state.canvas();
    const auto item = featured::pick(model.history(), canvas.featuredID());
    ZoomableCanvas::Inputs inputs;
    // The newest image: a run's that arrived is newer than any the history lists yet.
    const auto arrived = arrivedShown() ? model.arrivedImage() : std::nullopt;
    if (arrived) {
        inputs.imagePath = arrived->path;
        // An empty size leaves imageSize unset, and the same happens for a history item whose
        // width or height is zero or less.
        if (!arrived->size.isEmpty()) inputs.imageSize = arrived->size;
    } else if (item) {
        inputs.imagePath = model.imageURL(*item);
        if (item->width > 0 && item->height > 0)
            inputs.imageSize = QSize(item->width, item->height);
    }
    inputs.genSize = QSizeF(model.width(), model.height());
    inputs.fitToken = canvas.fitToken();
    inputs.centerToken = canvas.centerToken();
    m_canvas->apply(inputs);

    // The busy card takes precedence over the empty state whenever both would apply.
    const auto card =
        CanvasRules::stageCard(model.isGenerating(), m_context.state.generation().inpainting(),
                               item.has_value() || arrived.has_value());
    m_busy->setVisible(card == CanvasRules::StageCard::busy);
    m_empty->setVisible(card == CanvasRules::StageCard::empty);
    // Only the card that is shown is refreshed.
    if (card == CanvasRules::StageCard::busy) m_busy->refresh();
    if (card == CanvasRules::StageCard::empty) m_empty->refresh();
    // This comes after the visibility changes, because placeCard skips hidden cards.
    placeCard();
}

void CanvasStage::setBottomLayers(const QList<QRect>& layers) {
    // An equal list returns early, so the cards are not placed again.
    if (layers == m_bottomLayers) return;
    m_bottomLayers = layers;
    placeCard();
}

int CanvasStage::cardBottom(const QRect& columns) const {
    // 150 above the bottom edge, or higher where a layer over the bottom reaches higher in the
    // card's columns; never above the stage's top.
    int bottom = height() - cardLift;
    for (const QRect& layer : m_bottomLayers)
        if (layer.left() <= columns.right() && layer.right() >= columns.left())
            bottom = std::min(bottom, layer.top() - kCardGap);
    return std::max(bottom, columns.height());
}

void CanvasStage::placeCard() {
    for (QWidget* card : {static_cast<QWidget*>(m_busy), static_cast<QWidget*>(m_empty)}) {
        if (card->isHidden()) continue;
        // Activating the layout first makes size() reflect the card's current text and buttons.
        if (card->layout()) card->layout()->activate();
        const QSize size = card->size();
        // The top is 0, so place.height() equals the card's height, which is the least bottom
        // cardBottom allows.
        QRect place(QPoint((width() - size.width()) / 2, 0), size);
        // A QRect's bottom is top + height - 1. With a bottom of 650, the card's last row is
        // therefore 649.
        place.moveBottom(cardBottom(place) - 1);
        card->setGeometry(place);
        card->raise();
    }
}

void CanvasStage::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    m_canvas->setGeometry(rect());
    placeCard();
}

bool CanvasStage::eventFilter(QObject* watched, QEvent* event) {
    // Both cards are watched, so a resize of either one places the shown cards again.
    if (event->type() == QEvent::Resize && watched != m_canvas) placeCard();
    return QWidget::eventFilter(watched, event);
}

void CanvasStage::dragEnterEvent(QDragEnterEvent* event) {
    // Only a drag that carries at least one URL is accepted; any other drag is ignored.
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasStage::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasStage::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty()) return event->ignore();
    event->acceptProposedAction();
    const QUrl first = urls.first();
    // Only the first URL is used. A non-local URL is accepted but starts nothing.
    if (first.isLocalFile()) CanvasDrop::dropOnStage(m_context, first.toLocalFile());
}

}  // namespace kelmora
