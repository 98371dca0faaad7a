#pragma once
// The workspace menu: the content of the popover that the rail's workspace button opens. A
// "Mode" heading and one row per workspace a user switches to (icon tile, title, one-line
// description, a check on the current one), 210 pixels wide with 12 of margin. Choosing a
// row switches the workspace and closes the popover, also when the row is the current one.

#include <QAbstractButton>
#include <QList>
#include <functional>

#include "ModeMenuRules.h"

class QVariantAnimation;

namespace kelmora {

class WorkspaceState;

// One row of the menu.
class ModeMenuRow : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 11;

    ModeMenuRow(const ModeMenuItem& item, QWidget* parent);

    const ModeMenuItem& item() const { return m_item; }
    bool active() const { return m_active; }
    void setActive(bool active);
    bool hovering() const { return m_hovering; }
    void settle();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    void setHovering(bool hovering);

    ModeMenuItem m_item;
    bool m_active = false;
    bool m_hovering = false;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hover;
};

class ModeMenu : public QWidget {
    Q_OBJECT
public:
    static constexpr int menuWidth = 210;

    ModeMenu(WorkspaceState& workspace, QWidget* parent = nullptr);

    const QList<ModeMenuRow*>& rows() const { return m_rows; }
    ModeMenuRow* row(AppMode mode) const;

private:
    void sync();

    WorkspaceState& m_workspace;
    QList<ModeMenuRow*> m_rows;
};

// A row whose click runs `action` and then closes the popover.
ModeMenuRow* modeMenuItem(const ModeMenuItem& item, bool active, std::function<void()> action,
                          WorkspaceState& workspace, QWidget* parent);

}  // namespace kelmora
