/*
 * Builds the rail from RailRules::entries and keeps it in step with workspace, overlay, privacy,
 * settings and updater signals. rebuild reuses chips by key and dividers by position, hides
 * whatever is not placed, and hands off to relayout, which sets geometry top to bottom.
 * refreshActive then marks the chips and moves the glass selection to the first active one. Mode,
 * lock, password and pill changes rebuild the rail, while panel, home and sketch flags only
 * refresh the marks. The selection is lowered under its sibling chips after each layout so it
 * paints behind them.
 */
#include "RailColumn.h"

#include <QPainter>

#include "RailChip.h"
#include "RailGlassSelection.h"
#include "UpdatePill.h"
#include "WorkspaceButton.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/home/HomeNavigation.h"
#include "app/window/ViewRegistry.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// These keys share m_chips with the panel indices, so they stay distinct only while LeftPanel
// values are below 100.
constexpr int kHomeKey = 100;
constexpr int kSketchKey = 101;

int keyOf(const RailEntry& entry) {
    if (entry.kind == RailEntry::Kind::home) return kHomeKey;
    if (entry.kind == RailEntry::Kind::sketch) return kSketchKey;
    // An entry with no panel maps to -1.
    return entry.panel ? int(*entry.panel) : -1;
}

// The thin line between chip groups (railDivider): 28 × 1, the hairline colour at 55 %.
class RailDivider : public QWidget {
public:
    static constexpr QSize size{28, 1};
    explicit RailDivider(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("railDivider"));
        setFixedSize(size);
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setRenderHint(QPainter::Antialiasing);
        p.fillPath(Shape::rounded(0.5).path(rect()), DT::alpha(DT::stroke, 0.55));
    }
};

}  // namespace

RailColumn::RailColumn(WindowContext& context, const ViewRegistry& registry, QWidget* parent)
    : QWidget(parent), m_context(context), m_registry(registry) {
    setObjectName(QStringLiteral("railColumn"));
    setFixedWidth(railWidth);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Ignored);
    setAccessibleName(QStringLiteral("Rail"));

    WorkspaceState& workspace = context.state.workspace();
    m_selection = new RailGlassSelection(this);
    m_workspaceButton = new WorkspaceButton(workspace, this);
    m_pill = new UpdatePill(context.app.updater(), this);

    connect(&workspace, &WorkspaceState::appModeChanged, this, &RailColumn::rebuild);
    for (auto signal : {&WorkspaceState::leftPanelChanged, &WorkspaceState::showLeftPanelChanged,
                        &WorkspaceState::showHomeChanged})
        connect(&workspace, signal, this, [this] { refreshActive(true); });
    connect(&context.state.overlays(), &OverlayState::showSketchChanged, this,
            [this] { refreshActive(true); });
    connect(&context.state.privacy(), &PrivacyState::unlockedChanged, this, &RailColumn::rebuild);
    connect(&context.state.settings(), &WindowSettings::passHashChanged, this,
            &RailColumn::rebuild);
    connect(m_pill, &UpdatePill::presenceChanged, this, &RailColumn::rebuild);
    rebuild();
}

bool RailColumn::onScreen() const {
    // Animations of the mark and of the chips' scale run only while this is true.
    return isVisible() && window()->isVisible();
}

RailChip* RailColumn::chip(LeftPanel panel) const {
    RailChip* c = m_chips.value(int(panel));
    // A chip that rebuild hid counts as absent, so callers get null rather than a hidden widget.
    return c && !c->isHidden() ? c : nullptr;
}

RailChip* RailColumn::homeChip() const {
    RailChip* c = m_chips.value(kHomeKey);
    return c && !c->isHidden() ? c : nullptr;
}

RailChip* RailColumn::sketchChip() const {
    RailChip* c = m_chips.value(kSketchKey);
    return c && !c->isHidden() ? c : nullptr;
}

QList<RailChip*> RailColumn::visibleChips() const {
    QList<RailChip*> out;
    for (QWidget* w : m_placed)
        if (auto* c = qobject_cast<RailChip*>(w)) out.append(c);
    return out;
}

