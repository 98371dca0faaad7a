#pragma once
// The rail's top button: the studio's logo over the current workspace's caption and a small
// chevron, in the accent. A click opens or closes the workspace menu, a popover beside the
// button with its arrow on the button's trailing edge; the window's showModeMenu flag is the
// popover's one source of truth (the menu's rows, a click outside and Escape all clear it).

#include <QAbstractButton>
#include <QPointer>

#include "ModeMenu.h"
#include "app/design/Popover.h"

class QPainter;

namespace kelmora {

class WorkspaceState;

class WorkspaceButton : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal logoSide = 36;
    static constexpr qreal logoRadius = 9;

    WorkspaceButton(WorkspaceState& workspace, QWidget* parent);
    ~WorkspaceButton() override;

    // The popover and its menu while they exist (made the first time the menu opens).
    Popover* popover() const { return m_popover; }
    ModeMenu* menu() const { return m_menu; }

    QSize sizeHint() const override;

    // Where the logo and the caption row are drawn, and the keyboard-focus ring around both:
    // the ring keeps clear of them and stays inside the button.
    QRectF logoRect() const;
    QRectF captionRect() const;
    QRectF focusRingRect() const;
    static constexpr qreal focusRingRadius = 10;
    static constexpr qreal focusRingWidth = 1.2;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    void paintContent(QPainter& p) const;
    void syncTexts();
    void syncPopover();

    WorkspaceState& m_workspace;
    QPointer<Popover> m_popover;
    QPointer<ModeMenu> m_menu;
};

}  // namespace kelmora
