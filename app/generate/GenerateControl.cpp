/*
 * Paints and wires the Generate capsule. GenerateButton draws a symbol and a title, and it pulses
 * the symbol while the label asks for it. GenerateControl builds the row of button, separator,
 * chips, batch arrows and count, and connects every state signal it depends on to refresh. refresh
 * reads GenerateReadiness and caches the flags that paintEvent and showChips use. press checks
 * readiness before calling the window's runGenerate action. The constructor also installs the
 * Ctrl+Return refusal callback on the window's actions.
 */
#include "GenerateControl.h"

#include <utility>

#include <QBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPointer>
#include <QVariantAnimation>
#include <QtMath>

#include "BusyGate.h"
#include "CloudKeyCheck.h"
#include "GenerationRules.h"
#include "GenerationState.h"
#include "IconButton.h"
#include "ModelWatch.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/KeysHandOff.h"
#include "app/design/Theme.h"
#include "app/design/ToolChip.h"
#include "app/design/Typography.h"
#include "app/window/HoverTag.h"
#include "app/window/WindowContext.h"
#include "engine/installer/EngineProcess.h"

namespace kelmora {

namespace {

// Horizontal padding before and after the content, vertical padding, the narrowest the
// symbol-plus-label block may be, and the gap between symbol and label.
constexpr int padLeading = 16, padTrailing = 12, controlPadY = 9, labelMinWidth = 110, labelSpacing = 6;
constexpr qreal symbolSize = 13;

QFont buttonFont() {
    return Typography::system(13, QFont::DemiBold);
}

// Where the button draws its symbol.
QRectF symbolRect(const QWidget& button) {
    const int side = qCeil(Icons::glyphPixels(symbolSize));
    // Vertically centred: on a 35 px tall button with a 14 px symbol, the top is (35 − 14) / 2 =
    // 10.5.
    return {qreal(padLeading), (button.height() - side) / 2.0, qreal(side), qreal(side)};
}

// The thin line between the button and the chips: 1 × 24, white at 14 %.
class Separator : public QWidget {
public:
    explicit Separator(QWidget* parent) : QWidget(parent) { setFixedSize(1, 24); }

protected:
    void paintEvent(QPaintEvent*) override { QPainter(this).fillRect(rect(), DT::white(0.14)); }
};

}  // namespace

// ---- the button ---------------------------------------------------------------------------------

GenerateButton::GenerateButton(QWidget* parent) : QAbstractButton(parent) {
    setObjectName(QStringLiteral("generateButton"));
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // The symbol's opacity goes from 1 down to 0.35 at the midpoint and back to 1 every 1200 ms,
    // looping without end. It only runs while the label has pulse set.
    m_pulse = new QVariantAnimation(this);
    m_pulse->setStartValue(1.0);
    m_pulse->setKeyValueAt(0.5, 0.35);
    m_pulse->setEndValue(1.0);
    m_pulse->setDuration(1200);
    m_pulse->setLoopCount(-1);
    // The pulse dims the symbol only: each of its frames repaints the symbol's pixels, not the
    // whole button and the capsule and panels under it.
    connect(m_pulse, &QVariantAnimation::valueChanged, this,
            [this] { update(symbolRect(*this).toAlignedRect().adjusted(-1, -1, 1, 1)); });
    // Starts idle, with no run, no region and no edit model, which gives the plain Generate label.
    setLabel(GenerateReadiness::generateLabel(false, false, false));
}

void GenerateButton::setLabel(const GenerateReadiness::GenerateLabel& label) {
    // refresh calls this on every state change. An unchanged label returns here, so there is no
    // relayout or repaint and the pulse is left alone.
    if (label == m_label) return;
    m_label = label;
    setText(label.text);
    setAccessibleName(label.text);
    if (label.pulse)
        m_pulse->start();
    else
        m_pulse->stop();
    // A new title can change the width (Generate against Generate Region), so the layout must ask
    // sizeHint again.
    updateGeometry();
    update();
}

QSize GenerateButton::sizeHint() const {
    const QFontMetrics fm(buttonFont());
    const int content =
        qCeil(Icons::glyphPixels(symbolSize)) + labelSpacing + fm.horizontalAdvance(m_label.text);
    // The width is the padding plus the wider of labelMinWidth and symbol + spacing + text, so
    // even a short title gives at least 16 + 110 + 12 = 138 px. The height fits the taller of the
    // font line and the symbol.
    return {padLeading + std::max(labelMinWidth, content) + padTrailing,
            controlPadY + std::max(fm.height(), qCeil(Icons::glyphPixels(symbolSize))) + controlPadY};
}

void GenerateButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor content = isDown() ? DT::white(0.75) : QColor(Qt::white);
    const QRectF symbol = symbolRect(*this);
    p.save();
    // The opacity is set inside save/restore so that only the symbol dims; the title is drawn
    // after restore at full opacity.
    if (m_label.pulse && m_pulse->state() == QAbstractAnimation::Running)
        p.setOpacity(m_pulse->currentValue().toDouble());
    Icons::paint(p, symbol, m_label.symbol, content, symbolSize);
    p.restore();
    p.setFont(buttonFont());
    p.setPen(content);
    const qreal x = symbol.right() + labelSpacing;
    p.drawText(QRectF(x, 0, width() - x - padTrailing, height()), Qt::AlignVCenter | Qt::AlignLeft,
               m_label.text);
    if (hasFocus()) {
        p.setPen(QPen(DT::white(0.6), 1));
        p.setBrush(Qt::NoBrush);
        // The ring is inset by 3.5 so that a 1 px pen lands on pixel centres and stays inside the
        // widget.
        p.drawRoundedRect(QRectF(rect()).adjusted(3.5, 3.5, -3.5, -3.5), 8, 8);
    }
}

