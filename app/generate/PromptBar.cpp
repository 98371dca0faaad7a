#include "PromptBar.h"

#include <QBoxLayout>
#include <QEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QtMath>

#include "CapsuleButton.h"
#include "GenerateControl.h"
#include "GenerateReadiness.h"
#include "GenerationRules.h"
#include "GenerationState.h"
#include "ModelWatch.h"
#include "PromptField.h"
#include "PromptRules.h"
#include "SizeRules.h"
#include "StatusSlot.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/PaintedLayer.h"
#include "app/design/SymbolView.h"
#include "app/design/Theme.h"
#include "app/design/ToolChip.h"
#include "app/design/Typography.h"
#include "app/library/ModelMenu.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Rows of the panel's fill painted at a time (see PromptPanel::paintEvent).
constexpr int kRowsPerBand = 12;
// Rows of the panel's finished picture laid over the canvas at a time (one span a row).
constexpr int kLayerRowsPerBand = 48;

// The glass panel itself: white 5 % over the glass, a white 14 % hairline inside the edge, and
// the Generate capsule's accent glow under it.
class PromptPanel : public QWidget {
public:
    explicit PromptPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("promptPanel"));
    }
    void setGenerate(GenerateControl* control) {
        generate = control;
        m_glowAt = glowReach();
        generate->installEventFilter(this);
    }
    GenerateControl* generate = nullptr;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // The glow spills past the control: where the control moves, narrows ("Generate Region"
        // back to "Generate") or goes, Qt repaints only the control's old and new rectangles, and
        // the glow's edge they leave would stay on screen. Both reaches are painted again.
        if (watched == generate) switch (event->type()) {
                case QEvent::Move:
                case QEvent::Resize:
                case QEvent::Show:
                case QEvent::Hide: {
                    const QRect now = glowReach();
                    if (now != m_glowAt) update(QRegion(m_glowAt) | now);
                    m_glowAt = now;
                    break;
                }
                default:
                    break;
            }
        return QWidget::eventFilter(watched, event);
    }

    void paintEvent(QPaintEvent* event) override {
        // The panel looks the same until its size or the glow changes, whatever the canvas under
        // it shows: it is painted once into a layer of its own, which every repaint (the canvas
        // zoomed, panned or showing another image) lays over what is beneath.
        const bool glows = generate && generate->isVisible() && generate->castsShadow();
        const QRect glow = glows ? generate->geometry() : QRect();
        m_layer.get(size(), devicePixelRatioF(), {glow},
                    [&](QPainter& lp) { paintPanel(lp, glows); });
        QPainter p(this);
        m_layer.lay(p, event->rect(), kLayerRowsPerBand);
    }

private:
    static constexpr qreal glowAlpha = 0.45, glowRadius = 10;
    static constexpr QPointF glowOffset{0, 3};

    // Where the control's glow can reach: its blur (twice the radius and two pixels, see
    // Glass::paintShadow, and one for a pixel it may touch at the edge) around the control,
    // shifted by the offset. Empty while the control is hidden.
    QRect glowReach() const {
        if (!generate || generate->isHidden()) return {};
        const int pad = qCeil(glowRadius * 2) + 3;
        return generate->geometry()
            .adjusted(-pad, -pad, pad, pad)
            .translated(glowOffset.toPoint())
            .united(generate->geometry());
    }

    void paintPanel(QPainter& p, bool glows) const {
        p.setRenderHint(QPainter::Antialiasing);
        const QRectF r = rect();
        const Shape shape = Shape::rounded(PromptBar::panelRadius);
        p.setClipPath(shape.path(r));
        Glass::paintBG(p, r, shape);
        // A translucent fill of the whole panel: in bands, which Qt blends itself instead of
        // handing them to its shared pool (see Glass::paintInBands).
        Glass::paintInBands(p, rect(), kRowsPerBand,
                            [&] { p.fillPath(shape.path(r), DT::white(0.05)); });
        if (glows) {
            const QRectF g = QRectF(generate->geometry());
            Glass::paintShadow(p, Shape::capsule().path(g), DT::alpha(DT::accent, glowAlpha),
                               glowRadius, glowOffset);
        }
        p.setClipping(false);
        Glass::paintInnerBorder(p, r, shape, DT::white(0.14), 1);
    }

    QRect m_glowAt;
    // The panel as last painted.
    PaintedLayer m_layer;
};

