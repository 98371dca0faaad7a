/*
 * Paints one ratio card and reports its fixed size. Selection is pushed in from outside through
 * setSelected, and each paint reads m_selected to pick the card tint, border colour, outline
 * weight and label weight.
 */
#include "RatioCard.h"

#include <QPainter>
#include <algorithm>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/LiftEffect.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {
// The card's fixed metrics: 56 wide, a 48-pixel square holding the shape outline, 4 pixels of
// padding above and below, and 6 pixels between the square and the label.
constexpr int cardWidth = 56, box = 48, padY = 4, gap = 6;
}  // namespace

RatioCard::RatioCard(const SizeRules::AspectRatio& ratio, QWidget* parent)
    : QAbstractButton(parent), m_ratio(ratio) {
    setObjectName(QStringLiteral("aspectCard"));
    setText(ratio.label);
    setAccessibleName(ratio.label);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    PressableStyle(0.94).apply(this);
}

void RatioCard::setSelected(bool selected) {
    // Skips the repaint when the state does not change.
    if (selected == m_selected) return;
    m_selected = selected;
    update();
}

QSizeF RatioCard::previewSize() const {
    // Scales the ratio so its longer side becomes 40. For 16:9 the longest side is 16, giving 40 ×
    // 22.5, which sits inside the 48-pixel square.
    const double longest = std::max(m_ratio.a, m_ratio.b);
    return {m_ratio.a * 40.0 / longest, m_ratio.b * 40.0 / longest};
}

QSize RatioCard::sizeHint() const {
    const QFontMetrics fm(Typography::system(10, QFont::Bold));
    // The height is measured with the bold label font whatever the selection, so the card keeps
    // one height either way. For example, a 13-pixel line gives 4 + 48 + 6 + 13 + 4 = 75.
    return {cardWidth, padY + box + gap + fm.height() + padY};
}

void RatioCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting by half a pixel lets the 1-pixel borders land on whole pixels instead of blurring
    // across two.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    p.fillPath(continuousRoundedRect(r, 12),
               m_selected ? DT::alpha(DT::accent, 0.14) : DT::white(0.03));
    Glass::paintInnerBorder(p, r, Shape::rounded(12),
                            m_selected ? DT::alpha(DT::accent, 0.6) : DT::white(0.06), 1);
    // A thicker accent ring drawn over the normal border marks keyboard focus.
    if (hasFocus()) Glass::paintInnerBorder(p, r, Shape::rounded(12), DT::accent, 1.5);

    const QSizeF preview = previewSize();
    const QRectF boxRect((width() - box) / 2.0, padY, box, box);
    // Centres the outline in the square, whatever the ratio's shape.
    const QRectF shape(boxRect.center().x() - preview.width() / 2,
                       boxRect.center().y() - preview.height() / 2, preview.width(),
                       preview.height());
    Glass::paintInnerBorder(p, shape, Shape::rounded(6),
                            m_selected ? QColor(Qt::white) : DT::alpha(DT::textDim, 0.55),
                            m_selected ? 2 : 1.2);

    p.setFont(Typography::system(10, m_selected ? QFont::Bold : QFont::Normal));
    p.setPen(m_selected ? DT::text : DT::textDim);
    // The label fills the space under the square, top-aligned and centred across the full card
    // width.
    p.drawText(QRectF(0, boxRect.bottom() + gap, width(), height() - boxRect.bottom() - gap),
               Qt::AlignHCenter | Qt::AlignTop, m_ratio.label);
}

}  // namespace kelmora