// ---- the control --------------------------------------------------------------------------------

GenerateControl::GenerateControl(WindowContext& context, QWidget* parent)
    : QWidget(parent), m_context(context) {
    setObjectName(QStringLiteral("generateControl"));
    // The size is fixed in both directions; the width comes from the parts' size hints, which
    // showChips changes.
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_keys = new CloudKeyCheck(context, this);

    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->setAlignment(Qt::AlignVCenter);

    m_button = new GenerateButton(this);
    row->addWidget(m_button);
    connect(m_button, &QAbstractButton::clicked, this, &GenerateControl::press);
    row->addWidget(new Separator(this));
    // The gaps around the chips are fixed-width widgets, so they leave with the chips.
    const auto gap = [this, row](int width) {
        auto* spacer = new QWidget(this);
        spacer->setFixedSize(width, 1);
        row->addWidget(spacer);
        m_chipParts.append(spacer);
    };
    gap(6);

    m_photoreal = new ToolChip(QStringLiteral("camera.aperture"), this);
    m_photoreal->setObjectName(QStringLiteral("photorealChip"));
    m_photoreal->setAccessibleName(QStringLiteral("Photoreal boost"));
    // The chip only flips the setting; its look follows through photorealBoostChanged and refresh.
    connect(m_photoreal, &QAbstractButton::clicked, this, [this] {
        WindowSettings& settings = m_context.state.settings();
        settings.setPhotorealBoost(!settings.photorealBoost());
    });
    row->addWidget(m_photoreal);
    m_chipParts.append(m_photoreal);
    gap(4);

    m_fast = new ToolChip(QStringLiteral("bolt"), this);
    m_fast->setObjectName(QStringLiteral("fastChip"));
    m_fast->setAccessibleName(QStringLiteral("Fast generation mode"));
    m_fastMenu = new QMenu(this);
    m_fastMenu->setObjectName(QStringLiteral("fastMenu"));
    connect(m_fastMenu, &QMenu::aboutToShow, this, &GenerateControl::rebuildFastMenu);
    connect(m_fast, &QAbstractButton::clicked, this, [this] {
        // The menu is filled before sizeHint is asked, so the upward offset uses the height of the
        // entries for the current model.
        rebuildFastMenu();
        const QSize menu = m_fastMenu->sizeHint();
        // The bar sits at the bottom of the window: the menu opens upwards.
        m_fastMenu->popup(m_fast->mapToGlobal(QPoint(0, -menu.height() - 6)));
    });
    row->addWidget(m_fast);
    m_chipParts.append(m_fast);

    auto* arrows = new QVBoxLayout;
    arrows->setSpacing(1);
    arrows->setContentsMargins(6, 0, 6, 0);
    m_up = new IconButton(QStringLiteral("chevron.up"), 8, Qt::white, this);
    m_up->setObjectName(QStringLiteral("moreImages"));
    m_up->setFrame({22, 14});
    m_up->setBold(true);
    m_up->setToolTip(QStringLiteral("More images per run"));
    m_down = new IconButton(QStringLiteral("chevron.down"), 8, Qt::white, this);
    m_down->setObjectName(QStringLiteral("fewerImages"));
    m_down->setFrame({22, 14});
    m_down->setBold(true);
    m_down->setToolTip(QStringLiteral("Fewer images per run"));
    arrows->addWidget(m_up);
    arrows->addWidget(m_down);
    row->addLayout(arrows);
    GenerationState& generation = context.state.generation();
    // Each click reads the batch anew and clamps it through batchUp or batchDown; the count label
    // follows through batchChanged.
    connect(m_up, &QAbstractButton::clicked, this,
            [&generation] { generation.setBatch(GenerateReadiness::batchUp(generation.batch())); });
    connect(m_down, &QAbstractButton::clicked, this, [&generation] {
        generation.setBatch(GenerateReadiness::batchDown(generation.batch()));
    });

    m_count = new QLabel(this);
    m_count->setObjectName(QStringLiteral("batchCount"));
    m_count->setFont(Typography::system(13, QFont::DemiBold));
    m_count->setMinimumWidth(18);
    m_count->setAlignment(Qt::AlignVCenter | Qt::AlignLeft);
    // Keeps the capsule from narrowing when the count has one digit and pads the count away from
    // the capsule's right edge.
    m_count->setContentsMargins(0, 0, 14, 0);
    Theme::setTextColor(m_count, Qt::white);
    row->addWidget(m_count);

    // Everything shown follows the state it reads.
    auto refresh = [this] { this->refresh(); };
    ModelWatch::connect(context.app, this,
                        {&StudioModel::isGeneratingChanged, &StudioModel::promptChanged,
                         &StudioModel::selectedModelIDChanged, &StudioModel::catalogChanged,
                         &StudioModel::engineModelsChanged, &StudioModel::historyChanged},
                        refresh);
    connect(m_keys, &CloudKeyCheck::changed, this, refresh);
    for (auto signal : {&GenerationState::inpaintingChanged, &GenerationState::inpaintRegionChanged,
                        &GenerationState::batchChanged, &GenerationState::fastDownloadingChanged})
        connect(&generation, signal, this, refresh);
    connect(&context.state.canvas(), &CanvasState::featuredIDChanged, this, refresh);
    // "Generate Region" only where the canvas shows its frame.
    for (auto signal : {&WorkspaceState::showHomeChanged, &WorkspaceState::appModeChanged})
        connect(&context.state.workspace(), signal, this, refresh);
    for (auto signal : {&WindowSettings::photorealBoostChanged, &WindowSettings::fastModeChanged})
        connect(&context.state.settings(), signal, this, refresh);
    connect(&context.engine(), &EngineClient::dtModelsChanged, this, refresh);
    connect(&context.engine(), &EngineClient::onlineChanged, this, refresh);
    connect(&context.engineProcess, &EngineProcess::fastTiersChanged, this, refresh);
    BusyGate::watch(context, this, refresh);
    // Called once directly so the first frame reflects the state before any signal fires.
    this->refresh();

    // Ctrl+Return asks the button's own readiness, the cloud key included; without the control
    // (before the canvas is made) the same rule knows no key.
    const QPointer<GenerateControl> self(this);
    // The QPointer lets the callback outlive the control. Once the control is gone, the rule is
    // asked with keyStored true, so a cloud model's missing key no longer refuses Ctrl+Return.
    context.actions.generateRefusal = [self, &context]() -> std::optional<QString> {
        return GenerateReadiness::keyRefusal(self ? self->readiness()
                                                  : GenerateReadiness::of(context, true));
    };
}

