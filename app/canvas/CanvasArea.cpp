#include "CanvasArea.h"

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <algorithm>
#include <memory>

#include "CanvasDrop.h"
#include "CanvasGeometry.h"
#include "CanvasRules.h"
#include "CanvasStage.h"
#include "CanvasTopBar.h"
#include "CompareSlider.h"
#include "DropShadow.h"
#include "QuickActionsBar.h"
#include "TopIcon.h"
#include "ZoomControl.h"
#include "ZoomableCanvas.h"
#include "app/design/DT.h"
#include "app/design/Shape.h"
#include "app/window/Featured.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Where the layers sit.
constexpr int kStageSide = 10, kStageTopBottom = 12;
constexpr int kTopBarSide = 12, kTopBarTop = 10;
constexpr int kEdge = 14, kBelowTopBar = 56;
constexpr int kColumnSpacing = 8;
// The narrowest the job cards get beside the run information: a running card's status line
// ("Generating… 59s") and its Cancel button stay whole.
constexpr int kCardsLeast = 168;
// The comparison's close button: the symbol with 12 of padding on every side.
constexpr int kCloseSide = 44;

}  // namespace

CanvasArea::CanvasArea(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("canvasArea"));
    setAcceptDrops(true);
    setAutoFillBackground(true);
    QPalette p = palette();
    p.setColor(QPalette::Window, DT::bg);
    setPalette(p);

    m_stage = new CanvasStage(context, this);

    m_compareLayer = new QWidget(this);
    m_compareLayer->setObjectName(QStringLiteral("compareLayer"));
    m_compareLayer->setAutoFillBackground(true);
    m_compareLayer->setPalette(p);
    m_compare = new CompareSlider(m_compareLayer);
    // The close button stands over the whole area, so no queue card covers it.
    m_compareClose = new TopIcon(QStringLiteral("xmark.circle.fill"), 17,
                                 QStringLiteral("Close comparison"), this);
    m_compareClose->setColors(DT::white(0.8), Qt::white);
    m_compareClose->setFixedSize(kCloseSide, kCloseSide);
    connect(m_compareClose, &QAbstractButton::clicked, this,
            [this] { m_context.state.canvas().setCompareMode(false); });
    m_compareLayer->hide();
    m_compareClose->hide();
    // The images follow the canvas's zoom.
    connect(m_stage->canvas(), &ZoomableCanvas::zoomed, this, &CanvasArea::placeCompareImages);

    m_topBar = new CanvasTopBar(context, this);
    new DropShadow(m_topBar, Shape::rounded(16), DT::black(0.4), 16, QPointF(0, 6));
    m_quickActions = new QuickActionsBar(context, this);
    m_zoom = new ZoomControl(context.state.canvas(), this);
    for (QWidget* w : {static_cast<QWidget*>(m_topBar), static_cast<QWidget*>(m_quickActions),
                       static_cast<QWidget*>(m_zoom)})
        w->installEventFilter(this);

    CanvasState& canvas = context.state.canvas();
    for (auto signal : {&CanvasState::featuredIDChanged, &CanvasState::fitTokenChanged,
                        &CanvasState::centerTokenChanged, &CanvasState::compareModeChanged})
        connect(&canvas, signal, this, &CanvasArea::refresh);
    connect(&context.state.generation(), &GenerationState::inpaintingChanged, this,
            &CanvasArea::refresh);
    connect(&context.state.workspace(), &WorkspaceState::showRightPanelChanged, this,
            &CanvasArea::refresh);
    connect(&context.engine(), &EngineClient::onlineChanged, this, &CanvasArea::refresh);
    connect(&context.app, &AppContext::modelChanged, this, [this] {
        bindModel();
        refresh();
    });
    bindModel();
    stack();
    refresh();
}

