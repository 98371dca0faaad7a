#pragma once
// The tools module at the right of the photo workspace: a 300-pixel glass column with rounded
// corners and a soft shadow, holding the registered tools panel. Hiding and showing it eases
// over 0.22 s while the window is on screen: the column narrows or widens, the card (always at
// its full width) moves out past or in from the trailing edge, and it fades with it (drawn as a
// picture of the panel while it moves). Off screen it changes at once.

#include <QPixmap>
#include <QWidget>

#include "app/design/PaintedLayer.h"

class QPainter;
class QVariantAnimation;

namespace kelmora {

class RightModule : public QWidget {
    Q_OBJECT
public:
    static constexpr int moduleWidth = 300;
    // Outer padding: 4 leading, 12 trailing, 12 top and bottom; the shadow lives in it.
    static constexpr QMargins padding{4, 12, 12, 12};

    static constexpr int animationMs = 220;

    RightModule(QWidget* toolsPanel, QWidget* parent);

    void setOpen(bool open);
    bool isOpen() const { return m_open; }
    bool isAnimating() const;
    // Ends a running change at once.
    void settle();
    // How many times the card's glass was painted into the picture kept of it (tests).
    int cardPaints() const { return m_cardPaints; }

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;

private:
    static int fullWidth() { return moduleWidth + padding.left() + padding.right(); }
    int cardLeft() const;
    void paintCard(QPainter& p) const;
    // The plain colour the module stands on: the window's background, filled by the content.
    QColor backdropColor() const;

    QWidget* m_content;
    QVariantAnimation* m_width;
    // The panel's picture, drawn in its place while the module moves.
    QPixmap m_picture;
    bool m_open = true;
    // The card at rest over its backdrop, painted once for its size.
    PaintedLayer m_card;
    int m_cardPaints = 0;
};

}  // namespace kelmora