bool GenerateControl::keyStored() const {
    return m_keys->keyStored();
}

GenerateReadiness::Readiness GenerateControl::readiness() const {
    return GenerateReadiness::of(m_context, m_keys->keyStored());
}

void GenerateControl::press() {
    const GenerateReadiness::Readiness r = readiness();
    if (r.disabled) {
        // A tool holds the gate: the press says why nothing starts.
        if (r.toolBusy && r.reason) m_context.showToast(*r.reason);
        // Any other reason for being off (no prompt, missing key, a run in progress) returns
        // silently; the button's tooltip carries it.
        return;
    }
    WindowActions::call(m_context.actions.runGenerate);
}

void GenerateControl::refresh() {
    const GenerateReadiness::Readiness r = readiness();
    // Cached for paintEvent and showChips, which read these flags instead of the settings.
    m_paintDisabled = r.disabled;
    m_photorealLit = isLit(m_photoreal);
    m_fastLit = isLit(m_fast);
    showChips();
    // Generate pressed from the keyboard has the keys; as the run turns it off they go back to
    // the prompt, not on to the next control, where a stray Space would press or toggle it.
    if (r.disabled) KeysHandOff::away(m_button, m_keysTo);
    // This comes after the hand-off above: disabling the button while it still has focus would let
    // Qt move focus on to the next control.
    m_button->setEnabled(!r.disabled);
    m_button->setToolTip(GenerateReadiness::generateTooltip(r.reason));
    m_button->setLabel(GenerateReadiness::generateLabel(GenerateReadiness::busy(m_context),
                                                        GenerationRules::isInpaintMode(m_context),
                                                        GenerationRules::isEditModel(m_context)));

    // On the accent capsule an accent symbol would vanish: a chip that is on shows white on a
    // lit chip, one that is off a dimmed white.
    const bool boost = m_context.state.settings().photorealBoost();
    m_photoreal->setIconColor(boost ? QColor(Qt::white) : DT::white(0.6));
    m_photoreal->setToolTip(GenerateReadiness::photorealTooltip(boost));
    HoverTag::apply(m_photoreal, GenerateReadiness::photorealTag(boost),
                    boost ? DT::accent : DT::textDim);

    const QString fastMode = m_context.state.settings().fastMode();
    m_fast->setSymbol(GenerationRules::fastIconName(m_context));
    m_fast->setIconColor(GenerationRules::activeFastTier(m_context) ? QColor(Qt::white)
                                                                    : DT::white(0.6));
    m_fast->setToolTip(
        GenerateReadiness::fastTooltip(GenerationRules::selectedIsSDXL(m_context), fastMode));
    HoverTag::apply(m_fast, GenerateReadiness::fastTag(fastMode),
                    GenerateReadiness::fastTagAccent(fastMode) ? DT::accent : DT::textDim);

    m_count->setText(QString::number(m_context.state.generation().batch()));
    update();
    // Emitted last, so listeners such as the shadow painter calling castsShadow see the new state.
    emit changed();
}