// One pixel of DT.stroke across the panel.
class Divider : public QWidget {
public:
    explicit Divider(QWidget* parent) : QWidget(parent) {
        setFixedHeight(1);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DT::stroke); }
};

// A menu entry's title as typed: "&" is no shortcut mark, line ends become spaces, and a very
// long prompt is shortened in the middle of nothing but the menu (the choice sets it whole).
QString menuTitle(const QString& text, const QFont& font) {
    QString shown = text;
    shown.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    shown = QFontMetrics(font).elidedText(shown, Qt::ElideRight, 420);
    return shown.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// A section heading inside a menu: a quiet caption after a divider (the style draws a plain
// section as a bare divider, without its title).
void addHeading(QMenu* menu, const QString& title) {
    if (!menu->isEmpty()) menu->addSeparator();
    QAction* heading = menu->addAction(title);
    heading->setEnabled(false);
    heading->setFont(Typography::font(TextStyle::caption, QFont::DemiBold));
}

}  // namespace

PromptBar::PromptBar(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("promptBar"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(outerMargin, 0, outerMargin, outerMargin);
    outer->setSpacing(8);

    m_error = new QLabel(this);
    m_error->setObjectName(QStringLiteral("lastError"));
    m_error->setTextFormat(Qt::PlainText);
    m_error->setWordWrap(true);
    m_error->setFont(Typography::font(TextStyle::caption));
    m_error->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    Theme::setTextColor(m_error, DT::accent);
    m_error->hide();
    outer->addWidget(m_error);

    auto* panel = new PromptPanel(this);
    m_panel = panel;
    outer->addWidget(panel);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 14, 14, 14);
    column->setSpacing(7);

    m_negative = new PromptField(2, TextStyle::callout, panel);
    m_negative->setObjectName(QStringLiteral("negativePrompt"));
    column->addWidget(m_negative);
    m_divider = new Divider(panel);
    column->addWidget(m_divider);
    m_prompt = new PromptField(4, TextStyle::body, panel);
    m_prompt->setObjectName(QStringLiteral("prompt"));
    column->addWidget(m_prompt);

    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    column->addLayout(row);
    buildRow(row);
    m_row = row;
    // Holds the Generate control, at the right, while the bar is too narrow for one row.
    m_generateRow = new QHBoxLayout;
    m_generateRow->addStretch(1);
    column->addLayout(m_generateRow);
    // Holds the status slot when its whole text fits neither beside the controls nor beside
    // Generate: a line of its own under them, where it wraps.
    m_statusLine = new QHBoxLayout;
    column->addLayout(m_statusLine);
    panel->setGenerate(m_generate);
    m_generate->setKeysHandOff(m_prompt);

    // The fields write the studio model as the user types.
    connect(m_prompt, &PromptField::edited, this,
            [this](const QString& text) { m_context.model().setPrompt(text); });
    connect(m_negative, &PromptField::edited, this,
            [this](const QString& text) { m_context.model().setNegativePrompt(text); });
    connect(m_prompt, &PromptField::generateRequested, m_generate, &GenerateControl::press);
    connect(m_negative, &PromptField::generateRequested, m_generate, &GenerateControl::press);

    auto refresh = [this] { this->refresh(); };
    ModelWatch::connect(
        context.app, this,
        {&StudioModel::promptChanged, &StudioModel::negativePromptChanged,
         &StudioModel::selectedModelIDChanged, &StudioModel::catalogChanged,
         &StudioModel::engineModelsChanged, &StudioModel::widthChanged, &StudioModel::heightChanged,
         &StudioModel::initImagePathChanged, &StudioModel::lastErrorChanged},
        refresh);
    connect(m_generate, &GenerateControl::changed, this, refresh);
    refresh();
}

