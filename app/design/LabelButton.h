#pragma once
// A painted button: a symbol and a one-line label in one colour (the label elided in the middle
// when the button is narrower than it asks), with an optional capsule (a fill and a hairline)
// behind them, drawn at 94 % while pressed. The timeline's header and sheets use it plain or on a
// thin capsule; the studios' bars use it as their filled Generate and Cancel capsules.
//
//     auto* music = new LabelButton(u"music.note"_qs, this);
//     music->setLabel("Music");  music->setColor(DT::textDim);
//     generate->setCapsule(DT::accent, Qt::transparent, 22, 10);

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace kelmora {

class LabelButton : public QAbstractButton {
    Q_OBJECT
public:
    LabelButton(const QString& symbol, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // The colour while disabled; none draws the normal colour.
    void setDisabledColor(const QColor& color);
    // A capsule behind the label; a transparent fill and outline draw none.
    void setCapsule(const QColor& fill, const QColor& outline, int padX = 10, int padY = 5);
    void setLabelFont(const QFont& font);
    // The symbol's side in pixels (0, the default: the label's line height) and the room
    // between symbol and label.
    void setSymbolSize(int pixels);
    void setGap(int pixels);
    // How much smaller the button draws while pressed (1 for not at all, when something else
    // shows the press).
    void setPressScale(qreal scale);
    // The whole button drawn at this opacity (the disabled export menu is at 0.4).
    void setDrawOpacity(qreal opacity);
    qreal drawOpacity() const { return m_opacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    int symbolSide() const;

    QString m_symbol;
    QColor m_color;
    QColor m_disabledColor;
    QColor m_fill = Qt::transparent;
    QColor m_outline = Qt::transparent;
    int m_padX = 0;
    int m_padY = 2;
    int m_symbolSize = 0;
    int m_gap = 5;
    qreal m_pressScale = 0.94;
    qreal m_opacity = 1.0;
    QFont m_font;
};

}  // namespace kelmora
