#pragma once
// An icon dressed as the studio's square tool chip: 30 × 30, corner 9, white 6 % fill with a
// white 8 % inner border, the symbol at size 13 in the middle. The whole chip takes clicks and
// hovers. The prompt bar's icon buttons are tool chips.
//
//     auto* boost = new ToolChip(u"camera.aperture"_qs, this);
//     boost->setIconColor(on ? DT::accent : DT::textDim);
//     boost->setToolTip(u"Photoreal boost: apply the RAW-photo realism recipe to generations"_qs);

#include <QAbstractButton>
#include <QColor>

namespace kelmora {

class ToolChip : public QAbstractButton {
    Q_OBJECT
public:
    explicit ToolChip(const QString& symbol, QWidget* parent = nullptr);

    QString symbol() const { return m_symbol; }
    void setSymbol(const QString& symbol);
    QColor iconColor() const { return m_color; }
    void setIconColor(const QColor& color);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    QString m_symbol;
    QColor m_color;
};

}  // namespace kelmora
