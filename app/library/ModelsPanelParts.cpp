/*
 * Widgets that sit above the model list. A search field is bound both ways to LibraryState's model
 * search. A sideways-scrolling strip of category chips is bound to its model category. An import
 * block mirrors the engine's import status. Each widget writes user input straight into state and
 * redraws only from that state's change signal, through its sync method, so changes made elsewhere
 * show up too. The import block hides its button while an import runs, adds a done or error line
 * by status, and shows the log's tail on failure.
 */
#include "ModelsPanelParts.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtMath>

#include "LibraryControls.h"
#include "LibraryState.h"
#include "ModelFit.h"
#include "ModelRules.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/Shape.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/window/OverlayState.h"
#include "engine/core/EngineClient.h"

namespace kelmora {

// ---- search field ---------------------------------------------------------------------------

LibrarySearchField::LibrarySearchField(LibraryState& library, QWidget* parent)
    : QWidget(parent), m_library(library) {
    setObjectName(QStringLiteral("modelSearch"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 7, 10, 7);
    row->setSpacing(6);
    row->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), 10, DT::textDim, this));
    m_edit = new QLineEdit(this);
    m_edit->setObjectName(QStringLiteral("modelSearchEdit"));
    m_edit->setFrame(false);
    m_edit->setFont(Typography::font(TextStyle::callout));
    m_edit->setPlaceholderText(placeholder);
    // Transparent and frameless, so the rounded card painted by paintEvent shows through behind
    // the text.
    m_edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; }"));
    QPalette p = m_edit->palette();
    p.setColor(QPalette::Text, DT::text);
    // The placeholder colour has its own palette role; setting only Text would leave the
    // placeholder in the default colour.
    p.setColor(QPalette::PlaceholderText, DT::textDim);
    m_edit->setPalette(p);
    row->addWidget(m_edit, 1);
    m_clear = librarycontrols::iconButton(QStringLiteral("xmark.circle.fill"), 11, DT::textDim,
                                          QStringLiteral("Clear search"), this);
    m_clear->setObjectName(QStringLiteral("clearSearch"));
    row->addWidget(m_clear);

    // Every keystroke goes straight into the library state; the field learns of it back through
    // modelSearchChanged and sync.
    connect(m_edit, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_library.setModelSearch(text); });
    connect(m_clear, &QToolButton::clicked, this, [this] { m_library.setModelSearch(QString()); });
    connect(&m_library, &LibraryState::modelSearchChanged, this, &LibrarySearchField::sync);
    sync();
}

void LibrarySearchField::sync() {
    // Resets the text only when it differs, so typing, which has already set the state, neither
    // moves the cursor nor loops through textChanged.
    if (m_edit->text() != m_library.modelSearch()) m_edit->setText(m_library.modelSearch());
    // Hidden, not removed, so the field keeps its height.
    QSizePolicy keep = m_clear->sizePolicy();
    keep.setRetainSizeWhenHidden(true);
    m_clear->setSizePolicy(keep);
    m_clear->setVisible(!m_library.modelSearch().isEmpty());
}

void LibrarySearchField::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // The field's ground is a DT::card rounded rect with radius 8, filled without an outline.
    p.fillPath(continuousRoundedRect(QRectF(rect()), 8), DT::card);
}

// ---- category chips -------------------------------------------------------------------------

CategoryChip::CategoryChip(const QString& name, const QString& icon, QWidget* parent)
    : QAbstractButton(parent), m_name(name), m_icon(icon) {
    setObjectName(QStringLiteral("categoryChip"));
    setText(name);
    setAccessibleName(name);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    PressableStyle(0.94).apply(this);
}

QFont CategoryChip::chipFont() const {
    // The selected chip uses DemiBold, so its text is wider than when unselected.
    return Typography::system(11, m_selected ? QFont::DemiBold : QFont::Normal);
}

void CategoryChip::setSelected(bool selected) {
    if (selected == m_selected) return;
    m_selected = selected;
    // The bolder font changes sizeHint, so the layout must be told to ask again.
    updateGeometry();
    update();
}

QSize CategoryChip::sizeHint() const {
    const QFontMetrics fm(chipFont());
    const int icon = int(Icons::glyphPixels(10));
    // Left padding 9, the icon, a 4-pixel gap, the text and right padding 9. With a 12-pixel icon
    // and text 40 pixels wide, the chip is 9+12+4+40+9 = 74 wide, and as tall as the text plus 10.
    return {9 + icon + 4 + fm.horizontalAdvance(m_name) + 9, fm.height() + 10};
}

void CategoryChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Inset by half a pixel so the 1-pixel capsule outline is crisp and not clipped.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const QPainterPath capsule = Shape::capsule().path(r);
    // Selected chips get an accent tint and a stronger accent outline; the others get the card
    // fill and hairline.
    p.fillPath(capsule, m_selected ? DT::alpha(DT::accent, 0.22) : DT::card);
    p.setPen(QPen(m_selected ? DT::alpha(DT::accent, 0.5) : DT::stroke, 1));
    p.drawPath(capsule);
    const QColor ink = m_selected ? DT::accent : DT::textDim;
    const qreal icon = Icons::glyphPixels(10);
    Icons::paint(p, QRectF(9, (height() - icon) / 2.0, icon, icon), m_icon, ink, 10);
    p.setFont(chipFont());
    p.setPen(ink);
    // The text starts at the same 9 + icon + 4 offset that sizeHint reserves.
    p.drawText(QRectF(9 + icon + 4, 0, width() - 9 - icon - 4, height()),
               Qt::AlignLeft | Qt::AlignVCenter, m_name);
}

CategoryChipStrip::CategoryChipStrip(LibraryState& library, QWidget* parent)
    : QWidget(parent), m_library(library) {
    setObjectName(QStringLiteral("categoryChips"));
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    m_scroll->viewport()->setAutoFillBackground(false);
    // Wheel events on the viewport are caught in eventFilter and turned into sideways scrolling.
    m_scroll->viewport()->installEventFilter(this);
    auto* body = new QWidget(m_scroll);
    body->setAutoFillBackground(false);
    auto* row = new QHBoxLayout(body);
    row->setContentsMargins(12, 0, 12, 0);
    row->setSpacing(6);
    // One chip per category, in the order ModelRules::modelCategories gives them.
    for (const ModelCategory& category : ModelRules::modelCategories()) {
        auto* chip = new CategoryChip(category.name, category.icon, body);
        m_chips.append(chip);
        row->addWidget(chip);
        // Each lambda holds its own copy of the category name to set on click.
        const QString name = category.name;
        connect(chip, &CategoryChip::clicked, this,
                [this, name] { m_library.setModelCategory(name); });
    }
    // The stretch keeps the chips packed to the left when they all fit.
    row->addStretch(1);
    m_scroll->setWidget(body);
    // The scroll area fills what it holds; the chips sit on the panel's own glass.
    body->setAutoFillBackground(false);
    outer->addWidget(m_scroll);
    // With both scroll bars off, the strip is fixed at the height of one row of chips.
    setFixedHeight(body->sizeHint().height());
    connect(&m_library, &LibraryState::modelCategoryChanged, this, &CategoryChipStrip::sync);
    sync();
}

CategoryChip* CategoryChipStrip::chip(const QString& name) const {
    for (CategoryChip* chip : m_chips)
        if (chip->name() == name) return chip;
    return nullptr;
}

void CategoryChipStrip::sync() {
    // Only the chip whose name equals the state's category is selected; a name no chip has leaves
    // none selected.
    for (CategoryChip* chip : m_chips) chip->setSelected(chip->name() == m_library.modelCategory());
}

bool CategoryChipStrip::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        // The strip only scrolls sideways; an up-down wheel moves it too.
        auto* wheel = static_cast<QWheelEvent*>(event);
        const QPoint delta =
            wheel->pixelDelta().isNull() ? wheel->angleDelta() / 4 : wheel->pixelDelta();
        // The larger axis wins: a delta of (3, −30) gives −30. Subtracting it moves the bar right,
        // so wheeling down scrolls toward later chips.
        const int step = qAbs(delta.x()) > qAbs(delta.y()) ? delta.x() : delta.y();
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        bar->setValue(bar->value() - step);
        // The event is consumed here and not passed on.
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

// ---- import block ---------------------------------------------------------------------------

namespace {

QWidget* iconLine(const QString& symbol, const QString& text, const QColor& color, bool wrap,
                  QWidget* parent) {
    auto* line = new QWidget(parent);
    auto* row = new QHBoxLayout(line);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(4);
    // Top-aligned so the symbol stays beside the first line when the text wraps.
    row->addWidget(new SymbolView(symbol, 10, color, line), 0, Qt::AlignTop);
    auto* label = librarycontrols::label(text, Typography::font(TextStyle::caption2), color, line);
    label->setWordWrap(wrap);
    row->addWidget(label, 1);
    return line;
}

}  // namespace

