/*
 * Assembles the sketch editor: a header, a work area with the tool column beside a drawing pad and
 * a result pane, and a bottom bar holding the prompt, creativity, style, speed and Refine
 * controls. One SketchState, owned by the canvas, holds the drawing. The tool buttons act on it,
 * and its change signals drive syncTools, which decides which tools are active and enabled. The
 * canvas does no generation itself: refine rasterizes the sketch to a file and passes it, with the
 * prompt and settings, to the onRefine callback. The host reports back through setBusy and
 * setResultURL.
 */
#include "SketchCanvas.h"

#include <QBoxLayout>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>

#include "EditorFrame.h"
#include "SketchButtons.h"
#include "SketchPad.h"
#include "SketchRaster.h"
#include "SketchResultPane.h"
#include "SketchRules.h"
#include "SketchSlider.h"
#include "SketchStylePicker.h"
#include "app/canvas/SketchState.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/GlassTabs.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// A caption over a square: the square is as large as the space allows and centred; the
// caption sits over its left edge.
class PaneBox : public QWidget {
public:
    // Takes over the content by reparenting it, so a widget created without a parent ends up owned
    // by this box.
    PaneBox(const QString& title, QWidget* content, QWidget* parent)
        : QWidget(parent), m_caption(EditorFrame::caption(title, this)), m_content(content) {
        content->setParent(this);
    }
    QRect square() const { return m_content->geometry(); }

protected:
    void resizeEvent(QResizeEvent*) override {
        const int captionHeight = m_caption->sizeHint().height();
        const int gap = 7;
        // Example: for a 500 × 540 box with a 16 px caption, side = min(500, 540 − 16 − 7) = 500,
        // top = (540 − 523) / 2 = 8 and left = 0. The caption starts 2 px in and runs to the
        // square's right edge. A box too short for the caption gives side 0.
        const int side = qMax(0, qMin(width(), height() - captionHeight - gap));
        const int top = (height() - (captionHeight + gap + side)) / 2;
        const int left = (width() - side) / 2;
        m_caption->setGeometry(left + 2, top, qMax(0, side - 2), captionHeight);
        m_content->setGeometry(left, top + captionHeight + gap, side, side);
    }

private:
    QLabel* m_caption;
    QWidget* m_content;
};

}  // namespace

// An invalid padBG, or a renderSide of zero or less, falls back to the SketchRules defaults.
SketchCanvas::SketchCanvas(Callbacks callbacks, QWidget* parent, QColor padBG, int renderSide)
    : QWidget(parent),
      m_callbacks(std::move(callbacks)),
      m_padBG(padBG.isValid() ? padBG : SketchRules::padBG()),
      m_renderSide(renderSide > 0 ? renderSide : SketchRules::renderSide),
      m_sketch(new SketchState(this)),
      m_creativity(SketchRules::defaultCreativity) {
    setObjectName(QStringLiteral("sketchCanvas"));
    // paintEvent fills the whole rect, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    // The pad and result pane are made without a parent. PaneBox reparents them, and WorkArea in
    // turn reparents the boxes to itself.
    m_pad = new SketchPad(*m_sketch, m_padBG);
    m_result = new SketchResultPane;
    connect(m_result->openButton(), &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onSendToCanvas) m_callbacks.onSendToCanvas();
    });
    QWidget* tools = buildToolColumn();
    auto* work = new EditorFrame::WorkArea(tools, new PaneBox(QStringLiteral("Draw"), m_pad, nullptr),
                              new PaneBox(QStringLiteral("Result"), m_result, nullptr), this);
    column->addWidget(work, 1);

    auto* barRow = new QHBoxLayout;
    barRow->setContentsMargins(18, 0, 18, 16);
    barRow->addWidget(buildBottomBar());
    column->addLayout(barRow);

    connect(m_sketch, &SketchState::strokesChanged, this, &SketchCanvas::syncTools);
    connect(m_sketch, &SketchState::currentChanged, this, &SketchCanvas::syncTools);
    connect(m_sketch, &SketchState::erasingChanged, this, &SketchCanvas::syncTools);
    // Runs once here so the tools match the sketch before any signal fires.
    syncTools();
}

QWidget* SketchCanvas::buildHeader() {
    const EditorFrame::Header head =
        EditorFrame::header(title, QStringLiteral("sketchExit"), this);
    m_exit = head.exit;
    connect(m_exit, &QAbstractButton::clicked, this, [this] {
        if (m_callbacks.onExit) m_callbacks.onExit();
    });
    return head.widget;
}