RailChip* RailColumn::chipFor(const RailEntry& entry) {
    const int key = keyOf(entry);
    // This is a reference into the hash, so a new chip is stored under its key as it is made. An
    // existing chip is reused with the new entry and keeps its active state and animations across
    // rebuilds.
    RailChip*& chip = m_chips[key];
    if (chip) {
        chip->setEntry(entry);
        return chip;
    }
    chip = new RailChip(entry, this);
    chip->setObjectName(QStringLiteral("railChip-") + entry.label);
    WindowContext& context = m_context;
    switch (entry.kind) {
        case RailEntry::Kind::home:
            connect(chip, &QAbstractButton::clicked, this, [&context] { goHome(context); });
            break;
        case RailEntry::Kind::sketch:
            connect(chip, &QAbstractButton::clicked, this,
                    [&context] { RailRules::clickSketch(context.state.overlays()); });
            break;
        default: {
            // The panel is dereferenced without a check, so any entry reaching this branch must
            // carry one. It is copied so the lambda keeps only the value.
            const LeftPanel panel = *entry.panel;
            connect(chip, &QAbstractButton::clicked, this, [&context, panel] {
                RailRules::clickPanelChip(context.state.workspace(), panel);
            });
        }
    }
    return chip;
}

void RailColumn::rebuild() {
    const AppMode mode = m_context.state.workspace().appMode();
    RailRules::Inputs in;
    in.mode = mode;
    in.hidePrivate = m_context.state.privateLocked();
    // The pill decides its own visibility, so the rail reads that instead of asking the updater.
    in.updatePending = !m_pill->isHidden();
    // The mode is captured by value, so the check answers for the mode of this rebuild.
    in.hasPanel = [this, mode](LeftPanel panel) { return m_registry.hasLeftPanel(panel, mode); };
    in.hasHome = bool(m_registry.home());
    in.hasSketch = false;
    // Any registered overlay at sketch level enables the sketch chip.
    for (const auto& overlay : m_registry.overlays())
        in.hasSketch |= overlay.level == OverlayLevel::sketch;
    m_entries = RailRules::entries(in);

    QList<QWidget*> placed;
    int dividers = 0;
    for (const RailEntry& entry : m_entries) {
        switch (entry.kind) {
            case RailEntry::Kind::workspaceButton:
                placed.append(m_workspaceButton);
                break;
            case RailEntry::Kind::updatePill:
                placed.append(m_pill);
                break;
            case RailEntry::Kind::divider:
                // Dividers are reused by position: the n-th divider entry takes the n-th widget,
                // and a new one is made only when the list runs out. Extra dividers are hidden
                // below.
                if (dividers == m_dividers.size()) m_dividers.append(new RailDivider(this));
                placed.append(m_dividers[dividers++]);
                break;
            default:
                placed.append(chipFor(entry));
        }
    }
    // Everything not on the rail now is hidden (the pill shows and hides itself).
    for (RailChip* c : std::as_const(m_chips)) c->setVisible(placed.contains(c));
    for (QWidget* d : std::as_const(m_dividers)) d->setVisible(placed.contains(d));
    m_placed = placed;
    relayout();
    // This runs after relayout so the mark targets the chips' new geometry. It animates whenever
    // the rail is on screen, even when relayout's own refresh did not.
    refreshActive(onScreen());
}

