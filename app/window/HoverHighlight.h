#pragma once
// A button style for list rows: a faint rounded fill (corner 8, white at 7 %) behind the row
// while the pointer is over it, easing in and out in 0.12 s, and the whole row at 70 % while it
// is pressed. A row marked active gets no fill from this style (its view marks it). The model
// library's rows and the home page's project menu use it.
//
//     auto* row = new QPushButton(name, list);
//     HoverHighlight::apply(row)->setActive(isCurrent);

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QGraphicsOpacityEffect;
class QVariantAnimation;

namespace kelmora {

class HoverHighlight : public QObject {
    Q_OBJECT
public:
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal pressedOpacity = 0.7;

    // Gives the button the style (or returns the one it has); it lives as long as the button.
    static HoverHighlight* apply(QAbstractButton* button, bool active = false);
    static HoverHighlight* of(QAbstractButton* button);

    bool active() const { return m_active; }
    void setActive(bool active);
    bool hover() const { return m_hover; }
    // How far the hover fill has come (0 to 1).
    qreal hoverAmount() const { return m_amount; }
    // The opacity the row is drawn at now.
    qreal labelOpacity() const;
    void settle();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    HoverHighlight(QAbstractButton* button, bool active);
    void setHover(bool hover);
    void setPressed(bool pressed);

    QAbstractButton* m_button;
    bool m_active;
    bool m_hover = false;
    bool m_pressed = false;
    qreal m_amount = 0;
    QVariantAnimation* m_fade;
    QPointer<QGraphicsOpacityEffect> m_dim;
};

}  // namespace kelmora
