/*
 * Builds the timeline editor around one TimelineState that it owns, and wires its widgets to that
 * state. From top to bottom come the header with its exit button, the preview beside the side
 * panel, the transport bar, and a fixed-height scroll area holding the canvas. refreshTransport
 * mirrors the state into the transport controls; it runs on each relevant state signal and once at
 * construction. The buttons write back to the state through small lambdas. Exit goes through
 * requestExit, which asks before dropping unexported edits, and the optional Generate and AI edit
 * handlers arrive through setters.
 */
#include "TimelineEditor.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

#include "PreviewSurface.h"
#include "TimelineButtons.h"
#include "TimelineCanvas.h"
#include "TimelineSidePanel.h"
#include "TimelineState.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/SheetFrame.h"
#include "app/design/Typography.h"
#include "app/sketch/SketchButtons.h"
#include "app/sketch/SketchSlider.h"

namespace kelmora {

namespace {

// Sets the text colour through the label's palette.
QLabel* label(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setFont(font);
    QPalette pal = l->palette();
    pal.setColor(QPalette::WindowText, color);
    l->setPalette(pal);
    return l;
}

}  // namespace

TimelineEditor::TimelineEditor(const QStringList& availableClips, const QStringList& initialClips,
                               Callbacks callbacks, QWidget* parent)
    : QWidget(parent),
      m_state(new TimelineState(availableClips, initialClips, this)),
      m_callbacks(std::move(callbacks)) {
    setObjectName(QStringLiteral("timelineEditor"));
    // It paints every pixel of itself, so a repaint inside it (each preview frame) never has
    // the studio under it painted first.
    setAttribute(Qt::WA_OpaquePaintEvent);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(buildHeader());

    auto* work = new QHBoxLayout;
    work->setContentsMargins(18, 0, 0, 0);
    work->setSpacing(8);
    m_preview = new PreviewSurface(*m_state, this);
    m_preview->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A stretch of 1 gives the preview all spare width, while the side panel keeps its own width,
    // pinned to the top.
    work->addWidget(m_preview, 1);
    m_sidePanel = new TimelineSidePanel(*m_state, this);
    work->addWidget(m_sidePanel, 0, Qt::AlignTop);
    column->addLayout(work, 1);

    column->addWidget(buildTransport());

    m_area = new QScrollArea(this);
    m_area->setObjectName(QStringLiteral("timelineArea"));
    // The fixed height and the canvas's fixed content height leave nothing to scroll vertically.
    m_area->setFixedHeight(areaHeight);
    m_area->setFrameShape(QFrame::NoFrame);
    m_area->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    // The canvas sets its own fixed size from the content, and the area scrolls over it
    // horizontally.
    m_area->setWidgetResizable(false);
    m_area->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    QPalette areaPal = m_area->palette();
    // A transparent window colour and no auto-fill let the band drawn in paintEvent show behind
    // the canvas.
    areaPal.setColor(QPalette::Window, Qt::transparent);
    m_area->setPalette(areaPal);
    m_area->viewport()->setAutoFillBackground(false);
    // The canvas is created without a parent, and setWidget then places it inside the scroll area.
    m_canvas = new TimelineCanvas(*m_state);
    m_area->setWidget(m_canvas);
    m_canvas->setAutoFillBackground(false);
    column->addWidget(m_area);

    for (auto signal : {&TimelineState::itemsChanged, &TimelineState::selectionChanged,
                        &TimelineState::playheadChanged, &TimelineState::playingChanged,
                        &TimelineState::viewChanged})
        connect(m_state, signal, this, &TimelineEditor::refreshTransport);
    connect(m_state, &TimelineState::playheadChanged, this, &TimelineEditor::followPlayhead);
    // Brings the transport in line with the state before any signal has fired.
    refreshTransport();

    // A fresh editor starts from the clips it was handed.
    if (m_state->items().isEmpty()) m_state->loadInitial();
}

TimelineEditor::~TimelineEditor() {
    // A question about this timeline means nothing once it is gone.
    if (m_discard) m_discard->close();
}

QWidget* TimelineEditor::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("timelineHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(18, 14, 18, 8);
    row->setSpacing(12);
    m_exit = new SketchCapsuleButton(QStringLiteral("chevron.left"), QStringLiteral("Exit"), 13,
                                     header);
    m_exit->setObjectName(QStringLiteral("timelineExit"));
    connect(m_exit, &QAbstractButton::clicked, this, &TimelineEditor::requestExit);
    row->addWidget(m_exit);
    row->addStretch(1);
    row->addWidget(label(QStringLiteral("Timeline"), Typography::font(TextStyle::headline),
                         DT::text, header));
    row->addStretch(1);
    m_headerControls = new QHBoxLayout;
    m_headerControls->setSpacing(12);
    row->addLayout(m_headerControls);
    // Keeps the title centred while the trailing place is empty.
    header->setMinimumHeight(14 + 8 + m_exit->sizeHint().height());
    return header;
}

void TimelineEditor::requestExit() {
    // With nothing unexported the editor exits at once; if onExit is unset, nothing happens.
    if (!m_state->hasUnexportedEdits()) {
        if (m_callbacks.onExit) m_callbacks.onExit();
        return;
    }
    // Leaving drops the timeline: work not exported yet is asked about first.
    if (m_discard) m_discard->close();
    QMessageBox* box = SheetFrame::question(
        window(), QStringLiteral("Discard this timeline?"),
        QStringLiteral("Your cuts, titles and music haven't been exported. Leaving discards "
                       "them; the clips themselves stay in the project."));
    box->setObjectName(QStringLiteral("timelineDiscardDialog"));
    box->setIcon(QMessageBox::Warning);
    QPushButton* discard = box->addButton(QStringLiteral("Discard"), QMessageBox::DestructiveRole);
    QPushButton* keep = box->addButton(QStringLiteral("Keep editing"), QMessageBox::RejectRole);
    // Keep editing is the default, so pressing Enter never discards.
    box->setDefaultButton(keep);
    connect(box, &QMessageBox::finished, this, [this, box, discard] {
        // Only the Discard button exits; any other way of closing the sheet keeps the editor.
        if (box->clickedButton() == discard && m_callbacks.onExit) m_callbacks.onExit();
    });
    m_discard = box;
    // open() returns at once, and the answer comes through finished.
    box->open();
}

QWidget* TimelineEditor::buildTransport() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("timelineTransport"));
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(18, 8, 18, 8);
    row->setSpacing(14);

    m_selectTool = new TimelineToolButton(QStringLiteral("cursorarrow"), QStringLiteral("Select"),
                                          bar);
    m_razorTool = new TimelineToolButton(QStringLiteral("scissors"), QStringLiteral("Razor"), bar);
    connect(m_selectTool, &QAbstractButton::clicked, this,
            [this] { m_state->setTool(TimelineState::Tool::select); });
    connect(m_razorTool, &QAbstractButton::clicked, this,
            [this] { m_state->setTool(TimelineState::Tool::razor); });
    row->addWidget(m_selectTool);
    row->addWidget(m_razorTool);
    row->addWidget(new TimelineSeparator(bar));

    m_addClip = new TimelineTextButton(QStringLiteral("plus.rectangle.on.rectangle"),
                                       QStringLiteral("Add clip"), DT::accent, bar);
    connect(m_addClip, &QAbstractButton::clicked, this, &TimelineEditor::showAddClipMenu);
    row->addWidget(m_addClip);
    m_generate = new TimelineTextButton(QStringLiteral("wand.and.stars"),
                                        QStringLiteral("Generate"), DT::accent, bar);
    // The button stays hidden until setGenerateAction supplies a handler.
    m_generate->hide();  // shown once the AI clip tools are there
    connect(m_generate, &QAbstractButton::clicked, this, [this] {
        if (m_onGenerate) m_onGenerate();
    });
    row->addWidget(m_generate);
    m_text = new TimelineTextButton(QStringLiteral("textformat"), QStringLiteral("Text"),
                                    DT::accent, bar);
    connect(m_text, &QAbstractButton::clicked, this, [this] { m_state->addTitle(); });
    row->addWidget(m_text);
    row->addWidget(new TimelineSeparator(bar));

    m_toStart = new TimelineTextButton(QStringLiteral("backward.end.fill"), QString(), DT::text,
                                       bar, 13);
    m_toStart->setAccessibleName(QStringLiteral("To start"));
    connect(m_toStart, &QAbstractButton::clicked, this, [this] { m_state->seek(0); });
    row->addWidget(m_toStart);
    m_play = new TimelineTextButton(QStringLiteral("play.fill"), QString(), DT::text, bar, 15);
    m_play->setAccessibleName(QStringLiteral("Play"));
    connect(m_play, &QAbstractButton::clicked, this, [this] { m_state->togglePlay(); });
    row->addWidget(m_play);

    m_clipSeparator = new TimelineSeparator(bar);
    row->addWidget(m_clipSeparator);
    m_aiEdit = new TimelineTextButton(QStringLiteral("sparkles"), QStringLiteral("AI edit"),
                                      DT::accent, bar);
    connect(m_aiEdit, &QAbstractButton::clicked, this, [this] {
        // Acts only when a clip is selected and a handler exists; the handler receives the clip's
        // index.
        if (const auto i = m_state->selectedIndex(); i && m_onAIEdit) m_onAIEdit(*i);
    });
    row->addWidget(m_aiEdit);
    m_delete = new TimelineTextButton(QStringLiteral("trash"), QStringLiteral("Delete"),
                                      DT::textDim, bar);
    connect(m_delete, &QAbstractButton::clicked, this, [this] {
        if (const auto i = m_state->selectedIndex()) m_state->deleteClip(*i);
    });
    row->addWidget(m_delete);

    row->addStretch(1);
    m_time = label(QString(), Typography::font(TextStyle::caption), DT::textDim, bar);
    m_time->setObjectName(QStringLiteral("timelineTime"));
    row->addWidget(m_time);
    row->addWidget(new TimelineSeparator(bar));
    auto* zoomIcon = new QLabel(bar);
    zoomIcon->setPixmap(Icons::pixmap(QStringLiteral("minus.magnifyingglass"), 10, DT::textDim,
                                      devicePixelRatioF()));
    row->addWidget(zoomIcon);
    m_zoom = new SketchSlider(Qt::Horizontal, Timeline::minPps, Timeline::maxPps, bar);
    m_zoom->setObjectName(QStringLiteral("timelineZoom"));
    m_zoom->setFixedWidth(120);
    m_zoom->setRealValue(m_state->pps());
    // Slider moves set the zoom. refreshTransport pushes the state's value back only on a
    // mismatch.
    connect(m_zoom, &SketchSlider::realValueChanged, this, [this](double v) { m_state->setPps(v); });
    row->addWidget(m_zoom);
    return bar;
}