void GenerateControl::rebuildFastMenu() {
    fillFastMenu(m_fastMenu);
}

void GenerateControl::fillFastMenu(QMenu* menu) {
    menu->clear();
    if (!GenerationRules::selectedIsSDXL(m_context)) {
        // For a non-SDXL model the menu holds only two disabled entries that explain why; no tier
        // can be picked.
        menu->addAction(GenerateReadiness::fastNeedsSDXL)->setEnabled(false);
        QAction* examples = menu->addAction(GenerateReadiness::fastNeedsSDXLExamples.toString());
        examples->setFont(Typography::font(TextStyle::caption));
        examples->setEnabled(false);
        return;
    }
    for (const GenerateReadiness::FastMenuItem& item : GenerateReadiness::fastMenuItems) {
        // Copied so that each action's lambda keeps its own tier once the loop moves on.
        const QString tier = item.tier;
        menu->addAction(item.title.toString(), this, [this, tier] {
            WindowActions::call(m_context.actions.selectFastMode, tier);
        });
    }
}

void GenerateControl::setCompact(bool compact) {
    // With the same value no chip changes visibility, so there is nothing to lay out.
    if (compact == m_compact) return;
    m_compact = compact;
    showChips();
}

void GenerateControl::showChips() {
    // The parts in the capsule's order: a gap, the photoreal chip, a gap, the speed-tier chip.
    const bool photoreal = !m_compact || m_photorealLit;
    const bool fast = !m_compact || m_fastLit;
    // A gap shows only beside a chip: the first gap with either chip, the middle one only between
    // both. Compact with only the speed tier on gives photoreal false and fast true, so {true,
    // false, false, true}.
    const QList<bool> shown = {photoreal || fast, photoreal, photoreal && fast, fast};
    bool changed = false;
    for (qsizetype i = 0; i < m_chipParts.size() && i < shown.size(); ++i) {
        // A part is in the wrong state when its hidden flag equals its wanted shown flag.
        changed = changed || m_chipParts[i]->isHidden() == shown[i];
        m_chipParts[i]->setHidden(!shown[i]);
    }
    if (!changed) return;
    // Invalidated before updateGeometry so that the fixed size policy picks up the row's new total
    // width.
    layout()->invalidate();
    updateGeometry();
    update();
}

