/*
 * Builds the inpaint editor widget: a header with an exit button, a work area of tool column,
 * paint pane and result pane, and a bottom bar with the prompt, the strength slider, Erase and
 * Generate. All edit state lives in the InpaintSession it owns. Buttons, sliders and the prompt
 * field forward to session slots, and every change signal from the session or its mask funnels
 * into sync, which recomputes each control's active and enabled state from scratch. The host feeds
 * it through setImage, setBusy and setResultURL, and the image's aspect sizes both panes
 * identically.
 */
#include "InpaintCanvas.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QResizeEvent>

#include "InpaintButtons.h"
#include "InpaintResultPane.h"
#include "InpaintRules.h"
#include "InpaintSession.h"
#include "MaskPaintLayer.h"
#include "SubjectMaskOverlay.h"
#include "app/canvas/SketchState.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LocalImage.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/sketch/EditorFrame.h"
#include "app/sketch/SketchButtons.h"
#include "app/sketch/SketchSlider.h"

namespace kelmora {

namespace {

// The gap in points between a pane's caption and its content, both reserved in the height budget
// and used to offset the content.
constexpr int kCaptionGap = 7;

// The image area's hairline, above the image and its layers; it takes no pointer input.
class AreaFrame : public QWidget {
public:
    explicit AreaFrame(QWidget* parent) : QWidget(parent) {
        // Pointer events pass through to the widgets beneath, so the hairline never intercepts
        // presses meant for the layers under it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        // It uses the same corner radius the image is given in buildImageArea, so the hairline
        // follows the image's rounded corners.
        Glass::paintInnerBorder(p, rect(), Shape::rounded(MaskPaintLayer::cornerRadius),
                                DT::white(0.1), 1);
    }
};

// The image with its layers stacked in one rectangle, and the edge buttons over its edges.
class ImageArea : public QWidget {
public:
    ImageArea(QList<QWidget*> layers, QList<InpaintExpandButton*> edges, QWidget* parent)
        : QWidget(parent), m_layers(std::move(layers)), m_edges(std::move(edges)) {
        // Layers are reparented before the edge buttons, so the buttons stack above every layer
        // and the layers stack in list order.
        for (QWidget* w : m_layers) w->setParent(this);
        for (QWidget* w : m_edges) w->setParent(this);
    }

protected:
    void resizeEvent(QResizeEvent*) override {
        // Every layer gets the full rectangle, so the mask, overlay and hairline line up with the
        // image pixel for pixel.
        for (QWidget* w : m_layers) w->setGeometry(rect());
        // 6 points in from the middle of each edge: top, bottom, left, right.
        const int s = InpaintExpandButton::diameter;
        const int inset = 6;
        const QPoint mid = rect().center();
        // Worked example: in a 400×300 area, center() is (199,149), giving top (184,6), bottom
        // (184,264), left (6,134) and right (364,134). The order must match edgeSymbols.
        const QPoint places[] = {{mid.x() - s / 2, inset},
                                 {mid.x() - s / 2, height() - inset - s},
                                 {inset, mid.y() - s / 2},
                                 {width() - inset - s, mid.y() - s / 2}};
        // The i < 4 bound keeps the index inside places; any button past the fourth is left where
        // it is.
        for (qsizetype i = 0; i < m_edges.size() && i < 4; ++i) m_edges[i]->move(places[i]);
    }

private:
    QList<QWidget*> m_layers;
    QList<InpaintExpandButton*> m_edges;
};

// A caption over an area of the image's shape, as large as the space allows and centred; the
// caption sits over its left edge.
class AspectPane : public QWidget {
public:
    AspectPane(const QString& title, QWidget* content, QWidget* parent)
        : QWidget(parent), m_caption(EditorFrame::caption(title, this)), m_content(content) {
        // The caption is created with this pane as parent and the content is reparented here, so
        // both are owned and positioned by the pane.
        content->setParent(this);
    }
    void setAspect(double aspect) {
        // A non-positive aspect, for example from a zero-height image, falls back to square and
        // keeps layOut from dividing by zero.
        m_aspect = aspect > 0 ? aspect : 1.0;
        layOut();
    }

protected:
    void resizeEvent(QResizeEvent*) override { layOut(); }

private:
    // Fits the largest content of the pane's aspect below the caption, then centres caption and
    // content together. Example: a 600×500 pane with a 16-point caption leaves availH = 477. At
    // aspect 1.5 the content is 600×400 with top = 38; at aspect 0.75, h = 800 is too tall, so h =
    // 477, w rounds to 358 and left = 121.
    void layOut() {
        const int captionHeight = m_caption->sizeHint().height();
        const double availW = width();
        // qMax keeps the budget at zero when the pane is shorter than its caption plus gap.
        const double availH = qMax(0, height() - captionHeight - kCaptionGap);
        double w = availW;
        double h = w / m_aspect;
        if (h > availH) {
            h = availH;
            w = h * m_aspect;
        }
        const int cw = qMax(0, qRound(w));
        const int ch = qMax(0, qRound(h));
        const int top = (height() - (captionHeight + kCaptionGap + ch)) / 2;
        const int left = (width() - cw) / 2;
        // The caption is inset 2 points and narrowed by 2, so it still ends at the content's right
        // edge.
        m_caption->setGeometry(left + 2, top, qMax(0, cw - 2), captionHeight);
        m_content->setGeometry(left, top + captionHeight + kCaptionGap, cw, ch);
    }

