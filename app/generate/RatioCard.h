#pragma once
// One ratio card of the size control: a small outline of the ratio's shape over its label, on
// a rounded card that is accent-tinted while the current size matches the ratio (within 0.03).
// A tap sets the size for the ratio at the current tier.

#include <QAbstractButton>

#include "SizeRules.h"

namespace kelmora {

class RatioCard : public QAbstractButton {
    Q_OBJECT
public:
    RatioCard(const SizeRules::AspectRatio& ratio, QWidget* parent = nullptr);

    const SizeRules::AspectRatio& ratio() const { return m_ratio; }
    void setSelected(bool selected);
    bool isSelected() const { return m_selected; }
    // The preview outline's size: the ratio fitted into 40 × 40.
    QSizeF previewSize() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    SizeRules::AspectRatio m_ratio;
    bool m_selected = false;
};

}  // namespace kelmora
