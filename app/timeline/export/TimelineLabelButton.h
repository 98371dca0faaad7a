#pragma once
// The timeline header's and sheets' small buttons: a symbol and a one-line label in one colour,
// drawn at 94 % while pressed, with an optional capsule (a fill and a hairline) behind them.
//
//     auto* music = new TimelineLabelButton(u"music.note"_qs, this);
//     music->setLabel("Music");  music->setColor(DT::textDim);

#include <QAbstractButton>
#include <QColor>
#include <QFont>

namespace kelmora {

class TimelineLabelButton : public QAbstractButton {
    Q_OBJECT
public:
    TimelineLabelButton(const QString& symbol, QWidget* parent = nullptr);

    void setLabel(const QString& label);
    QString label() const { return text(); }
    void setSymbol(const QString& symbol);
    QString symbol() const { return m_symbol; }
    void setColor(const QColor& color);
    QColor color() const { return m_color; }
    // A capsule behind the label; a transparent fill and outline draw none.
    void setCapsule(const QColor& fill, const QColor& outline, int padX = 10, int padY = 5);
    void setLabelFont(const QFont& font);
    // The whole button drawn at this opacity (the disabled export menu is at 0.4).
    void setDrawOpacity(qreal opacity);
    qreal drawOpacity() const { return m_opacity; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QColor m_color;
    QColor m_fill = Qt::transparent;
    QColor m_outline = Qt::transparent;
    int m_padX = 0;
    int m_padY = 2;
    qreal m_opacity = 1.0;
    QFont m_font;
};

}  // namespace kelmora