    QLabel* m_caption;
    QWidget* m_content;
    double m_aspect = 1.0;
};

// The order top, bottom, left, right must match ImageArea's placement order. The side strings are
// what InpaintSession::expand receives and what expandButton matches.
const QList<std::pair<QString, QString>>& edgeSymbols() {
    static const QList<std::pair<QString, QString>> table = {
        {QStringLiteral("top"), QStringLiteral("chevron.up")},
        {QStringLiteral("bottom"), QStringLiteral("chevron.down")},
        {QStringLiteral("left"), QStringLiteral("chevron.left")},
        {QStringLiteral("right"), QStringLiteral("chevron.right")},
    };
    return table;
}

}  // namespace

InpaintCanvas::InpaintCanvas(Callbacks callbacks, QWidget* parent)
    : QWidget(parent), m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("inpaintCanvas"));
    // paintEvent fills the whole rectangle with DT::bg, which is why Qt may skip clearing the
    // background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    InpaintSession::Callbacks sessionCallbacks;
    // Only the callbacks the session itself raises are passed on. onSendToCanvas and onExit stay
    // here, wired to the canvas's own buttons.
    sessionCallbacks.onApply = m_callbacks.onApply;
    sessionCallbacks.onOutpaint = m_callbacks.onOutpaint;
    sessionCallbacks.onNotice = m_callbacks.onNotice;
    // The session is a child of the canvas, so it is deleted with the editor and no state outlives
    // it.
    m_session = new InpaintSession(std::move(sessionCallbacks), this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    QWidget* tools = buildToolColumn();
    m_imageArea = buildImageArea();
    m_paintPane = new AspectPane(paintCaption, m_imageArea, nullptr);
    m_result = new InpaintResultPane;
    connect(m_result->openButton(), &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onSendToCanvas) m_callbacks.onSendToCanvas();
    });
    m_resultBox = new AspectPane(resultCaption, m_result, nullptr);
    // Stretch 1 gives the work area all the height the header and bottom bar leave over.
    column->addWidget(new EditorFrame::WorkArea(tools, m_paintPane, m_resultBox, this), 1);

    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(18, 0, 18, 16);
    barRow->addWidget(buildBottomBar());
    column->addLayout(barRow);

    SketchState& mask = m_session->mask();
    // Any change to finished strokes, the current stroke, erase mode, availability or smart
    // selecting re-runs sync, so no control keeps a stale state.
    connect(&mask, &SketchState::strokesChanged, this, &InpaintCanvas::sync);
    connect(&mask, &SketchState::currentChanged, this, &InpaintCanvas::sync);
    connect(&mask, &SketchState::erasingChanged, this, &InpaintCanvas::sync);
    connect(m_session, &InpaintSession::availabilityChanged, this, &InpaintCanvas::sync);
    connect(m_session, &InpaintSession::smartSelectingChanged, this, &InpaintCanvas::sync);
    // A new smart mask first updates the overlay's preview, then re-runs sync, so the auto-select
    // button turns active.
    connect(m_session, &InpaintSession::smartMaskChanged, this, [this] {
        m_overlay->setPreview(m_session->smartMaskPreview());
        sync();
    });
    // An initial sync sets every control before any signal fires.
    sync();
}

QWidget* InpaintCanvas::buildHeader() {
    const EditorFrame::Header head =
        EditorFrame::header(title, QStringLiteral("inpaintExit"), this);
    m_exit = head.exit;
    connect(m_exit, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onExit) m_callbacks.onExit();
    });
    return head.widget;
}