void CanvasArea::bindModel() {
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* model = &m_context.model();
    for (auto signal : {&StudioModel::historyChanged, &StudioModel::widthChanged,
                        &StudioModel::heightChanged, &StudioModel::isGeneratingChanged,
                        &StudioModel::isQueuedChanged, &StudioModel::selectedModelIDChanged,
                        &StudioModel::catalogChanged, &StudioModel::engineModelsChanged,
                        &StudioModel::selectedProjectChanged, &StudioModel::projectsChanged})
        m_modelConnections.append(connect(model, signal, this, &CanvasArea::refresh));
    // A run's image is decoded while its bytes are fetched and its entry is read, when the
    // canvas is to show the newest: from the file as it lands in the project's folder, or else
    // the file the engine named, checked against the bytes.
    m_modelConnections.append(
        connect(model, &StudioModel::imageExpected, this, [this](const QString& folder) {
            if (!m_context.state.canvas().featuredID()) m_stage->canvas()->watchFolder(folder);
        }));
    m_modelConnections.append(
        connect(model, &StudioModel::isGeneratingChanged, this, [this, model] {
            if (!model->isGenerating()) m_stage->canvas()->stopWatching();
        }));
    m_modelConnections.append(
        connect(model, &StudioModel::imageNamed, this, [this](const QString& path) {
            if (!m_context.state.canvas().featuredID()) m_stage->canvas()->prefetchFile(path);
        }));
    m_modelConnections.append(connect(model, &StudioModel::imageArrived, this,
                                      [this](const QString& path, const QByteArray& b) {
                                          if (!m_context.state.canvas().featuredID())
                                              m_stage->canvas()->prefetch(path, b);
                                      }));
    // Then the run's image is the newest: the canvas shows it (taking that decode) while the
    // history is still read. Only the stage changes; the rest follows the history.
    m_modelConnections.append(
        connect(model, &StudioModel::arrivedImageChanged, m_stage, &CanvasStage::refresh));
    // While it is not ready to paint (its decode or its view still being made), the run's
    // history waits for it: the image paints first.
    m_modelConnections.append(
        connect(model, &StudioModel::arrivedImageChanged, this, [this, model] {
            ZoomableCanvas* canvas = m_stage->canvas();
            const auto arrived = model->arrivedImage();
            if (!arrived || !canvas->isLoading() || canvas->imagePath() != arrived->path) return;
            const quint64 hold = model->holdArrivedImage();
            auto once = std::make_shared<QMetaObject::Connection>();
            *once = connect(canvas, &ZoomableCanvas::loadEnded, model, [model, hold, once] {
                QObject::disconnect(*once);
                model->releaseArrivedImage(hold);
            });
        }));
}

// ---- slots --------------------------------------------------------------------------------------

void CanvasArea::setSlot(QPointer<QWidget>& slot, QWidget* view) {
    if (slot == view) return;
    if (slot) slot->deleteLater();
    slot = view;
    if (view) {
        // A view that hid itself (an overlay with nothing to show) stays hidden; it shows
        // itself when it has something.
        const bool hiddenByItself = view->testAttribute(Qt::WA_WState_ExplicitShowHide) &&
                                    view->testAttribute(Qt::WA_WState_Hidden);
        if (view->parentWidget() != this) view->setParent(this);
        view->installEventFilter(this);
        if (!hiddenByItself) view->show();
    }
    stack();
    layOut();
}

void CanvasArea::setJobCards(QWidget* view) {
    setSlot(m_jobCards, view);
}

void CanvasArea::setInfoOverlay(QWidget* view) {
    if (view) view->setAttribute(Qt::WA_TransparentForMouseEvents);
    setSlot(m_info, view);
}

void CanvasArea::setPromptBar(QWidget* view) {
    setSlot(m_promptBar, view);
}

void CanvasArea::setRatioControl(QWidget* view) {
    setSlot(m_aspect, view);
}

// ---- state --------------------------------------------------------------------------------------

void CanvasArea::refresh() {
    const QString shown = m_stage->canvas()->imagePath();
    m_stage->refresh();
    m_topBar->refresh();
    m_quickActions->refresh();
    refreshCompare();
    layOut();
    // The canvas, its bars and the fit all change with another image: the work ends here and
    // the window's clock and input go first, then one frame shows it all.
    if (m_stage->canvas()->imagePath() != shown) m_frameHold.hold(this);
}