void TimelineEditor::setGenerateAction(std::function<void()> action) {
    m_onGenerate = std::move(action);
    // Visibility follows whether a handler was given, so an empty function hides the button again.
    m_generate->setVisible(bool(m_onGenerate));
}

void TimelineEditor::setAIEditAction(std::function<void(int)> action) {
    m_onAIEdit = std::move(action);
    // Refreshes because the AI edit button's visibility depends on having a handler.
    refreshTransport();
}

void TimelineEditor::showAddClipMenu() {
    // A fresh menu is built on each click, so it lists the clips addable right now; the old one is
    // handed to deleteLater.
    if (m_addClipMenu) m_addClipMenu->deleteLater();
    m_addClipMenu = new QMenu(this);
    m_addClipMenu->setObjectName(QStringLiteral("timelineAddClipMenu"));
    const QStringList addable = m_state->addableClips();
    if (addable.isEmpty()) {
        // With nothing left to add, the menu shows one disabled row instead of opening empty.
        m_addClipMenu->addAction(QStringLiteral("All clips added"))->setEnabled(false);
    }
    for (const QString& url : addable) {
        // Each row shows only the file name and captures the full url for addClip.
        QAction* row = m_addClipMenu->addAction(QFileInfo(url).fileName());
        connect(row, &QAction::triggered, this, [this, url] { m_state->addClip(url); });
    }
    // Opens just below the button's bottom-left corner.
    m_addClipMenu->popup(m_addClip->mapToGlobal(QPoint(0, m_addClip->height())));
}

