#pragma once
// The floating row of large icon buttons above the prompt bar: one-click actions on the
// featured image (variation, upscale, edit, inpaint, init image, to video, compare, copy,
// export, delete). Empty and hidden unless an image is featured and nothing is being made;
// each button acts on the image featured when the row was last built. On a narrow canvas the
// actions that do not fit move, in order, into a "More" button's menu at the row's end.

#include <QAbstractButton>
#include <QList>
#include <QPointer>
#include <QWidget>
#include <optional>

#include "QuickActions.h"
#include "app/design/PaintedLayer.h"

class QMenu;

namespace kelmora {

struct WindowContext;

// One action: its symbol over its title, 58 × 40.
class QuickActionButton : public QAbstractButton {
    Q_OBJECT
public:
    QuickActionButton(const QuickActionItem& item, QWidget* parent = nullptr);
    static constexpr int buttonWidth = 58;
    QuickAction action() const { return m_item.action; }
    QSize sizeHint() const override { return {58, 40}; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QuickActionItem m_item;
    bool m_hovered = false;
};

class QuickActionsBar : public QWidget {
    Q_OBJECT
public:
    QuickActionsBar(WindowContext& context, QWidget* parent = nullptr);

    // Rebuilds the row from the window state; hides it when it has nothing to offer.
    void refresh();
    QList<QuickActionButton*> buttons() const { return m_buttons; }
    QuickActionButton* button(QuickAction action) const;
    // The widest the row may be; actions beyond it go into the overflow menu.
    void setMaxWidth(int width);
    // The overflow button (shown only when something overflows) and its menu's actions.
    QAbstractButton* overflowButton() const { return m_overflow; }
    QList<QuickAction> overflowed() const;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;

private:
    // The row's glass over `rect`, the whole row: what its layer holds.
    static void paintGlass(QPainter& p, const QRect& rect);
    // Its layer for the size it now has, painted on the work pool before its next frame.
    void paintLayerAhead();
    void fit();
    void openOverflow();

    WindowContext& m_context;
    std::optional<StoredGeneration> m_image;
    QList<QuickAction> m_shown;
    QList<QuickActionButton*> m_buttons;
    QuickActionButton* m_overflow = nullptr;
    QPointer<QMenu> m_overflowMenu;
    int m_maxWidth = QWIDGETSIZE_MAX;
    // The row's glass as last painted, laid over each frame of the canvas beneath.
    PaintedLayer m_layer;
};

}  // namespace kelmora