void CanvasArea::refreshCompare() {
    const StudioModel& model = m_context.model();
    const CanvasState& canvas = m_context.state.canvas();
    const auto history = model.history();
    const auto after = featured::pick(history, canvas.featuredID());
    const auto before = CanvasRules::compareBefore(history, canvas.featuredID());
    std::optional<QString> afterPath, beforePath;
    if (after) afterPath = model.imageURL(*after);
    if (before) beforePath = model.imageURL(*before);
    const bool comparing = canvas.compareMode() && afterPath && beforePath;
    if (!comparing) {
        m_compareLayer->hide();
        m_compareClose->hide();
        return;
    }
    // Each comparison starts with the divider in the middle.
    if (m_compareLayer->isHidden() || m_compare->beforePath() != *beforePath ||
        m_compare->afterPath() != *afterPath)
        m_compare->setImages(*beforePath, *afterPath);
    m_compareLayer->show();
    m_compareClose->show();
    placeCompareImages();
}

void CanvasArea::placeCompareImages() {
    if (m_compareLayer->isHidden()) return;
    // Both images where the canvas shows the featured one, at its magnification and pan.
    const ZoomableCanvas* canvas = m_stage->canvas();
    const std::optional<QRectF> board = canvas->imageRect();
    if (!board || board->isEmpty()) {
        m_compare->setImageFrame(std::nullopt);
        return;
    }
    const auto toSlider = [&](const QPointF& boardPoint) {
        return m_compare->mapFromGlobal(canvas->mapToGlobal(canvas->fromBoard(boardPoint)));
    };
    const QPointF topLeft = toSlider(board->topLeft());
    const QPointF bottomRight = toSlider(board->bottomRight());
    m_compare->setImageFrame(QRectF(topLeft, bottomRight));
}

// ---- layout -------------------------------------------------------------------------------------

void CanvasArea::stack() {
    // Lowest first: the stage, the comparison, the top bar (its shadow comes along), the job
    // cards, the information, the bottom column, the zoom and aspect controls.
    m_compareLayer->raise();
    m_topBar->raise();
    for (QWidget* w : {m_jobCards.data(), m_info.data(), static_cast<QWidget*>(m_quickActions),
                       m_promptBar.data(), static_cast<QWidget*>(m_zoom), m_aspect.data()})
        if (w) w->raise();
    m_compareClose->raise();
}