int GenerateControl::chipsWidth() const {
    // Counts only the hidden parts, which is the width the capsule would grow by if they came
    // back; when not compact every part is shown and the result is 0.
    int width = 0;
    for (QWidget* part : m_chipParts)
        if (part->isHidden()) width += part->minimumWidth();  // each has a fixed width
    return width;
}

void GenerateControl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const bool disabled = m_paintDisabled;
    // Disabled fades the accent fill to 40 % and the top light from 16 % to 6 %.
    Glass::fillShape(p, QRectF(rect()), Shape::capsule(),
                     DT::alpha(DT::accent, disabled ? 0.4 : 1.0));
    // A faint top light so the capsule reads as a raised button, not a flat bar.
    Glass::paintInnerBorder(p, QRectF(rect()), Shape::capsule(), DT::white(disabled ? 0.06 : 0.16),
                            1);
    // A lit chip is never hidden, even in compact mode, so its geometry lies on the capsule. It
    // gets a 9 px rounded white highlight at 18 % behind its own painting.
    for (auto [chip, lit] : {std::pair{m_photoreal, m_photorealLit}, std::pair{m_fast, m_fastLit}})
        if (lit) p.fillPath(continuousRoundedRect(QRectF(chip->geometry()), 9), DT::white(0.18));
}

bool GenerateControl::isLit(const ToolChip* chip) const {
    // Reads live state, unlike the cached lit flags, which refresh fills from here. Any other chip
    // is never lit.
    if (chip == m_photoreal) return m_context.state.settings().photorealBoost();
    if (chip == m_fast) return GenerationRules::activeFastTier(m_context).has_value();
    return false;
}

}  // namespace kelmora