void RailColumn::relayout() {
    struct Item {
        QWidget* widget;
        QSize size;
        // above and below are extra space around one entry, added on top of the gaps between
        // entries.
        int above;
        int below;
    };
    QList<Item> items;
    int content = 0;
    for (QWidget* w : std::as_const(m_placed)) {
        Item item{w, w->sizeHint(), 0, 0};
        if (w == m_workspaceButton) item.above = item.below = 4;
        // The pill spans the rail minus both side margins: 92 − 18 = 74 pixels.
        if (w == m_pill) item.size.setWidth(railWidth - 2 * sideMargin);
        if (dynamic_cast<RailDivider*>(w)) {
            item.size = RailDivider::size;
            item.above = item.below = 5;
        }
        // Chips are reset to full size on each layout, so chips shrunk by a short window grow back
        // when there is room.
        if (qobject_cast<RailChip*>(w)) item.size = RailChip::chipSize;
        content += item.size.height() + item.above + item.below;
        items.append(item);
    }
    // With a single entry there is no real gap, but gaps stays 1 so the divisions below never
    // divide by zero.
    const int gaps = qMax(1, int(items.size()) - 1);
    int gap = spacing;
    int room = height() - topMargin - bottomMargin - content;
    // Example: 10 entries (9 gaps) with 560 of content in a window 640 tall give room = 640 − 30 −
    // 14 − 560 = 36. That is less than 81, so gap = max(2, 36 / 9) = 4.
    if (room < spacing * gaps) gap = qMax(minSpacing, room / gaps);
    // Still too tall: the chips give up some of their height (never their symbol or caption)
    // before the last entries are cut off.
    room -= gap * gaps;
    int chips = 0;
    for (const Item& item : std::as_const(items))
        chips += qobject_cast<RailChip*>(item.widget) != nullptr;
    // Ceiling division spreads the shortfall over the chips. Example: room −40 with 6 chips takes
    // (40 + 5) / 6 = 7 from each, giving 47, never below minHeight. Anything left over still runs
    // past the bottom.
    if (room < 0 && chips > 0) {
        const int chipHeight =
            qMax(RailChip::minHeight, RailChip::chipSize.height() - (-room + chips - 1) / chips);
        for (Item& item : items)
            if (qobject_cast<RailChip*>(item.widget)) item.size.setHeight(chipHeight);
    }

    int y = topMargin;
    for (const Item& item : std::as_const(items)) {
        y += item.above;
        // Each entry is centred horizontally in the 92-pixel column.
        const int x = (railWidth - item.size.width()) / 2;
        item.widget->setGeometry(QRect(QPoint(x, y), item.size));
        y += item.size.height() + item.below + gap;
    }
    m_selection->lower();
    // The mark follows its chip; it keeps gliding when it was on its way.
    refreshActive(m_selection->isGliding());
}

void RailColumn::refreshActive(bool animated) {
    const WorkspaceState& workspace = m_context.state.workspace();
    RailChip* current = nullptr;
    // Only placed chips count, in top-to-bottom order, so when several are active the topmost one
    // carries the mark.
    for (RailChip* c : visibleChips()) {
        bool active = false;
        switch (c->entry().kind) {
            case RailEntry::Kind::home:
                active = workspace.showHome();
                break;
            case RailEntry::Kind::sketch:
                active = m_context.state.overlays().showSketch();
                break;
            default:
                active =
                    c->entry().panel && RailRules::panelChipActive(workspace, *c->entry().panel);
        }
        c->setActive(active);
        if (active && !current) current = c;
    }
    // With no active chip, the mark fades out where it stands.
    m_selection->moveTo(current ? std::optional<QRect>(current->geometry()) : std::nullopt,
                        animated && onScreen());
}

void RailColumn::settle() {
    m_selection->settle();
    m_pill->settle();
    // This covers every chip in the hash, hidden ones included, so a chip shown later starts at
    // rest.
    for (RailChip* c : std::as_const(m_chips)) c->settle();
}

void RailColumn::paintEvent(QPaintEvent*) {
    QPainter p(this);
    glassBGFill(p, rect());
}

void RailColumn::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // Chip heights and gaps depend on the column's height, so every resize lays the rail out
    // again.
    relayout();
}

void RailColumn::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    relayout();
    // After showing, the layout is redone and the mark jumps to its chip without a glide.
    m_selection->settle();
}

void registerRail(ViewRegistry& registry) {
    // The registry lives as long as the window that builds the rail from it.
    registry.setRail([&registry](WindowContext& context, QWidget* parent) {
        return new RailColumn(context, registry, parent);
    });
}

}  // namespace kelmora
