/*
 * Paints a capsule button from one set of measurements shared by sizeHint() and paintCapsule():
 * icon, title and chevron laid out left to right with the same paddings, spacing and title font.
 * paintEvent() either paints directly or goes through the cached PaintedLayer. setColors() and
 * setTitle() only store state and ask for a repaint or relayout.
 */
#include "CapsuleButton.h"

#include <QPainter>
#include <QtMath>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr int padX = 9, padY = 5;
constexpr qreal kIconSize = 10, kChevronSize = 7;

QFont titleFont() {
    return Typography::system(11, QFont::DemiBold);
}

int glyphSide(qreal size) {
    return qCeil(Icons::glyphPixels(size));
}

}  // namespace

CapsuleButton::CapsuleButton(const QString& symbol, int spacing, QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(symbol),
      m_spacing(spacing),
      m_content(DT::textDim),
      m_fill(DT::white(0.06)),
      m_outline(DT::stroke) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Without WA_Hover no repaint follows the mouse entering or leaving, and the hover tint would
    // not follow the pointer.
    setAttribute(Qt::WA_Hover);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void CapsuleButton::setColors(const QColor& content, const QColor& fill, const QColor& outline) {
    m_content = content;
    m_fill = fill;
    m_outline = outline;
    update();
}

void CapsuleButton::setTitle(const QString& title) {
    // An unchanged title skips the relayout. A new one calls updateGeometry() because the width
    // hint depends on the text.
    if (title == text()) return;
    setText(title);
    setAccessibleName(title);
    updateGeometry();
    update();
}

QSize CapsuleButton::sizeHint() const {
    const QFontMetrics fm(titleFont());
    // Mirrors the paint layout: padding, icon, spacing, title, spacing, chevron, padding, plus 6
    // more pixels.
    const int w = padX + glyphSide(kIconSize) + m_spacing + fm.horizontalAdvance(text()) +
                  m_spacing + glyphSide(kChevronSize) + padX + 6;
    const int h = padY + std::max(fm.height(), glyphSide(kIconSize)) + padY;
    // Capped at the maximum width, so an overlong title is elided by paintCapsule() instead of
    // widening the capsule.
    return {std::min(w, maximumWidth()), h};
}

QSize CapsuleButton::minimumSizeHint() const {
    // Never narrower than its label (up to the widest the capsule may be): what does not fit
    // beside it leaves the row instead.
    return sizeHint();
}

void CapsuleButton::paintEvent(QPaintEvent* event) {
    // When the layer cannot keep the words' look for this font, the capsule is painted straight
    // onto the widget on every paint.
    if (!PaintedLayer::wordsKeepTheirLook(titleFont())) {
        QPainter p(this);
        paintCapsule(p);
        return;
    }
    const bool lit = underMouse() || isDown();
    m_layer.paintOn(*this, event->rect(), {lit, hasFocus(), text(), m_content, m_fill, m_outline},
                    [&](QPainter& p) { paintCapsule(p); });
}

void CapsuleButton::paintCapsule(QPainter& p) const {
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel inset puts the 1-pixel border on pixel centres so it is drawn crisply.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QColor fill = m_fill;
    // Hover or press multiplies the fill's alpha by 1.6, capped at 1: an alpha of 0.06 becomes
    // 0.096, and 0.8 becomes 1.
    if (underMouse() || isDown()) fill.setAlphaF(std::min<float>(1.f, fill.alphaF() * 1.6f));
    p.fillPath(Shape::capsule().path(r), fill);
    Glass::paintInnerBorder(p, r, Shape::capsule(), hasFocus() ? DT::accent : m_outline, 1);

    const int iconSide = glyphSide(kIconSize), chevronSide = glyphSide(kChevronSize);
    qreal x = padX;
    const qreal midY = height() / 2.0;
    Icons::paint(p, QRectF(x, midY - iconSide / 2.0, iconSide, iconSide), m_symbol, m_content,
                 kIconSize);
    x += iconSide + m_spacing;
    const qreal chevronX = width() - padX - chevronSide;
    p.setFont(titleFont());
    p.setPen(m_content);
    const QFontMetrics fm(titleFont());
    // The title gets the span between the icon's spacing and the chevron's. For a 120-pixel
    // capsule with spacing 5 and glyph sides i and c, that is 120 - 9 - c - 5 - (9 + i + 5)
    // pixels, and elidedText cuts the title to fit.
    const int room = int(chevronX - m_spacing - x);
    p.drawText(QRectF(x, 0, room, height()), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, room));
    const QRectF chevron(chevronX, midY - chevronSide / 2.0, chevronSide, chevronSide);
    // Bold: drawn twice a hair apart, as the icon font has one weight.
    Icons::paint(p, chevron.translated(0.3, 0), QStringLiteral("chevron.down"), m_content,
                 kChevronSize);
    Icons::paint(p, chevron, QStringLiteral("chevron.down"), m_content, kChevronSize);
}

}  // namespace kelmora
