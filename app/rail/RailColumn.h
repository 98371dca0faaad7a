#pragma once
// The rail: the narrow column at the window's leading edge, on the filled glass surface, in
// every workspace. Top to bottom: the workspace button, the update pill while an update waits,
// the photo workspace's home and sketch chips, and one chip per left panel in two groups
// between thin dividers (RailRules::entries decides which). A chip opens, switches or closes
// the left panel; the current chip carries the glass mark, which glides from chip to chip.
//
// The column is 92 pixels wide with 9 between entries, 30 above the first and 14 below. A
// window too short for every entry brings the entries closer (down to 2 pixels apart), then
// lets the chips give up some height (down to 44), before the last ones are cut off by the
// module's edge.
//
// A panel chip is shown only when the window has a panel registered for it in the current
// workspace; the home chip only with a home page, the sketch chip only with a sketch editor.

#include <QHash>
#include <QList>
#include <QWidget>

#include "RailRules.h"

namespace kelmora {

struct WindowContext;
class RailChip;
class RailGlassSelection;
class UpdatePill;
class ViewRegistry;
class WorkspaceButton;

class RailColumn : public QWidget {
    Q_OBJECT
public:
    static constexpr int railWidth = 92;
    static constexpr int spacing = 9;
    static constexpr int minSpacing = 2;
    static constexpr int topMargin = 30;
    static constexpr int bottomMargin = 14;
    static constexpr int sideMargin = 9;

    RailColumn(WindowContext& context, const ViewRegistry& registry, QWidget* parent);

    // The entries shown now, top to bottom.
    const QList<RailEntry>& entries() const { return m_entries; }

    WorkspaceButton* workspaceButton() const { return m_workspaceButton; }
    UpdatePill* updatePill() const { return m_pill; }
    // The chip for a panel, the home chip and the sketch chip (none while not shown).
    RailChip* chip(LeftPanel panel) const;
    RailChip* homeChip() const;
    RailChip* sketchChip() const;
    // Every chip shown now, top to bottom.
    QList<RailChip*> visibleChips() const;
    RailGlassSelection* selection() const { return m_selection; }

    // Ends running glides, fades and hover changes (tests, offscreen rendering).
    void settle();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    void rebuild();
    void refreshActive(bool animated);
    void relayout();
    RailChip* chipFor(const RailEntry& entry);
    bool onScreen() const;

    WindowContext& m_context;
    const ViewRegistry& m_registry;
    QList<RailEntry> m_entries;
    WorkspaceButton* m_workspaceButton;
    UpdatePill* m_pill;
    RailGlassSelection* m_selection;
    // Chips by entry: a panel chip under its panel's index, home and sketch after them.
    QHash<int, RailChip*> m_chips;
    QList<QWidget*> m_dividers;
    // The widgets placed by the last layout, in order.
    QList<QWidget*> m_placed;
};

// Adds the rail to the window.
void registerRail(ViewRegistry& registry);

}  // namespace kelmora