void CanvasArea::layOut() {
    const int w = width(), h = height();
    m_stage->setGeometry(
        rect().adjusted(kStageSide, kStageTopBottom, -kStageSide, -kStageTopBottom));
    // The comparison covers the stage's card, inside its rounded corners.
    const QRect card = m_stage->geometry();
    m_compareLayer->setGeometry(card);
    m_compareLayer->setMask(QRegion(Shape::rounded(CanvasStage::cornerRadius)
                                        .path(QRectF(QPointF(0, 0), card.size()))
                                        .toFillPolygon()
                                        .toPolygon()));
    m_compare->setGeometry(m_compareLayer->rect());
    placeCompareImages();

    m_topBar->setGeometry(kTopBarSide, kTopBarTop, w - 2 * kTopBarSide,
                          m_topBar->sizeHint().height());
    placeCardsAndInfo();
    int closeRight = w - 2;
    // The comparison's close button stands beside the cards, never under them.
    if (m_jobCards && m_jobCards->isVisible() && m_jobCards->height() > 0)
        closeRight = m_jobCards->geometry().left() - 4;
    m_compareClose->move(closeRight - kCloseSide, kBelowTopBar - 4);
    int columnBottom = h - kEdge;
    // The controls at the bottom corners sit above the prompt bar whatever its height.
    int controlsBottom = h - CanvasRules::controlsBottomInset(m_context.model().selectedModel());
    if (m_promptBar) {
        const int pw = w - 2 * kEdge;
        const int ph = m_promptBar->hasHeightForWidth() ? m_promptBar->heightForWidth(pw)
                                                        : m_promptBar->sizeHint().height();
        m_promptBar->setGeometry(kEdge, h - kEdge - ph, pw, ph);
        columnBottom = h - kEdge - ph - kColumnSpacing;
        controlsBottom = std::min(controlsBottom, h - kEdge - ph - 8);
    }
    const QSize z = m_zoom->sizeHint();
    m_zoom->setGeometry(w - kEdge - z.width(), controlsBottom - z.height(), z.width(), z.height());
    int cornersTop = m_zoom->geometry().top();
    int leftEnd = kEdge;
    if (m_aspect) {
        const QSize s = m_aspect->sizeHint();
        m_aspect->setGeometry(kEdge, controlsBottom - s.height(), s.width(), s.height());
        cornersTop = std::min(cornersTop, m_aspect->geometry().top());
        leftEnd = m_aspect->geometry().right() + 1;
    }
    // What does not fit across the canvas goes into the row's overflow menu.
    m_quickActions->setMaxWidth(w - 2 * kEdge);
    const QSize qa = m_quickActions->sizeHint();
    QRect actions((w - qa.width()) / 2, columnBottom - qa.height(), qa.width(), qa.height());
    // On a narrow stage the centred bar would run into the corner controls: it rises above them.
    const bool collides =
        actions.left() < leftEnd + 8 || actions.right() > m_zoom->geometry().left() - 8;
    if (collides && actions.bottom() >= cornersTop) actions.moveBottom(cornersTop - 8);
    m_quickActions->setGeometry(actions);

    // The stage's card (the empty state, the busy card) stays clear of all of these.
    QList<QRect> bottomLayers;
    for (QWidget* layer : bottomColumn())
        bottomLayers.append(layer->geometry().translated(-m_stage->pos()));
    m_stage->setBottomLayers(bottomLayers);
    markCompare();
    coverCanvas();
}

QList<QWidget*> CanvasArea::bottomColumn() const {
    QList<QWidget*> out;
    for (QWidget* layer : {m_promptBar.data(), static_cast<QWidget*>(m_quickActions),
                           static_cast<QWidget*>(m_zoom), m_aspect.data()})
        if (layer && layer->isVisibleTo(this) && !layer->geometry().isEmpty()) out.append(layer);
    return out;
}

int CanvasArea::bottomColumnTop() const {
    int top = height();
    for (const QWidget* layer : bottomColumn()) top = std::min(top, layer->geometry().top());
    return top;
}

void CanvasArea::markCompare() {
    // The comparison's tags, divider and knob lie between the top bar and the bars and controls
    // along the bottom, where nothing covers them; its images follow the canvas under all of it.
    const QRect layer = m_compareLayer->geometry();
    const int top = m_topBar->geometry().bottom() + 1 + kColumnSpacing;
    const int bottom = bottomColumnTop() - kColumnSpacing;
    m_compare->setMarksArea(
        QRect(QPoint(0, top - layer.top()), QPoint(layer.width() - 1, bottom - 1 - layer.top())));
}

void CanvasArea::placeCardsAndInfo() {
    // The job cards (top right) and the run information (top left) share the row below the top
    // bar. Where both do not fit at their widths, the information narrows first (its texts stay
    // whole but the model's name), then the cards (their titles are cut); where even that is
    // too narrow, the information goes below the cards.
    const int row = width() - 2 * kEdge;
    QSize cards = m_jobCards ? m_jobCards->sizeHint() : QSize();
    QSize info = m_info ? m_info->sizeHint() : QSize();
    int infoTop = kBelowTopBar;
    const bool cardsShown = m_jobCards && m_jobCards->isVisibleTo(this) && !cards.isEmpty();
    const bool infoShown = m_info && m_info->isVisibleTo(this) && !info.isEmpty();
    if (cardsShown && infoShown && info.width() + kColumnSpacing + cards.width() > row) {
        const int infoLeast = std::min(info.width(), m_info->minimumSizeHint().width());
        const int cardsLeast = std::min(cards.width(), kCardsLeast);
        if (infoLeast + kColumnSpacing + cardsLeast <= row) {
            info.setWidth(std::max(infoLeast, row - kColumnSpacing - cards.width()));
            cards.setWidth(row - kColumnSpacing - info.width());
        } else {
            info.setWidth(std::min(info.width(), row));
            infoTop = kBelowTopBar + cards.height() + kColumnSpacing;
        }
    }
    if (m_jobCards)
        m_jobCards->setGeometry(width() - kEdge - cards.width(), kBelowTopBar, cards.width(),
                                cards.height());
    if (m_info) m_info->setGeometry(kEdge, infoTop, info.width(), info.height());
}