void PromptBar::buildRow(QHBoxLayout* row) {
    QWidget* panel = m_panel;
    m_fit = new ToolChip(QStringLiteral("viewfinder"), panel);
    m_fit->setObjectName(QStringLiteral("fitChip"));
    m_fit->setToolTip(QStringLiteral("Fit to Generation Area"));
    m_fit->setAccessibleName(QStringLiteral("Fit to Generation Area"));
    connect(m_fit, &QAbstractButton::clicked, this, [this] {
        CanvasState& canvas = m_context.state.canvas();
        canvas.setFitToken(canvas.fitToken() + 1);
    });
    row->addWidget(m_fit);

    m_modelButton = new CapsuleButton(QStringLiteral("cpu"), 5, panel);
    m_modelButton->setObjectName(QStringLiteral("modelMenuButton"));
    m_modelButton->setColors(DT::accent, DT::alpha(DT::accent, 0.13), DT::alpha(DT::accent, 0.35));
    m_modelButton->setMaximumWidth(190);
    m_modelButton->setToolTip(
        QStringLiteral("The model this prompt will render with — click to switch"));
    m_modelMenu = new ModelMenu([this]() -> StudioModel& { return m_context.model(); },
                                [this] { return m_context.state.privacy().unlocked(); }, this);
    connect(m_modelButton, &QAbstractButton::clicked, this,
            [this] { popUp(m_modelMenu, m_modelButton); });
    row->addWidget(m_modelButton);

    m_aspectButton = new CapsuleButton(QStringLiteral("aspectratio"), 4, panel);
    m_aspectButton->setObjectName(QStringLiteral("aspectMenuButton"));
    m_aspectButton->setColors(DT::textDim, DT::white(0.06), DT::stroke);
    m_aspectButton->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_aspectButton->setToolTip(QStringLiteral("Aspect ratio"));
    m_aspectMenu = new QMenu(this);
    m_aspectMenu->setObjectName(QStringLiteral("aspectMenu"));
    connect(m_aspectMenu, &QMenu::aboutToShow, this, &PromptBar::rebuildAspectMenu);
    connect(m_aspectButton, &QAbstractButton::clicked, this, [this] {
        rebuildAspectMenu();
        popUp(m_aspectMenu, m_aspectButton);
    });
    row->addWidget(m_aspectButton);

    m_initImage = new ToolChip(QStringLiteral("paperclip"), panel);
    m_initImage->setObjectName(QStringLiteral("initImageChip"));
    connect(m_initImage, &QAbstractButton::clicked, this,
            [this] { m_context.state.overlays().setImportKind(ImportKind::initImage); });
    row->addWidget(m_initImage);

    m_clear = new ToolChip(QStringLiteral("eraser"), panel);
    m_clear->setObjectName(QStringLiteral("clearChip"));
    m_clear->setToolTip(QStringLiteral("Clear"));
    m_clear->setAccessibleName(QStringLiteral("Clear"));
    connect(m_clear, &QAbstractButton::clicked, this, [this] {
        StudioModel& model = m_context.model();
        model.setPrompt(QString());
        model.setNegativePrompt(QString());
    });
    row->addWidget(m_clear);

    m_enhance = new ToolChip(QStringLiteral("wand.and.stars"), panel);
    m_enhance->setObjectName(QStringLiteral("enhanceChip"));
    m_enhance->setToolTip(QStringLiteral("Enhance prompt"));
    m_enhance->setAccessibleName(QStringLiteral("Enhance prompt"));
    connect(m_enhance, &QAbstractButton::clicked, this,
            [this] { PromptRules::enhancePrompt(m_context); });
    row->addWidget(m_enhance);

    m_more = new ToolChip(QStringLiteral("ellipsis"), panel);
    m_more->setObjectName(QStringLiteral("moreChip"));
    m_more->setToolTip(QStringLiteral("More: prompt history, styles, copy/paste settings, export"));
    m_more->setAccessibleName(QStringLiteral("More"));
    m_moreMenu = new QMenu(this);
    m_moreMenu->setObjectName(QStringLiteral("moreMenu"));
    connect(m_moreMenu, &QMenu::aboutToShow, this, &PromptBar::rebuildMoreMenu);
    connect(m_more, &QAbstractButton::clicked, this, [this] {
        rebuildMoreMenu();
        popUp(m_moreMenu, m_more);
    });
    row->addWidget(m_more);

    row->addSpacing(4);
    m_status = new StatusSlot(panel);
    row->addWidget(m_status);
    row->addStretch(1);

    m_generate = new GenerateControl(m_context, panel);
    // Never narrower than its title and chips.
    m_generate->setSizePolicy(QSizePolicy::Fixed, m_generate->sizePolicy().verticalPolicy());
    row->addWidget(m_generate);
}

void PromptBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    arrangeRow();
}

namespace {

// The chips that may leave the row, the first to leave first.
QList<ToolChip*> overflowOrder(ToolChip* fit, ToolChip* clear, ToolChip* enhance,
                               ToolChip* initImage) {
    return {fit, clear, enhance, initImage};
}

}  // namespace

