/*
 * Draws the timeline's small controls by hand: a tool button whose plate turns accent while
 * active, a text button that lays out an optional symbol then optional text in one colour, and a
 * one-point separator. setActive and setSymbol repaint only on a real change, while setColor
 * always repaints. The text button's size hint uses the same icon width and gap as its painter, so
 * the two stay in step.
 */
#include "TimelineButtons.h"

#include <QPainter>
#include <QPainterPath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {
constexpr qreal captionIcon = 11;
constexpr int iconTextGap = 5;
}  // namespace

TimelineToolButton::TimelineToolButton(const QString& symbol, const QString& help, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol) {
    setToolTip(help);
    setAccessibleName(help);
    setCursor(Qt::PointingHandCursor);
    setFixedSize(sizeHint());
}

void TimelineToolButton::setActive(bool active) {
    if (m_active == active) return;
    m_active = active;
    update();
}

void TimelineToolButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), 6, 6);
    // A press brightens the plate from 6% to 12% white; an active plate stays accent while
    // pressed.
    p.fillPath(plate, m_active ? DT::accent : DT::white(isDown() ? 0.12 : 0.06));
    Icons::paint(p, QRectF(rect()), m_symbol, m_active ? QColor(Qt::white) : DT::text, 14);
}

TimelineTextButton::TimelineTextButton(const QString& symbol, const QString& text,
                                       const QColor& color, QWidget* parent, qreal iconSize)
    : QAbstractButton(parent), m_symbol(symbol), m_color(color), m_iconSize(iconSize) {
    setText(text);
    // With an empty text the symbol serves as the accessible name.
    setAccessibleName(text.isEmpty() ? symbol : text);
    setCursor(Qt::PointingHandCursor);
    setFont(Typography::font(TextStyle::caption));
}

void TimelineTextButton::setSymbol(const QString& symbol) {
    if (m_symbol == symbol) return;
    m_symbol = symbol;
    update();
}

void TimelineTextButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

QSize TimelineTextButton::sizeHint() const {
    // An iconSize of 0 or less uses the caption icon size of 11.
    const qreal icon = m_iconSize > 0 ? m_iconSize : captionIcon;
    const int iconW = m_symbol.isEmpty() ? 0 : int(Icons::glyphPixels(icon)) + 2;
    const int gap = m_symbol.isEmpty() ? 0 : iconTextGap;
    const int textW = text().isEmpty() ? 0 : fontMetrics().horizontalAdvance(text()) + gap;
    // The width is the glyph plus 2, the gap and the text advance, each only when present, plus 2
    // points of padding. The height is at least 22. An empty symbol and empty text give 2 × 22.
    return {iconW + textW + 2, std::max(22, int(Icons::glyphPixels(icon)) + 4)};
}

void TimelineTextButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QColor c = m_color;
    // Disabled scales the colour's own alpha to 35% and pressed scales it to 70%, so a translucent
    // colour stays relatively translucent.
    if (!isEnabled()) c.setAlphaF(c.alphaF() * 0.35f);
    else if (isDown()) c.setAlphaF(c.alphaF() * 0.7f);
    const qreal icon = m_iconSize > 0 ? m_iconSize : captionIcon;
    const qreal iconW = m_symbol.isEmpty() ? 0 : Icons::glyphPixels(icon) + 2;
    if (!m_symbol.isEmpty()) Icons::paint(p, QRectF(1, 0, iconW, height()), m_symbol, c, icon);
    if (!text().isEmpty()) {
        p.setPen(c);
        p.setFont(font());
        // The text starts after the icon box and the gap, matching the sizeHint layout.
        p.drawText(QRectF(1 + iconW + (m_symbol.isEmpty() ? 0 : iconTextGap), 0, width(), height()),
                   Qt::AlignVCenter | Qt::AlignLeft, text());
    }
}

TimelineSeparator::TimelineSeparator(QWidget* parent) : QWidget(parent) { setFixedSize(1, 16); }

void TimelineSeparator::paintEvent(QPaintEvent*) {
    QPainter(this).fillRect(rect(), DT::stroke);
}

}  // namespace kelmora
