#pragma once
// A plain icon button of the canvas's bars: the symbol alone, dim, brighter under the pointer,
// with its tooltip (and the same text for screen readers).
//
//     auto* reveal = new TopIcon(u"folder"_qs, 12, u"Show in file manager"_qs, this);

#include <QAbstractButton>
#include <QColor>

namespace kelmora {

class TopIcon : public QAbstractButton {
    Q_OBJECT
public:
    TopIcon(const QString& symbol, qreal size, const QString& tooltip, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setColors(const QColor& normal, const QColor& hover);
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;
    void enterEvent(QEnterEvent*) override;
    void leaveEvent(QEvent*) override;

private:
    QString m_symbol;
    qreal m_size;
    QColor m_normal;
    QColor m_hover;
    bool m_hovered = false;
};

}  // namespace kelmora