int PromptBar::rowWidth(bool wrapped, bool statusBelow, int movedOut, bool aspectOut) const {
    // Every capsule at its label's width, every chip at its size, the status slot's least,
    // and the gaps between them (one gap too many, to stay clear of rounding). Wrapped, the
    // Generate control is on the line below, and the status slot too where it fits there.
    QList<QWidget*> items{m_modelButton, m_more};
    if (!aspectOut) items.append(m_aspectButton);
    const QList<ToolChip*> movable = overflowOrder(m_fit, m_clear, m_enhance, m_initImage);
    for (int i = movedOut; i < movable.size(); ++i)
        if (movable[i] != m_initImage || m_initOffered) items.append(movable[i]);
    if (!wrapped) items.append(m_generate);
    int width = 0;
    if (!statusBelow) width += 4 + m_status->minimumSizeHint().width() + m_row->spacing();
    for (QWidget* w : items) width += w->sizeHint().width() + m_row->spacing();
    return width;
}

void PromptBar::arrangeRow() {
    if (!m_row || !m_generateRow) return;
    const QMargins panelMargins = m_panel->layout()->contentsMargins();
    const int available = width() - 2 * outerMargin - panelMargins.left() - panelMargins.right();
    const QList<ToolChip*> movable = overflowOrder(m_fit, m_clear, m_enhance, m_initImage);
    // First the Generate control takes a line of its own (with the status slot where there is
    // room beside it), then chips go to the More menu, and last the aspect menu goes there as
    // a submenu.
    // The Generate control at its full width: with its chips, whether or not they are shown.
    const int generateFull =
        m_generate->sizeHint().width() + (m_generate->isCompact() ? m_generate->chipsWidth() : 0);
    const bool wrap =
        rowWidth(false, false, 0, false) + generateFull - m_generate->sizeHint().width() >
        available;
    // Narrower than the Generate control itself, its photoreal and speed-tier chips go to the
    // More menu.
    m_generate->setCompact(wrap && generateFull > available);
    const bool statusBelow = wrap && m_status->minimumSizeHint().width() + 2 * m_row->spacing() +
                                             m_generate->sizeHint().width() <=
                                         available;
    int movedOut = 0;
    while (wrap && movedOut < movable.size() &&
           rowWidth(true, statusBelow, movedOut, false) > available)
        ++movedOut;
    const bool aspectOut = wrap && rowWidth(true, statusBelow, movedOut, false) > available;

    QList<ToolChip*> overflowed;
    for (int i = 0; i < movable.size(); ++i) {
        ToolChip* chip = movable[i];
        const bool offered = chip != m_initImage || m_initOffered;
        if (offered && i < movedOut) overflowed.append(chip);
        chip->setVisible(offered && i >= movedOut);
    }
    m_overflowed = overflowed;
    m_aspectOut = aspectOut;
    m_aspectButton->setVisible(!aspectOut);

    // The status slot sits after the More chip's gap, or first on the Generate line, while its
    // whole text fits there; a reason cut to a word or two tells nothing, so otherwise it takes
    // a line of its own under the controls and wraps there.
    const int statusRoom = statusBelow
                               ? available - m_generate->sizeHint().width() - 2 * m_row->spacing()
                               : available - rowWidth(wrap, true, movedOut, aspectOut) - 4;
    // While a run goes the slot keeps a line it has (its reason gave way to the token count):
    // the bar, and so the canvas's fitted image above it, keeps its height through the run.
    const bool statusAlone = m_status->sizeHint().width() > statusRoom ||
                             (m_status->wrapping() && GenerateReadiness::busy(m_context));
    QHBoxLayout* statusHome = statusAlone ? m_statusLine : statusBelow ? m_generateRow : m_row;
    for (QHBoxLayout* line : {m_row, m_generateRow, m_statusLine})
        if (line != statusHome && line->indexOf(m_status) >= 0) line->removeWidget(m_status);
    if (statusHome->indexOf(m_status) < 0) {
        if (statusHome == m_generateRow)
            m_generateRow->insertWidget(0, m_status);
        else if (statusHome == m_row)
            m_row->insertWidget(m_row->indexOf(m_more) + 2, m_status);
        else
            m_statusLine->addWidget(m_status);
    }
    m_status->setWrapping(statusAlone);
    if (wrap == m_wrapped) return;
    m_wrapped = wrap;
    if (wrap) {
        m_row->removeWidget(m_generate);
        m_generateRow->addWidget(m_generate);
    } else {
        m_generateRow->removeWidget(m_generate);
        m_row->addWidget(m_generate);
    }
}

