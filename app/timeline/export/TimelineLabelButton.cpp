/*
 * Paints a button by hand: an optional symbol, then one line of text in a single colour, centred,
 * optionally inside a rounded capsule. The whole drawing shares one opacity and shrinks while
 * pressed. Setters that change the size call updateGeometry so layouts ask for sizeHint again;
 * setters that only change the look just repaint. paintEvent reuses sizeHint to centre the
 * content.
 */
#include "TimelineLabelButton.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {
// Pixels between the symbol and the text, used only when both are present.
constexpr int kGap = 5;
}

TimelineLabelButton::TimelineLabelButton(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent), m_symbol(symbol), m_color(DT::textDim),
      m_font(Typography::font(TextStyle::caption)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void TimelineLabelButton::setLabel(const QString& label) {
    // Setting the same label again returns early, avoiding a relayout and repaint.
    if (label == text()) return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

void TimelineLabelButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void TimelineLabelButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void TimelineLabelButton::setCapsule(const QColor& fill, const QColor& outline, int padX,
                                     int padY) {
    m_fill = fill;
    m_outline = outline;
    m_padX = padX;
    m_padY = padY;
    updateGeometry();
    update();
}

void TimelineLabelButton::setLabelFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void TimelineLabelButton::setDrawOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

QSize TimelineLabelButton::sizeHint() const {
    const QFontMetrics fm(m_font);
    // The symbol takes a square whose side is the font's line height, or no room when there is no
    // symbol.
    const int icon = m_symbol.isEmpty() ? 0 : fm.height();
    const int textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    // For example, with height 16, text width 40 and padding 12 and 6, the hint is 16 + 5 + 40 +
    // 24 + 2 = 87 wide and 16 + 12 = 28 high.
    const int gap = icon && textW ? kGap : 0;
    // A pixel or two of slack: glyphs from a fallback font (the check mark) can round wider.
    return {icon + gap + textW + 2 * m_padX + 2, fm.height() + 2 * m_padY};
}

void TimelineLabelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRectF box = QRectF(rect());
    if (isDown()) {
        // Pressed: the whole label at 94 %, around its centre.
        p.translate(box.center());
        p.scale(0.94, 0.94);
        p.translate(-box.center());
    }
    // The capsule is drawn only when the fill or the outline is not fully transparent.
    if (m_fill.alpha() > 0 || m_outline.alpha() > 0) {
        // The half-pixel inset keeps the 1-pixel stroke inside the widget, and a radius of half
        // the height rounds the ends fully.
        const QRectF capsule = box.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.fillPath(path, m_fill);
        if (m_outline.alpha() > 0) p.strokePath(path, QPen(m_outline, 1));
    }
    const QFontMetrics fm(m_font);
    const QSize hint = sizeHint();
    // Content begins where a hint-wide block centred in the widget starts, past the left padding,
    // so a widget wider than its hint keeps the content centred.
    qreal x = box.left() + (box.width() - hint.width()) / 2 + m_padX;
    const qreal h = fm.height();
    const qreal y = box.top() + (box.height() - h) / 2;
    if (!m_symbol.isEmpty()) {
        Icons::paint(p, QRectF(x, y, h, h), m_symbol, m_color, m_font.pixelSize());
        // The gap is added only when text follows the symbol.
        x += h + (text().isEmpty() ? 0 : kGap);
    }
    if (!text().isEmpty()) {
        p.setFont(m_font);
        p.setPen(m_color);
        // The text gets the width left before the right padding and is elided in the middle when
        // it does not fit, as with a long music name within the button's 220-pixel maximum.
        const qreal room = box.right() - m_padX - x;
        p.drawText(QRectF(x, y, room, h), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(text(), Qt::ElideMiddle, int(room)));
    }
}

}  // namespace kelmora