QWidget* InpaintCanvas::buildToolColumn() {
    auto* tools = new EditorFrame::ToolColumn;
    auto* col = new QVBoxLayout(tools);
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(14);
    // Each tool is centred horizontally in the fixed-width column.
    auto add = [col](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };

    m_brush = new SketchToolButton(QStringLiteral("paintbrush.pointed.fill"),
                                   QStringLiteral("Brush"), tools);
    connect(m_brush, &QAbstractButton::clicked, m_session, &InpaintSession::chooseBrush);
    add(m_brush);
    m_eraseTool = new SketchToolButton(QStringLiteral("eraser"), QStringLiteral("Erase"), tools);
    connect(m_eraseTool, &QAbstractButton::clicked, m_session, &InpaintSession::chooseEraser);
    add(m_eraseTool);
    m_autoSelect = new SketchToolButton(QStringLiteral("wand.and.stars.inverse"),
                                        QStringLiteral("Auto-select subject"), tools);
    m_autoSelect->setObjectName(QStringLiteral("autoSelect"));
    connect(m_autoSelect, &QAbstractButton::clicked, m_session, &InpaintSession::magicSelect);
    add(m_autoSelect);
    add(new EditorFrame::Divider(tools));
    m_undo =
        new SketchToolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), tools);
    connect(m_undo, &QAbstractButton::clicked, m_session, &InpaintSession::undo);
    add(m_undo);
    m_clear = new SketchToolButton(QStringLiteral("trash"), QStringLiteral("Clear"), tools);
    connect(m_clear, &QAbstractButton::clicked, m_session, &InpaintSession::clear);
    add(m_clear);
    add(new EditorFrame::Divider(tools));

    // The brush size: its symbol over a vertical slider, smallest brush at the bottom.
    auto* brushBox = new QWidget(tools);
    auto* brushColumn = new QVBoxLayout(brushBox);
    brushColumn->setContentsMargins(0, 0, 0, 0);
    brushColumn->setSpacing(6);
    brushColumn->addWidget(new SymbolView(QStringLiteral("circle.fill"), 11, DT::textDim, brushBox),
                           0, Qt::AlignHCenter);
    m_brushSize =
        new SketchSlider(Qt::Vertical, InpaintRules::minBrush, InpaintRules::maxBrush, brushBox);
    m_brushSize->setObjectName(QStringLiteral("brushSlider"));
    m_brushSize->setFixedSize(30, 90);
    m_brushSize->setAccessibleName(QStringLiteral("Brush size"));
    // The slider starts from the mask's current brush so both agree before the user moves it. It
    // writes straight to the mask and triggers no sync, since no button state depends on brush
    // size.
    m_brushSize->setRealValue(m_session->mask().brush());
    connect(m_brushSize, &SketchSlider::realValueChanged, this,
            [this](double v) { m_session->mask().setBrush(v); });
    brushColumn->addWidget(m_brushSize, 0, Qt::AlignHCenter);
    brushBox->setToolTip(QStringLiteral("Brush size"));
    add(brushBox);
    col->addStretch(1);
    tools->setFixedWidth(EditorFrame::toolColumnWidth);
    return tools;
}

QWidget* InpaintCanvas::buildImageArea() {
    m_image = new LocalImage;
    m_image->setObjectName(QStringLiteral("inpaintImage"));
    m_image->setCornerRadius(MaskPaintLayer::cornerRadius);
    m_maskLayer = new MaskPaintLayer(m_session->mask());
    m_overlay = new SubjectMaskOverlay;
    auto* frame = new AreaFrame(nullptr);
    for (const auto& [side, symbol] : edgeSymbols()) {
        auto* button = new InpaintExpandButton(side, symbol);
        const QString chosen = side;
        // The side is captured by value, so each button later expands its own side.
        connect(button, &QAbstractButton::clicked, this,
                [this, chosen] { m_session->expand(chosen); });
        m_expand.append(button);
    }
    // Drawn bottom to top: the image, the painted tint, the subject, the hairline.
    return new ImageArea({m_image, m_maskLayer, m_overlay, frame}, m_expand, nullptr);
}