void PromptBar::addGenerateChips() {
    // The chips that left the Generate control: the photoreal switch and the speed tiers.
    if (!m_generate->isCompact()) return;
    ToolChip* photoreal = m_generate->photorealChip();
    QAction* boost = m_moreMenu->addAction(
        Icons::icon(QStringLiteral("camera.aperture"), 12, DT::text), photoreal->accessibleName(),
        photoreal, [photoreal] { photoreal->click(); });
    boost->setObjectName(photoreal->objectName());
    boost->setCheckable(true);
    boost->setChecked(m_generate->isLit(photoreal));
    boost->setToolTip(photoreal->toolTip());
    ToolChip* fast = m_generate->fastChip();
    QMenu* tiers =
        m_moreMenu->addMenu(Icons::icon(fast->symbol(), 12, DT::text), fast->accessibleName());
    tiers->setObjectName(QStringLiteral("fastSubmenu"));
    m_generate->fillFastMenu(tiers);
    m_moreMenu->addSeparator();
}

void PromptBar::addOverflowed() {
    addGenerateChips();
    // The chips that left the row, at the top of the menu in the row's order.
    if (m_overflowed.isEmpty()) return addAspectSubmenu();
    const auto entry = [this](ToolChip* chip, const QString& symbol, const QString& title) {
        QAction* a = m_moreMenu->addAction(Icons::icon(symbol, 12, DT::text), title, chip,
                                           [chip] { chip->click(); });
        a->setObjectName(chip->objectName());
        a->setEnabled(chip->isEnabled());
    };
    for (ToolChip* chip : {m_fit, m_initImage, m_clear, m_enhance}) {
        if (!m_overflowed.contains(chip)) continue;
        if (chip == m_fit)
            entry(chip, QStringLiteral("viewfinder"), QStringLiteral("Fit to Generation Area"));
        else if (chip == m_initImage)
            entry(chip, QStringLiteral("paperclip"), chip->toolTip());
        else if (chip == m_clear)
            entry(chip, QStringLiteral("eraser"), QStringLiteral("Clear"));
        else
            entry(chip, QStringLiteral("wand.and.stars"), QStringLiteral("Enhance prompt"));
    }
    m_moreMenu->addSeparator();
    addAspectSubmenu();
}

void PromptBar::addAspectSubmenu() {
    if (!m_aspectOut) return;
    QMenu* aspect = m_moreMenu->addMenu(Icons::icon(QStringLiteral("aspectratio"), 12, DT::text),
                                        QStringLiteral("Aspect ratio: ") + m_aspectButton->text());
    aspect->setObjectName(QStringLiteral("aspectSubmenu"));
    fillAspectMenu(aspect);
    m_moreMenu->addSeparator();
}

void PromptBar::popUp(QMenu* menu, QWidget* anchor) {
    // The bar sits at the bottom of the window: its menus open upwards from their button.
    const QSize size = menu->sizeHint();
    menu->popup(anchor->mapToGlobal(QPoint(0, -size.height() - 6)));
}

void PromptBar::refresh() {
    const StudioModel& model = m_context.model();
    const std::optional<ModelInfo> selected = model.selectedModel();

    const auto error = model.lastError();
    // A service may answer with a whole error page: the line keeps to a few lines under the
    // canvas, and its tooltip holds the whole text.
    const QString errorLine = error ? PromptRules::errorLineText(*error) : QString();
    m_error->setText(errorLine);
    m_error->setToolTip(error && errorLine != *error ? *error : QString());
    m_error->setVisible(error.has_value());

    refreshFields();

    m_modelButton->setTitle(selected ? selected->displayName : QStringLiteral("Pick a model"));
    m_aspectButton->setTitle(SizeRules::ratioText(model.width(), model.height()));

    const bool local = selected && selected->kind == ModelKind::local;
    m_initOffered = local;
    m_initImage->setVisible(local);
    m_initImage->setIconColor(model.initImagePath() ? DT::accent : DT::textDim);
    const QString initTip = GenerationRules::isControlModel(m_context)
                                ? QStringLiteral("Add a structural image")
                                : QStringLiteral("Add an init image (img2img)");
    m_initImage->setToolTip(initTip);
    m_initImage->setAccessibleName(initTip);

    // A prompt of nothing but spaces and line breaks holds nothing to enhance.
    const bool blank = PromptRules::isBlank(model.prompt());
    m_enhance->setEnabled(!blank);
    m_enhance->setIconColor(blank ? DT::textDim : DT::accent);

    const PromptRules::StatusSlot slot = PromptRules::statusSlot(
        m_generate->readiness().reason, GenerationRules::isInpaintMode(m_context), model.prompt());
    switch (slot.kind) {
        case PromptRules::StatusSlot::Kind::reason:
            m_status->setStatus(QStringLiteral("exclamationmark.triangle.fill"), slot.text,
                                DT::orange);
            break;
        case PromptRules::StatusSlot::Kind::region:
            m_status->setStatus(QStringLiteral("lasso"), slot.text, DT::accent);
            break;
        case PromptRules::StatusSlot::Kind::tokens:
            m_status->setStatus(QString(), slot.text, DT::textDim);
            break;
    }
    arrangeRow();
    m_panel->update();
}

