/*
 * Paints a button made of an optional symbol drawn by Icons and a one-line label in one colour,
 * with an optional rounded capsule behind them. Setters that change the footprint call
 * updateGeometry so layouts ask sizeHint again; colour, opacity and press-scale setters only
 * repaint. sizeHint adds the symbol side, the gap, the text's advance and the padding. paintEvent
 * reuses that hint to centre the content, or to start at the padding and elide the text when the
 * button is narrower. The button takes focus by Tab only and keeps a fixed size.
 */
#include "LabelButton.h"

#include <algorithm>

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

LabelButton::LabelButton(const QString& symbol, QWidget* parent)
    : QAbstractButton(parent),
      m_symbol(symbol),
      m_color(DT::textDim),
      m_font(Typography::font(TextStyle::caption)) {
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void LabelButton::setLabel(const QString& label) {
    // An unchanged label returns early so no relayout is asked for. The accessible name follows
    // the text, since the label is painted rather than held by a child widget.
    if (label == text()) return;
    setText(label);
    setAccessibleName(label);
    updateGeometry();
    update();
}

void LabelButton::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void LabelButton::setColor(const QColor& color) {
    m_color = color;
    update();
}

void LabelButton::setDisabledColor(const QColor& color) {
    m_disabledColor = color;
    update();
}

void LabelButton::setSymbolSize(int pixels) {
    m_symbolSize = pixels;
    updateGeometry();
    update();
}

void LabelButton::setGap(int pixels) {
    m_gap = pixels;
    updateGeometry();
    update();
}

void LabelButton::setPressScale(qreal scale) {
    m_pressScale = scale;
    update();
}

int LabelButton::symbolSide() const {
    if (m_symbol.isEmpty()) return 0;
    // No symbol takes no room at all. Without a set size, the symbol is as tall as the label's
    // line.
    return m_symbolSize > 0 ? m_symbolSize : QFontMetrics(m_font).height();
}

void LabelButton::setCapsule(const QColor& fill, const QColor& outline, int padX, int padY) {
    m_fill = fill;
    m_outline = outline;
    m_padX = padX;
    m_padY = padY;
    updateGeometry();
    update();
}

void LabelButton::setLabelFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

void LabelButton::setDrawOpacity(qreal opacity) {
    m_opacity = opacity;
    update();
}

QSize LabelButton::sizeHint() const {
    const QFontMetrics fm(m_font);
    const int icon = symbolSide();
    const int textW = text().isEmpty() ? 0 : fm.horizontalAdvance(text());
    // The gap counts only when both a symbol and text are present.
    const int gap = icon && textW ? m_gap : 0;
    // A pixel or two of slack: glyphs from a fallback font (the check mark) can round wider.
    return {icon + gap + textW + 2 * m_padX + 2, fm.height() + 2 * m_padY};
}

void LabelButton::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setOpacity(m_opacity);
    const QRectF box = QRectF(rect());
    // While held down, the painter is scaled around the centre, so capsule, symbol and text shrink
    // together.
    if (isDown() && m_pressScale != 1.0) {
        // Pressed: the whole label smaller, around its centre.
        p.translate(box.center());
        p.scale(m_pressScale, m_pressScale);
        p.translate(-box.center());
    }
    if (m_fill.alpha() > 0 || m_outline.alpha() > 0) {
        // The half-pixel inset keeps the 1 px hairline inside the widget. A radius of half the
        // height gives fully round ends.
        const QRectF capsule = box.adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath path;
        path.addRoundedRect(capsule, capsule.height() / 2, capsule.height() / 2);
        p.fillPath(path, m_fill);
        if (m_outline.alpha() > 0) p.strokePath(path, QPen(m_outline, 1));
    }
    const QFontMetrics fm(m_font);
    const QSize hint = sizeHint();
    const QColor color = !isEnabled() && m_disabledColor.isValid() ? m_disabledColor : m_color;
    // Centred when the label fits; narrower than its label (a width cap), it starts at the
    // padding and the text is cut to the room left.
    qreal x = box.left() + std::max<qreal>(0, (box.width() - hint.width()) / 2) + m_padX;
    const qreal h = fm.height();
    const qreal y = box.top() + (box.height() - h) / 2;
    if (!m_symbol.isEmpty()) {
        const qreal side = symbolSide();
        // The pixel size handed to Icons is the set symbol size, or else the label font's pixel
        // size.
        const int iconPixels = m_symbolSize > 0 ? m_symbolSize : m_font.pixelSize();
        Icons::paint(p, QRectF(x, box.top() + (box.height() - side) / 2, side, side), m_symbol,
                     color, iconPixels);
        // The gap is added only when a label follows the symbol.
        x += side + (text().isEmpty() ? 0 : m_gap);
    }
    if (!text().isEmpty()) {
        p.setFont(m_font);
        p.setPen(color);
        // The text's room runs from the current x to the right padding. It is elided in the middle
        // to fit that room, so a capped width shows both ends of the label.
        const qreal room = box.right() - m_padX - x;
        p.drawText(QRectF(x, y, room, h), Qt::AlignVCenter | Qt::AlignLeft,
                   fm.elidedText(text(), Qt::ElideMiddle, int(room)));
    }
}

}  // namespace kelmora
