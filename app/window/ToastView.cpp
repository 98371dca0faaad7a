/*
 * Shows ToastState's text as a glass card at the top centre of its parent. A one-value spring
 * drives m_presence from 0 (gone) to 1 (shown): place sizes and slides the card from it, and
 * paintEvent fades the card with it. update follows each state change, and the spring's end hides
 * the widget once it has faded out.
 */
#include "ToastView.h"

#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

#include "ToastState.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {
const Shape kToastShape = Shape::rounded(22);
// Room around the card for its shadow (radius 10, 4 px down).
constexpr int kShadowMargin = 14;
}  // namespace

ToastView::ToastView(ToastState& state, QWidget* parent)
    : QWidget(parent), m_state(state), m_spring(new SpringAnimation(0.5, 1.0, this)) {
    setObjectName(QStringLiteral("toast"));
    // Clicks pass through to the window underneath, even while the toast covers it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(kShadowMargin + 16, kShadowMargin + 10, kShadowMargin + 16,
                               kShadowMargin + 10);
    m_label = new QLabel(this);
    m_label->setObjectName(QStringLiteral("toastText"));
    m_label->setTextFormat(Qt::PlainText);
    m_label->setFont(Typography::font(TextStyle::callout, QFont::Medium));
    m_label->setAlignment(Qt::AlignCenter);
    m_label->setWordWrap(true);
    Theme::setTextColor(m_label, DT::text);
    layout->addWidget(m_label);
    m_spring->jumpTo({0});
    connect(m_spring, &SpringAnimation::frame, this, [this] {
        m_presence = m_spring->value(0);
        place();
    });
    // Hides only when the fade-out ends, and only if no new message arrived while it was fading.
    connect(m_spring, &SpringAnimation::finished, this, [this] {
        m_presence = m_spring->value(0);
        if (!m_state.toast()) hide();
        place();
    });
    connect(&m_state, &ToastState::toastChanged, this, [this] { update(true); });
    update(false);
}

void ToastView::update(bool animate) {
    const auto& text = m_state.toast();
    if (text) {
        m_label->setText(*text);
        show();
        // Lifted above any sibling shown after it, so the toast stays on top.
        raise();
    }
    const double target = text ? 1.0 : 0.0;
    if (animate)
        m_spring->animateTo({target});
    else
        m_spring->jumpTo({target});
    m_presence = m_spring->value(0);
    // Without animation it vanishes at once. With animation it stays visible until the spring's
    // finished handler hides it.
    if (!text && !animate) hide();
    place();
}

void ToastView::settle() {
    // Jumps the spring to its end value, so the toast is instantly fully shown or fully gone.
    m_spring->jumpTo({m_state.toast() ? 1.0 : 0.0});
    m_presence = m_spring->value(0);
    if (!m_state.toast()) hide();
    place();
}

void ToastView::place() {
    QWidget* host = parentWidget();
    if (!host) return;
    // Nothing to show, nor fading out: the words are measured when a message comes (the window's
    // start makes no font for a toast it does not show).
    if (!m_state.toast() && m_presence <= 0) return;
    // Keeps 16 px free on each side, but at least 120. The text width drops 32 more for the card's
    // 16 px side padding. For example, a 400-wide host gives 368, then 336 when maxWidth is
    // larger.
    const int available = qMax(120, host->width() - 32);
    const int textWidth = qMin(maxWidth, available) - 32;
    // At most four lines of text.
    const QFontMetrics metrics(m_label->font());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, textWidth, 10000),
                                              Qt::TextWordWrap | Qt::AlignCenter, m_label->text());
    // Whole lines measured, clamped to between 1 and 4. For example, a bounds height of 50 with a
    // line spacing of 18 gives 2.
    const int lines = qMin(4, qMax(1, bounds.height() / qMax(1, metrics.lineSpacing())));
    m_label->setFixedHeight(lines * metrics.lineSpacing());
    const int cardWidth = qMin(bounds.width(), textWidth) + 32 + 2;
    // The 20 covers the label's 10 px top and bottom margins.
    const int cardHeight = lines * metrics.lineSpacing() + 20;
    const int w = cardWidth + 2 * kShadowMargin;
    const int h = cardHeight + 2 * kShadowMargin;
    // Slides down from above the top edge as it appears.
    const int restY = topGap - kShadowMargin;
    // At presence 1 the card's top sits at topGap. At presence 0 it sits at −cardHeight, so the
    // card ends exactly above the top edge.
    const int y = int(std::lround(restY - (1.0 - m_presence) * (cardHeight + topGap)));
    setGeometry((host->width() - w) / 2, y, w, h);
    setWindowOpacity(m_presence);
    // Qualified because the class's own update(bool) hides QWidget::update.
    QWidget::update();
}

void ToastView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(qBound(0.0, m_presence, 1.0));
    const QRectF card =
        QRectF(rect()).adjusted(kShadowMargin, kShadowMargin, -kShadowMargin, -kShadowMargin);
    // A radius of 10 plus a 4 px drop fits the 14 px margin that kShadowMargin reserves around the
    // card.
    Glass::paintShadow(p, kToastShape.path(card), DT::black(0.3), 10, QPointF(0, 4));
    Glass::paintBG(p, card, kToastShape);
    // The glass is translucent; a toast must stay readable over any image.
    p.fillPath(kToastShape.path(card), DT::alpha(DT::panel, 0.72));
    Glass::paintInnerBorder(p, card, kToastShape, DT::stroke, 1);
}

}  // namespace kelmora