void PromptBar::refreshFields() {
    const StudioModel& model = m_context.model();
    const bool edit = GenerationRules::isEditModel(m_context);
    m_negative->setVisible(!edit);
    m_divider->setVisible(!edit);
    m_negative->setText(model.negativePrompt());
    if (PromptRules::takesNegatives(model.selectedModel())) {
        m_negative->setEnabled(true);
        m_negative->setPlaceholderText(QStringLiteral("Add a negative prompt…"));
        m_negative->setTextColor(DT::textDim);
        m_negative->setPlaceholderColor(DT::textDim);
        m_negative->setToolTip(QString());
    } else {
        // The stored negative prompt stays; this model just does not use it.
        m_negative->setEnabled(false);
        m_negative->setPlaceholderText(QStringLiteral("This model ignores negative prompts"));
        m_negative->setTextColor(DT::alpha(DT::textDim, 0.45));
        m_negative->setPlaceholderColor(DT::alpha(DT::textDim, 0.45));
        m_negative->setToolTip(QStringLiteral(
            "FLUX schnell/turbo are distilled models that don't use a negative prompt. Pick an "
            "SDXL or FLUX dev model to steer with negatives."));
    }
    m_prompt->setText(model.prompt());
    m_prompt->setPlaceholderText(edit
                                     ? QStringLiteral("Edit instruction (e.g. make the eyes blue)…")
                                     : QStringLiteral("Write a prompt…"));
}

void PromptBar::rebuildAspectMenu() {
    fillAspectMenu(m_aspectMenu);
}

void PromptBar::fillAspectMenu(QMenu* menu) {
    menu->clear();
    const StudioModel& model = m_context.model();
    const auto match = SizeRules::matchingRatio(model.width(), model.height());
    for (int i = 0; i < int(SizeRules::imgRatios.size()); ++i) {
        const SizeRules::AspectRatio& ratio = SizeRules::imgRatios[size_t(i)];
        const QString symbol =
            match == i ? QStringLiteral("checkmark") : QStringLiteral("aspectratio");
        QAction* item = menu->addAction(Icons::icon(symbol, 12, DT::text), ratio.label);
        item->setCheckable(false);
        item->setData(i);
        const int a = ratio.a, b = ratio.b;
        connect(item, &QAction::triggered, this,
                [this, a, b] { SizeRules::applyAspect(m_context, a, b); });
    }
}