void TimelineEditor::refreshTransport() {
    const bool razor = m_state->tool() == TimelineState::Tool::razor;
    m_selectTool->setActive(!razor);
    m_razorTool->setActive(razor);
    m_play->setSymbol(m_state->isPlaying() ? QStringLiteral("pause.fill")
                                           : QStringLiteral("play.fill"));
    m_play->setAccessibleName(m_state->isPlaying() ? QStringLiteral("Pause")
                                                   : QStringLiteral("Play"));
    const bool clipSelected = m_state->selectedIndex().has_value();
    m_clipSeparator->setVisible(clipSelected);
    // AI edit needs both a selected clip and a handler; the separator and Delete follow the
    // selection alone.
    m_aiEdit->setVisible(clipSelected && m_onAIEdit);
    m_delete->setVisible(clipSelected);
    m_time->setText(Timeline::tc(m_state->playhead()) + QStringLiteral(" / ") +
                    Timeline::tc(m_state->total()));
    // The slider is written only when it differs, so a value it has just set is not written back
    // to it.
    if (m_zoom->realValue() != m_state->pps()) m_zoom->setRealValue(m_state->pps());
}

void TimelineEditor::followPlayhead() {
    // Scrolls only while playing, so a manual scrub never moves the view.
    if (!m_state->isPlaying()) return;
    const int x = int(m_state->playhead() * m_state->pps());
    QScrollBar* bar = m_area->horizontalScrollBar();
    const int visible = m_area->viewport()->width();
    // Scrolls when the playhead is off the left of the view or within 40 points of its right edge,
    // putting it 40 points from the left. At x = 900, with the view at 0 and 800 wide, the bar
    // goes to 860.
    if (x < bar->value() || x > bar->value() + visible - 40) bar->setValue(x - 40);
}

void TimelineEditor::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), DT::bg);
    // The timeline area's band.
    p.fillRect(QRect(0, m_area->y(), width(), m_area->height()), DT::black(0.18));
}

}  // namespace kelmora
