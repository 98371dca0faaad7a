#pragma once
// The panel column beside the rail: a hairline divider, then the registered panel for the
// window's left-panel choice in the current workspace, exactly 312 pixels wide (a wider panel
// is clipped, never widening the module). The column opens and closes by growing and shrinking
// with a fade (a picture of the panel, so no opacity effect lies over the panels' own), and a
// newly chosen panel cross-fades over the old one; both ease in and out in 0.22 s. A panel shown
// for the first time in a workspace switch comes on screen a round of events after it, with the
// studio (see WorkspaceArea); one made for the first time in a switch is made a round of events
// after it, in a stretch of the window's thread of its own (the studio being made in the switch),
// is painted once off screen in the round after that (screenpicture::prepareFirstPaint), and
// comes on screen a round later. The panel is identified by its view: switching the
// workspace while the choice is Settings or Models swaps it too.
//
// Each panel is made the first time it is chosen and kept, so its scroll position and drafts
// survive switching away and back. The host lays panels the table puts on glass
// (LeftPanelTable::onGlass) on the filled glass surface.

#include <QHash>
#include <QPixmap>
#include <QPointer>
#include <QSet>
#include <QWidget>
#include <functional>
#include <memory>

#include "LeftPanelTable.h"
#include "ViewRegistry.h"

class QStackedLayout;
class QVariantAnimation;

namespace kelmora {
namespace screenpicture {
class PictureMemory;
}

struct WindowContext;
class LeftPanelFade;

// Calls `shown` each time `panel` comes on screen to stay. The column shows its panel for a
// moment while it slides in or out (to take the panel's picture, laid out): those shows, undone
// before the window gets back to its events, are left out, so work a panel does when it appears
// (asking the keyring, say) runs once per opening.
void onLastingShow(QWidget* panel, std::function<void()> shown);

class LeftPanelHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int panelWidth = LeftPanelTable::panelWidth;
    static constexpr int dividerWidth = 1;
    static constexpr int columnWidth = dividerWidth + panelWidth;
    // Opening, closing and the cross-fade.
    static constexpr int animationMs = 220;

    LeftPanelHost(WindowContext& context, const ViewRegistry& registry, QWidget* parent);
    ~LeftPanelHost() override;

    // The panel shown now (as its factory made it), or none when the choice has no registered
    // panel.
    QWidget* currentPanel() const;
    // Whether the choice in the current workspace has a registered panel.
    bool hasPanel() const;
    // Whether the column is there (or on its way in); false once it starts closing.
    bool isOpen() const { return m_open; }
    // The panel's frame inside the column (312 wide).
    QWidget* panelArea() const { return m_area; }
    // The old panel's picture while it fades out over the new one.
    QWidget* crossFade() const;
    bool isAnimating() const;
    // Whether the last workspace switch chose a panel that is made a round after it and not yet
    // on screen: the studio switched to waits for it (WorkspaceArea).
    bool isMakingSwitchPanel() const { return m_switchPanel != SwitchPanel::none; }
    // Ends the running animations at their end (tests, offscreen rendering).
    void settle();

signals:
    void currentPanelChanged();
    void openChanged();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    void sync(bool workspaceSwitch = false);
    // Whether showing `slot` now cross-fades it over the panel shown.
    bool crossFades(QWidget* slot) const;
    // The panel's widget in the stack (wrapped in glass when the table says so).
    QWidget* slotFor(const ViewRegistry::ViewFactory* make, LeftPanelView view);
    // Makes the slot the last switch left to be made, and puts it on screen a round later.
    void makeSwitchPanel(quint64 sync);
    // `inSwitch`: a panel shown for the first time in a workspace switch, with the studio.
    void showPanel(QWidget* slot, bool inSwitch = false);
    void setOpen(bool open);
    bool animate() const;

    WindowContext& m_context;
    const ViewRegistry& m_registry;
    QWidget* m_area;
    QStackedLayout* m_stack;
    QWidget* m_empty;
    LeftPanelFade* m_fade;
    QPixmap m_fadePicture;
    // Whether the old panel's picture hides the new panel while drawn whole (see LeftPanelFade).
    bool m_fadeHides = false;
    qreal m_fadeOpacity = 0;
    bool m_open = false;
    // One slot per registered factory and framing.
    QHash<QPair<const void*, bool>, QWidget*> m_slots;
    QHash<QWidget*, QWidget*> m_panelOfSlot;
    // The slots shown at least once, and one made in a workspace switch that shows a round of
    // events after it.
    QSet<const QWidget*> m_shownSlots;
    QWidget* m_pendingSlot = nullptr;
    // A panel a switch makes a round after it: what to make, and where that stands. Each sync
    // is counted, so the work a later one replaced is dropped.
    enum class SwitchPanel { none, toMake, made };
    SwitchPanel m_switchPanel = SwitchPanel::none;
    const ViewRegistry::ViewFactory* m_switchMake = nullptr;
    LeftPanelView m_switchView{};
    quint64 m_syncs = 0;
    QVariantAnimation* m_width;
    QVariantAnimation* m_crossFade;
    // The panel's picture, drawn in its place while the column opens or closes.
    QPixmap m_slidePicture;
    // Where the old panel's picture is copied (kept from one cross-fade to the next).
    std::unique_ptr<screenpicture::PictureMemory> m_areaPictures;

    friend class LeftPanelFade;
};

}  // namespace kelmora