void PromptBar::rebuildMoreMenu() {
    // Clearing a menu keeps its submenus (they own their entries); the old ones go first.
    qDeleteAll(m_moreMenu->findChildren<QMenu*>(QString(), Qt::FindDirectChildrenOnly));
    m_moreMenu->clear();
    StudioModel& model = m_context.model();
    GenerationState& generation = m_context.state.generation();
    const QFont font = m_moreMenu->font();
    addOverflowed();
    const auto setPrompt = [this](const QString& text) { m_context.model().setPrompt(text); };

    if (!m_context.state.privateLocked()) {
        // "&&" is a plain "&" in a menu title (a single one marks a shortcut letter).
        QMenu* history = m_moreMenu->addMenu(QStringLiteral("Prompt history && favorites"));
        history->setObjectName(QStringLiteral("historyMenu"));
        // A blank prompt (line breaks too) has nothing to star: the toggle would do nothing.
        if (!PromptRules::isBlank(model.prompt())) {
            const bool starred =
                PromptRules::isFavorite(generation.favoritePrompts(), model.prompt());
            history->addAction(
                starred ? QStringLiteral("★ Remove from favorites")
                        : QStringLiteral("☆ Add to favorites"),
                this,
                [this] { PromptRules::toggleFavorite(m_context, m_context.model().prompt()); });
        }
        const QStringList favorites = generation.favoritePrompts();
        if (!favorites.isEmpty()) {
            addHeading(history, QStringLiteral("Favorites"));
            for (const QString& entry : favorites) {
                QAction* a = history->addAction(menuTitle(QStringLiteral("★ ") + entry, font), this,
                                                [setPrompt, entry] { setPrompt(entry); });
                a->setToolTip(entry);
            }
        }
        const QStringList recent = generation.recentPrompts();
        if (!recent.isEmpty()) {
            addHeading(history, QStringLiteral("Recent"));
            for (const QString& entry : recent) {
                QAction* a = history->addAction(menuTitle(entry, font), this,
                                                [setPrompt, entry] { setPrompt(entry); });
                a->setToolTip(entry);
            }
            QAction* clear = history->addAction(QStringLiteral("Clear history"), this,
                                                [this] { PromptRules::clearHistory(m_context); });
            clear->setObjectName(QStringLiteral("clearHistory"));
            clear->setIcon(Icons::icon(QStringLiteral("trash"), 12, DT::red));
        }
    }

    if (!GenerationRules::isEditModel(m_context)) {
        QMenu* presets = m_moreMenu->addMenu(QStringLiteral("Style && quality presets"));
        presets->setObjectName(QStringLiteral("presetsMenu"));
        addHeading(presets, QStringLiteral("Style"));
        for (const PromptRules::StylePreset& preset : PromptRules::stylePresets) {
            const QString fragment = preset.fragment;
            presets->addAction(preset.label, this, [this, fragment] {
                PromptRules::appendPromptFragment(m_context, fragment);
            });
        }
        if (PromptRules::takesNegatives(model.selectedModel())) {
            addHeading(presets, QStringLiteral("Quality negative"));
            presets->addAction(QStringLiteral("Standard quality negative"), this, [this] {
                m_context.model().setNegativePrompt(PromptRules::standardQualityNegative);
            });
            presets->addAction(QStringLiteral("Clear negative"), this,
                               [this] { m_context.model().setNegativePrompt(QString()); });
        }
    }

    m_moreMenu->addSeparator();
    m_moreMenu->addAction(Icons::icon(QStringLiteral("doc.on.clipboard"), 12, DT::text),
                          QStringLiteral("Copy settings"), this,
                          [this] { WindowActions::call(m_context.actions.copySettings); });
    m_moreMenu->addAction(Icons::icon(QStringLiteral("arrow.down.doc"), 12, DT::text),
                          QStringLiteral("Paste settings"), this,
                          [this] { WindowActions::call(m_context.actions.pasteSettings); });
    if (const auto featured = GenerationRules::featured(m_context)) {
        m_moreMenu->addSeparator();
        const StoredGeneration image = *featured;
        m_moreMenu->addAction(Icons::icon(QStringLiteral("square.and.arrow.down"), 12, DT::text),
                              QStringLiteral("Export image"), this, [this, image] {
                                  WindowActions::call(m_context.actions.exportImage, image);
                              });
    }
}

QSize PromptBar::sizeHint() const {
    return layout() ? layout()->sizeHint() : QWidget::sizeHint();
}

bool PromptBar::event(QEvent* e) {
    const bool handled = QWidget::event(e);
    if (e->type() == QEvent::LayoutRequest) {
        const int h = sizeHint().height();
        if (h != m_lastHeight) {
            m_lastHeight = h;
            emit heightChanged();
        }
    }
    return handled;
}

void PromptBar::paintEvent(QPaintEvent* event) {
    // The panel's shadow falls outside the panel, so the bar draws it.
    const QRect panel = m_panel->geometry();
    m_shadow.get(size(), devicePixelRatioF(), {panel}, [&](QPainter& p) {
        p.setRenderHint(QPainter::Antialiasing);
        Glass::paintShadow(p, QRectF(panel), Shape::rounded(panelRadius), DT::black(0.45), 22,
                           QPointF(0, 10));
    });
    QPainter p(this);
    m_shadow.lay(p, event->rect(), kLayerRowsPerBand);
}

}  // namespace kelmora