QWidget* SketchCanvas::buildToolColumn() {
    auto* tools = new EditorFrame::ToolColumn;
    auto* col = new QVBoxLayout(tools);
    col->setContentsMargins(0, 16, 0, 16);
    col->setSpacing(14);
    auto add = [col](QWidget* w) { col->addWidget(w, 0, Qt::AlignHCenter); };

    m_draw = new SketchToolButton(QStringLiteral("pencil.tip"), QStringLiteral("Draw"), tools);
    // Draw and Erase only set the erasing flag. The active highlight follows through
    // erasingChanged and syncTools.
    connect(m_draw, &QAbstractButton::clicked, this, [this] { m_sketch->setErasing(false); });
    add(m_draw);
    m_erase = new SketchToolButton(QStringLiteral("eraser"), QStringLiteral("Erase"), tools);
    connect(m_erase, &QAbstractButton::clicked, this, [this] { m_sketch->setErasing(true); });
    add(m_erase);
    add(new EditorFrame::Divider(tools));
    m_undo =
        new SketchToolButton(QStringLiteral("arrow.uturn.backward"), QStringLiteral("Undo"), tools);
    connect(m_undo, &QAbstractButton::clicked, this, [this] { m_sketch->undo(); });
    add(m_undo);
    m_clear = new SketchToolButton(QStringLiteral("trash"), QStringLiteral("Clear"), tools);
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        m_sketch->setStrokes({});
        m_sketch->setCurrent(std::nullopt);
    });
    add(m_clear);
    add(new EditorFrame::Divider(tools));

    m_colorWell = new SketchColorWell(tools);
    m_colorWell->setColor(m_sketch->color());
    // Colour runs both ways: picks go into the sketch, and sketch changes come back to the well.
    // The loop ends there because the well's setColor does not emit colorPicked; only the picker's
    // handlers send that signal.
    connect(m_colorWell, &SketchColorWell::colorPicked, this,
            [this](const QColor& c) { m_sketch->setColor(c); });
    connect(m_sketch, &SketchState::colorChanged, this,
            [this] { m_colorWell->setColor(m_sketch->color()); });
    add(m_colorWell);

    // The brush size: its symbol over a vertical slider, smallest brush at the bottom.
    auto* brushBox = new QWidget(tools);
    auto* brushColumn = new QVBoxLayout(brushBox);
    brushColumn->setContentsMargins(0, 0, 0, 0);
    brushColumn->setSpacing(6);
    auto* brushIcon =
        new SymbolView(QStringLiteral("scribble.variable"), 13, DT::textDim, brushBox);
    brushColumn->addWidget(brushIcon, 0, Qt::AlignHCenter);
    m_brush =
        new SketchSlider(Qt::Vertical, SketchRules::minBrush, SketchRules::maxBrush, brushBox);
    m_brush->setObjectName(QStringLiteral("brushSlider"));
    m_brush->setFixedSize(30, 90);
    m_brush->setAccessibleName(QStringLiteral("Brush size"));
    // Set before the connection is made, so this initial value is not written back to the sketch.
    m_brush->setRealValue(m_sketch->brush());
    connect(m_brush, &SketchSlider::realValueChanged, this,
            [this](double v) { m_sketch->setBrush(v); });
    brushColumn->addWidget(m_brush, 0, Qt::AlignHCenter);
    brushBox->setToolTip(QStringLiteral("Brush size"));
    add(brushBox);
    col->addStretch(1);
    // The same width WorkArea gives the column when it sets its geometry.
    tools->setFixedWidth(EditorFrame::toolColumnWidth);
    return tools;
}