QWidget* InpaintCanvas::buildBottomBar() {
    auto* bar = new EditorFrame::BarSurface(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    row->addWidget(new SymbolView(QStringLiteral("paintbrush.pointed"), 15, DT::accent, bar));

    m_promptField = new QLineEdit(bar);
    m_promptField->setObjectName(QStringLiteral("inpaintPrompt"));
    m_promptField->setPlaceholderText(promptPlaceholder);
    m_promptField->setFont(Typography::system(14));
    m_promptField->setFrame(false);
    m_promptField->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // Every keystroke updates the session's prompt, so when Return triggers apply, the session
    // already holds the full text.
    connect(m_promptField, &QLineEdit::textChanged, m_session, &InpaintSession::setPrompt);
    connect(m_promptField, &QLineEdit::returnPressed, m_session, &InpaintSession::apply);
    row->addWidget(m_promptField, 1);

    auto* strengthRow = new QHBoxLayout;
    strengthRow->setSpacing(6);
    auto* strengthTitle = new QLabel(QStringLiteral("Change"), bar);
    strengthTitle->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(strengthTitle, DT::textDim);
    strengthRow->addWidget(strengthTitle);
    m_strength =
        new SketchSlider(Qt::Horizontal, InpaintRules::minStrength, InpaintRules::maxStrength, bar);
    m_strength->setObjectName(QStringLiteral("strengthSlider"));
    m_strength->setAccessibleName(QStringLiteral("Change"));
    m_strength->setFixedWidth(110);
    m_strength->setRealValue(m_session->strength());
    strengthRow->addWidget(m_strength);
    // Both the slider and its label start from the session's strength so they agree before any
    // change.
    m_strengthLabel = new QLabel(InpaintRules::strengthText(m_session->strength()), bar);
    m_strengthLabel->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_strengthLabel, DT::textDim);
    m_strengthLabel->setFixedWidth(30);
    strengthRow->addWidget(m_strengthLabel);
    // The slider updates the session and the label together, so the text always matches the value
    // sent to the host.
    connect(m_strength, &SketchSlider::realValueChanged, this, [this](double v) {
        m_session->setStrength(v);
        m_strengthLabel->setText(InpaintRules::strengthText(v));
    });
    row->addLayout(strengthRow);

    m_erase = new InpaintActionButton({QStringLiteral("eraser.fill"), QStringLiteral("Erase"),
                                       QStringLiteral("…"), DT::blue, 13, 14},
                                      bar);
    m_erase->setObjectName(QStringLiteral("inpaintErase"));
    m_erase->setToolTip(eraseHelp);
    // Erase forwards to the session's own erase slot, separate from apply, which both Generate and
    // Return in the prompt trigger.
    connect(m_erase, &QAbstractButton::clicked, m_session, &InpaintSession::erase);
    row->addWidget(m_erase);

    m_generate =
        new InpaintActionButton({QStringLiteral("wand.and.stars"), QStringLiteral("Generate"),
                                 QStringLiteral("Inpainting…"), DT::accent, 14, 18},
                                bar);
    m_generate->setObjectName(QStringLiteral("inpaintGenerate"));
    connect(m_generate, &QAbstractButton::clicked, m_session, &InpaintSession::apply);
    row->addWidget(m_generate);
    return bar;
}

void InpaintCanvas::setImage(const QString& imageURL, QSizeF pixelSize) {
    // The session learns the new image first. setPath runs only when the file differs, since the
    // layer feeds the same image again on every model change.
    m_session->setImage(imageURL, pixelSize);
    if (m_image->path() != imageURL) m_image->setPath(imageURL);
    const double aspect = InpaintRules::aspect(pixelSize);
    // Both members were created as AspectPane in the constructor. Giving both the same aspect
    // keeps the result the same shape as the painted image.
    static_cast<AspectPane*>(m_paintPane)->setAspect(aspect);
    static_cast<AspectPane*>(m_resultBox)->setAspect(aspect);
}

void InpaintCanvas::setBusy(bool busy) {
    // Busy goes to the session, then the result pane, and then sync runs directly so Erase,
    // Generate and the edge buttons follow at once.
    m_session->setBusy(busy);
    m_result->setBusy(busy);
    sync();
}

void InpaintCanvas::setResultURL(const std::optional<QString>& url) {
    m_result->setResultURL(url);
}

// A linear search over the four buttons; a side not in edgeSymbols returns nullptr.
InpaintExpandButton* InpaintCanvas::expandButton(const QString& side) const {
    for (InpaintExpandButton* b : m_expand)
        if (b->side() == side) return b;
    return nullptr;
}

// Recomputes every control from session and mask state. A smart mask, when present, wins over the
// tools: auto-select turns active and both brush and eraser inactive. Erase needs no run in
// progress and a mask, while Generate defers entirely to the session's canApply.
void InpaintCanvas::sync() {
    const SketchState& mask = m_session->mask();
    const bool smart = m_session->smartMaskURL().has_value();
    const bool busy = m_session->busy();
    m_brush->setActive(!mask.erasing() && !smart);
    m_eraseTool->setActive(mask.erasing() && !smart);
    m_autoSelect->setActive(smart);
    // An hourglass replaces the wand while a subject selection is still running.
    m_autoSelect->setSymbol(m_session->smartSelecting() ? QStringLiteral("hourglass")
                                                        : QStringLiteral("wand.and.stars.inverse"));
    // Undo looks only at finished strokes, while Clear asks the mask's own isEmpty.
    m_undo->setEnabled(!mask.strokes().isEmpty());
    m_clear->setEnabled(!mask.isEmpty());
    m_erase->setBusy(busy);
    m_erase->setEnabled(!busy && m_session->hasMask());
    m_generate->setBusy(busy);
    m_generate->setEnabled(m_session->canApply());
    // The edge buttons stay disabled for as long as any edit runs.
    for (InpaintExpandButton* b : m_expand) b->setEnabled(!busy);
}

void InpaintCanvas::paintEvent(QPaintEvent*) {
    // Fills the whole rectangle, as the opaque-paint attribute set in the constructor requires.
    QPainter(this).fillRect(rect(), DT::bg);
}

}  // namespace kelmora
