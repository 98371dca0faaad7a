#pragma once
// One rail button: a symbol over a short caption in a 64 × 54 chip. White while it is the
// current choice, brighter under the pointer (with a faint rounded fill) and dim otherwise;
// an inactive chip sits at 96 % of its size. The symbol gives a small bounce whenever the chip
// becomes or stops being the choice. The glass mark behind the current chip is the rail's
// RailGlassSelection, which glides from chip to chip.

#include <QAbstractButton>
#include <QFont>
#include <optional>

#include "RailRules.h"

class QVariantAnimation;

namespace kelmora {

class SpringAnimation;

class RailChip : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr QSize chipSize{64, 54};
    // The height a chip may give up when the window is too short for the whole rail.
    static constexpr int minHeight = 40;
    static constexpr qreal hitRadius = 16;

    RailChip(const RailEntry& entry, QWidget* parent);

    const RailEntry& entry() const { return m_entry; }
    // A new symbol or caption (the Private chip's lock follows the lock state).
    void setEntry(const RailEntry& entry);

    bool active() const { return m_active; }
    void setActive(bool active);
    bool hovering() const { return m_hovering; }

    // The colour of symbol and caption right now.
    QColor contentColor() const;
    // The caption's font after shrinking to fit (never below 70 % of its size).
    QFont labelFont() const;
    // How many times the caption was measured for the chip's width (tests): once for each
    // caption, width and font, however often the chip repaints.
    int captionMeasures() const { return m_captionMeasures; }
    // Ends running animations (tests, offscreen rendering).
    void settle();

    QSize sizeHint() const override { return chipSize; }

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;
    bool hitButton(const QPoint& pos) const override;

private:
    void setHovering(bool hovering);

    RailEntry m_entry;
    bool m_active = false;
    bool m_hovering = false;
    qreal m_hoverAmount = 0;
    QVariantAnimation* m_hover;
    SpringAnimation* m_scale;
    SpringAnimation* m_bounce;
    // The caption as last measured: for this label, chip width and base font, the font it
    // shrank to, its line height and the text shown (elided to the chip).
    struct Caption {
        QString label;
        int width = 0;
        QFont base;
        QFont font;
        qreal height = 0;
        QString shown;
    };
    mutable std::optional<Caption> m_caption;
    mutable int m_captionMeasures = 0;
};

}  // namespace kelmora