QWidget* SketchCanvas::buildBottomBar() {
    auto* bar = new EditorFrame::BarSurface(this);
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(16, 12, 16, 12);
    row->setSpacing(12);

    row->addWidget(new SymbolView(QStringLiteral("scribble"), 15, DT::accent, bar));

    m_promptField = new QLineEdit(bar);
    m_promptField->setObjectName(QStringLiteral("sketchPrompt"));
    m_promptField->setPlaceholderText(promptPlaceholder);
    m_promptField->setFont(Typography::system(14));
    m_promptField->setFrame(false);
    m_promptField->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    // Return in the prompt takes the same path as the Refine button. refine's own guard ignores it
    // while busy or with nothing drawn, the same cases in which the button is disabled.
    connect(m_promptField, &QLineEdit::returnPressed, this, &SketchCanvas::refine);
    row->addWidget(m_promptField, 1);

    auto* creativityRow = new QHBoxLayout;
    creativityRow->setSpacing(6);
    auto* creativityTitle = new QLabel(QStringLiteral("Creativity"), bar);
    creativityTitle->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(creativityTitle, DT::textDim);
    creativityRow->addWidget(creativityTitle);
    m_creativitySlider = new SketchSlider(Qt::Horizontal, SketchRules::minCreativity,
                                          SketchRules::maxCreativity, bar);
    m_creativitySlider->setObjectName(QStringLiteral("creativitySlider"));
    m_creativitySlider->setAccessibleName(QStringLiteral("Creativity"));
    m_creativitySlider->setFixedWidth(110);
    m_creativitySlider->setRealValue(m_creativity);
    creativityRow->addWidget(m_creativitySlider);
    m_creativityLabel = new QLabel(SketchRules::creativityText(m_creativity), bar);
    m_creativityLabel->setFont(Typography::font(TextStyle::caption2));
    Theme::setTextColor(m_creativityLabel, DT::textDim);
    // A fixed width keeps the slider from moving as the value text changes length.
    m_creativityLabel->setFixedWidth(30);
    creativityRow->addWidget(m_creativityLabel);
    // Only the stored value and its label change here; refine reads m_creativity when it runs.
    connect(m_creativitySlider, &SketchSlider::realValueChanged, this, [this](double v) {
        m_creativity = v;
        m_creativityLabel->setText(SketchRules::creativityText(v));
    });
    row->addLayout(creativityRow);

    m_styles = new SketchStylePicker(this, bar);
    connect(m_styles, &SketchStylePicker::styleIndexChanged, this,
            [this](int i) { m_styleIndex = i; });
    row->addWidget(m_styles);

    // The items map to a bool: false is Quality, true is Fast, and false is selected at first.
    m_speed = new GlassTabs(GlassTabs::itemsOf<bool>({{false, QStringLiteral("Quality")},
                                                      {true, QStringLiteral("Fast")}}),
                            QVariant::fromValue(false), bar);
    m_speed->setObjectName(QStringLiteral("speedTabs"));
    m_speed->setFixedWidth(130);
    m_speed->setToolTip(fastHelp);
    connect(m_speed, &GlassTabs::selectionChanged, this,
            [this] { m_fast = m_speed->selection().toBool(); });
    row->addWidget(m_speed);

    m_refine = new SketchRefineButton(bar);
    m_refine->setObjectName(QStringLiteral("sketchRefine"));
    connect(m_refine, &QAbstractButton::clicked, this, &SketchCanvas::refine);
    row->addWidget(m_refine);
    return bar;
}

QString SketchCanvas::prompt() const {
    return m_promptField->text();
}

void SketchCanvas::setBusy(bool busy) {
    // No early return: syncTools runs each time, so Refine's enabled state follows the busy flag
    // together with the sketch.
    m_busy = busy;
    m_refine->setBusy(busy);
    m_result->setBusy(busy);
    syncTools();
}

void SketchCanvas::setResultURL(const std::optional<QString>& url) {
    m_result->setResultURL(url);
}

void SketchCanvas::syncTools() {
    const bool erasing = m_sketch->erasing();
    m_draw->setActive(!erasing);
    m_erase->setActive(erasing);
    // Undo needs at least one stroke in the list, while Clear and Refine depend on isEmpty. Refine
    // is also off while busy.
    m_undo->setEnabled(!m_sketch->strokes().isEmpty());
    m_clear->setEnabled(!m_sketch->isEmpty());
    m_refine->setEnabled(!m_busy && !m_sketch->isEmpty());
}

void SketchCanvas::refine() {
    if (m_busy || m_sketch->isEmpty()) return;
    // Renders at m_renderSide on the pad's background. On nullopt, refine stops without calling
    // back.
    const std::optional<QString> file = rasterizeSketch(*m_sketch, m_padBG, m_renderSide);
    if (!file) return;
    // The prompt sent is built by SketchRules from the field's text and the chosen style index,
    // not taken as the raw text.
    const QString prompt = SketchRules::finalPrompt(m_promptField->text(), m_styleIndex);
    // With no callback, the rendered file is removed at once, so no file is left behind. With a
    // callback, the path is handed over and the canvas does not remove the file.
    if (!m_callbacks.onRefine) {
        QFile::remove(*file);
        return;
    }
    m_callbacks.onRefine(*file, prompt, m_creativity, m_fast);
}

void SketchCanvas::paintEvent(QPaintEvent*) {
    // The single fill that the WA_OpaquePaintEvent setting depends on.
    QPainter(this).fillRect(rect(), DT::bg);
}

}  // namespace kelmora
