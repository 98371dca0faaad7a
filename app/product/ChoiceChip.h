#pragma once
// A choice among several in the product and logo studios: a goal card, a scene or style chip,
// a category capsule. It draws itself selected or not; what is selected belongs to its owner.
//
//     auto* chip = new ChoiceChip(ChoiceChip::Look::card, u"Seamless"_qs, this);
//     chip->setSelected(true);
//     connect(chip, &QAbstractButton::clicked, this, [] { ... });

#include <QAbstractButton>
#include <QFont>

namespace kelmora {

class ChoiceChip : public QAbstractButton {
    Q_OBJECT
public:
    enum class Look {
        // Selected: white semibold text on the accent; else text on the card fill with a
        // hairline border; corners of radius 8.
        card,
        // A capsule. Selected: accent text on the accent at 22 % with an accent border at 50 %;
        // else dimmed text on the card fill with a hairline border.
        capsule,
    };

    ChoiceChip(Look look, const QString& text, QWidget* parent = nullptr);

    bool isSelected() const { return m_selected; }
    void setSelected(bool selected);
    // A symbol drawn before the text (cards only).
    void setSymbol(const QString& symbol);
    void setMinimumTextHeight(int h) { m_minHeight = h; }
    void setTextFont(const QFont& font);
    // The font the text is drawn with after shrinking to fit (never below 80 %).
    QFont drawnFont() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Look m_look;
    bool m_selected = false;
    QString m_symbol;
    int m_minHeight = 32;
    QFont m_font;
};

}  // namespace kelmora
