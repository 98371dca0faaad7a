#pragma once
// A plain button that is only a symbol: the settings panel's row buttons (the LoRA switch, its
// NSFW mark and delete, the seed's dice, clearing the input image) and the Generate control's
// arrows. It brightens a little under the pointer and draws at 40 % while disabled; the whole
// frame takes clicks.
//
//     auto* dice = new IconButton(u"die.face.5"_qs, 13, DT::textDim, this);
//     dice->setToolTip(u"Random"_qs);

#include <QAbstractButton>
#include <QColor>

namespace kelmora {

class IconButton : public QAbstractButton {
    Q_OBJECT
public:
    IconButton(const QString& symbol, qreal size, const QColor& color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    // The clickable frame (the symbol's own square by default).
    void setFrame(QSize size);
    // Draws the symbol in a bold weight (the arrows).
    void setBold(bool bold);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
    QSize m_frame;
    bool m_bold = false;
};

}  // namespace kelmora
