#pragma once
// A plain button that is only a symbol from the icon table (a panel's hide button, a field's
// clear mark), optionally on a small rounded plate. It brightens while the pointer is over it
// and dims when disabled.
//
//     auto* hide = new SymbolButton(u"sidebar.right"_qs, 13, DT::textDim, this);
//     hide->setToolTip(u"Hide panel"_qs);

#include <QAbstractButton>
#include <QColor>
#include <optional>

namespace kelmora {

class SymbolButton : public QAbstractButton {
    Q_OBJECT
public:
    SymbolButton(const QString& symbol, qreal size, const QColor& color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColor(const QColor& color);
    // A rounded plate behind the symbol: its fill and corner radius (none: no plate).
    void setPlate(const std::optional<QColor>& fill, qreal radius = 6);
    // The button's fixed side (default: just the symbol with a little room).
    void setSide(int side);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
    std::optional<QColor> m_plate;
    qreal m_radius = 6;
    int m_side = 0;
    bool m_hovered = false;
};

}  // namespace kelmora