void CanvasArea::coverCanvas() {
    // The canvas frames the generation area clear of the prompt bar (taller than usual on a
    // narrow canvas, where its controls take two lines), of the quick actions above it (which
    // rise above the corner controls on a narrow canvas) and of the job cards in the top-right
    // corner, so none of them covers a fitted image.
    ZoomableCanvas* canvas = m_stage->canvas();
    const QRect view(canvas->mapTo(this, QPoint(0, 0)), canvas->size());
    if (view.isEmpty()) return;
    QMarginsF bars = CanvasGeometry::contentInsets;
    int coverTop = bottomColumnTop();
    // The quick actions' place counts while they are hidden too (during a run): a fitted image
    // keeps its size as they go and come back.
    if (!m_quickActions->geometry().isEmpty())
        coverTop = std::min(coverTop, m_quickActions->geometry().top());
    bars.setBottom(std::max(bars.bottom(), qreal(view.bottom() + 1 - coverTop)));
    QSizeF corner, leftCorner;
    if (m_jobCards && m_jobCards->isVisibleTo(this) && !m_jobCards->geometry().isEmpty()) {
        const QRect cards = m_jobCards->geometry();
        corner = QSizeF(view.right() + 1 - cards.left(), cards.bottom() + 1 - view.top());
    }
    // The run's information in the top-left corner: taller than a single job card, it lay over
    // the image's top-left corner and the area's handle there.
    if (m_info && m_info->isVisibleTo(this) && !m_info->geometry().isEmpty()) {
        const QRect info = m_info->geometry();
        leftCorner = QSizeF(info.right() + 1 - view.left(), info.bottom() + 1 - view.top());
    }
    canvas->setCover(bars, corner, leftCorner);
}

void CanvasArea::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    layOut();
}

bool CanvasArea::event(QEvent* event) {
    if (event->type() == QEvent::LayoutRequest) layOut();
    return QWidget::event(event);
}

bool CanvasArea::eventFilter(QObject* watched, QEvent* event) {
    // A layer that changed its size or came and went is placed again.
    switch (event->type()) {
        case QEvent::LayoutRequest:
        case QEvent::Show:
        case QEvent::Hide:
            layOut();
            break;
        case QEvent::Resize:
            // The run information sizes itself to its rows when they change: it is narrowed
            // again beside the job cards (their row is placed from the two's size hints, so a
            // second pass changes nothing).
            if (watched == m_info || watched == m_jobCards) placeCardsAndInfo();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- drops off the stage ------------------------------------------------------------------------

void CanvasArea::dragEnterEvent(QDragEnterEvent* event) {
    dragMoveEvent(event);
}

void CanvasArea::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls() && !event->mimeData()->urls().isEmpty() &&
        CanvasDrop::areaTakesDrops(m_context.model().selectedModel()))
        event->acceptProposedAction();
    else
        event->ignore();
}

void CanvasArea::dropEvent(QDropEvent* event) {
    const QList<QUrl> urls = event->mimeData()->urls();
    if (urls.isEmpty() || !CanvasDrop::areaTakesDrops(m_context.model().selectedModel()))
        return event->ignore();
    event->acceptProposedAction();
    if (urls.first().isLocalFile()) CanvasDrop::dropOnArea(m_context, urls.first().toLocalFile());
}

}  // namespace kelmora
