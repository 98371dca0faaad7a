#pragma once
// One symbol from the icon table as a small widget, for labels and rows laid out with Qt's
// layouts (icon beside a title, a status mark).
//
//     row->addWidget(new SymbolView(u"waveform"_qs, 18, DT::accent, this));

#include <QColor>
#include <QWidget>

namespace kelmora {

class SymbolView : public QWidget {
    Q_OBJECT
public:
    SymbolView(const QString& symbol, qreal size, const QColor& color, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    void setColor(const QColor& color);
    QColor color() const { return m_color; }

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_color;
};

}  // namespace kelmora