ModelImportBlock::ModelImportBlock(EngineClient& engine, OverlayState& overlays, QWidget* parent)
    : QWidget(parent), m_engine(engine) {
    setObjectName(QStringLiteral("importBlock"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(5);

    m_idle = new QWidget(this);
    auto* idleRow = new QHBoxLayout(m_idle);
    idleRow->setContentsMargins(0, 0, 0, 0);
    idleRow->setSpacing(8);
    m_import = new QPushButton(QStringLiteral("Import your own model"), m_idle);
    m_import->setObjectName(QStringLiteral("importModel"));
    m_import->setProperty("flat", true);
    m_import->setCursor(Qt::PointingHandCursor);
    m_import->setFont(Typography::font(TextStyle::caption));
    m_import->setIcon(Icons::icon(QStringLiteral("square.and.arrow.down.on.square"), 11, DT::blue));
    // Rounded up so the icon is never drawn smaller than its glyph.
    const int iconSide = qCeil(Icons::glyphPixels(11));
    m_import->setIconSize({iconSide, iconSide});
    m_import->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; padding: 2px 0px; text-align: left; }")
            .arg(DT::blue.name()));
    PressableStyle(0.94).apply(m_import);
    idleRow->addWidget(m_import);
    // Beside the button when it fits, else on two short lines: never wider than the column.
    auto* hint = librarycontrols::label(QStringLiteral("base model · .safetensors/.ckpt"),
                                        Typography::system(10), DT::textDim, m_idle);
    hint->setObjectName(QStringLiteral("importHint"));
    hint->setWordWrap(true);
    idleRow->addWidget(hint, 1);
    column->addWidget(m_idle);

    m_running = new QWidget(this);
    m_running->setObjectName(QStringLiteral("importRunning"));
    auto* runningRow = new QHBoxLayout(m_running);
    runningRow->setContentsMargins(0, 2, 0, 2);
    runningRow->setSpacing(8);
    runningRow->addWidget(new PhyllotaxisSpinner(12, m_running));
    runningRow->addWidget(
        librarycontrols::label(QStringLiteral("Importing… (conversion may take a while)"),
                               Typography::font(TextStyle::caption2), DT::textDim, m_running));
    runningRow->addStretch(1);
    column->addWidget(m_running);

    m_done = iconLine(QStringLiteral("checkmark.seal.fill"),
                      QStringLiteral("Imported ✓  Shown below and in Settings → Model."), DT::green,
                      true, this);
    m_done->setObjectName(QStringLiteral("importDone"));
    column->addWidget(m_done);

    m_error = new QWidget(this);
    m_error->setObjectName(QStringLiteral("importError"));
    auto* errorColumn = new QVBoxLayout(m_error);
    errorColumn->setContentsMargins(0, 0, 0, 0);
    errorColumn->setSpacing(2);
    errorColumn->addWidget(iconLine(QStringLiteral("xmark.octagon.fill"),
                                    QStringLiteral("Import failed"), DT::orange, false, m_error));
    auto* why = librarycontrols::label(
        QStringLiteral("Check the log below. Usually: the model architecture isn't supported, or "
                       "a missing component (text encoder/VAE) is required. (Add LoRA files "
                       "from Settings → LoRA, not here.)"),
        Typography::system(10), DT::textDim, m_error);
    why->setWordWrap(true);
    errorColumn->addWidget(why);
    QFont mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    // A tiny fixed-width face, so a long log stays compact and its columns line up.
    mono.setPixelSize(8);
    m_log = librarycontrols::label({}, mono, DT::alpha(DT::textDim, 0.8), m_error);
    m_log->setObjectName(QStringLiteral("importLog"));
    m_log->setWordWrap(true);
    // Selectable, so the failure log can be copied.
    m_log->setTextInteractionFlags(Qt::TextSelectableByMouse);
    m_log->setStyleSheet(
        QStringLiteral("QLabel { background: rgba(0,0,0,64); border-radius: 5px; padding: 5px; }"));
    errorColumn->addWidget(m_log);
    column->addWidget(m_error);

    connect(m_import, &QPushButton::clicked, this,
            [&overlays] { overlays.setImportKind(ImportKind::model); });
    connect(&m_engine, &EngineClient::importStatusChanged, this, &ModelImportBlock::sync);
    sync();
}

void ModelImportBlock::sync() {
    const auto& status = m_engine.importStatus();
    // No status at all counts as an empty state: only the idle row shows.
    const QString state = status ? status->status : QString();
    const bool running = state == QStringLiteral("running");
    // The idle row shows in every state except "running", so after "done" or "error" the button is
    // back beside the result line.
    m_idle->setVisible(!running);
    m_running->setVisible(running);
    m_done->setVisible(state == QStringLiteral("done"));
    m_error->setVisible(state == QStringLiteral("error"));
    // The log is optional within the status; a missing one reads as empty.
    const QString log = status && status->log ? *status->log : QString();
    // right() keeps only the last logTailLength characters, which hold the latest output; a
    // shorter log is kept whole.
    m_log->setText(log.right(logTailLength));
    // The log box appears only for a failed import that actually has log text.
    m_log->setVisible(state == QStringLiteral("error") && !log.isEmpty());
}

}  // namespace kelmora
