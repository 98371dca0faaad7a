/*
 * Paints a status line itself: an optional icon glyph, then a caption, both in one colour. Its
 * layout answers depend on the wrapping flag. On one line the height is fixed and the text is
 * elided to the width; when wrapped, the widget reports height-for-width and paints word-wrapped
 * text. setStatus and setWrapping both call updateGeometry, because every size hint is computed
 * from the current symbol, text and mode.
 */
#include "StatusSlot.h"

#include <QPainter>
#include <QtMath>

#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr qreal symbolSize = 10;
constexpr int gap = 4;

QFont captionFont() {
    return Typography::font(TextStyle::caption2);
}

int symbolSide() {
    return qCeil(Icons::glyphPixels(symbolSize));
}

}  // namespace

StatusSlot::StatusSlot(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("statusSlot"));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
}

void StatusSlot::setStatus(const QString& symbol, const QString& text, const QColor& color) {
    // Input equal to the current status returns early, so repeated calls trigger no relayout or
    // repaint.
    if (symbol == m_symbol && text == m_text && color == m_color) return;
    m_symbol = symbol;
    m_text = text;
    m_color = color;
    setToolTip(text);
    setAccessibleName(text);
    updateGeometry();
    update();
}

void StatusSlot::setWrapping(bool wrapping) {
    if (wrapping == m_wrapping) return;
    m_wrapping = wrapping;
    QSizePolicy policy(QSizePolicy::Preferred,
                       wrapping ? QSizePolicy::Preferred : QSizePolicy::Fixed);
    policy.setHeightForWidth(wrapping);
    setSizePolicy(policy);
    updateGeometry();
    update();
}

namespace {

// The horizontal space taken before the text: the glyph's side plus the gap, or 0 when there is no
// symbol.
int lead(const QString& symbol) {
    return symbol.isEmpty() ? 0 : symbolSide() + gap;
}

constexpr int textFlags = Qt::AlignLeft | Qt::AlignVCenter;

}  // namespace

QString StatusSlot::shownText() const {
    if (m_wrapping) return m_text;
    return QFontMetrics(captionFont()).elidedText(m_text, Qt::ElideRight, width() - lead(m_symbol));
}

QSize StatusSlot::sizeHint() const {
    const QFontMetrics fm(captionFont());
    const int width = lead(m_symbol) + fm.horizontalAdvance(m_text) + 8;
    return {width, m_wrapping ? heightForWidth(width) : std::max(fm.height(), symbolSide())};
}

QSize StatusSlot::minimumSizeHint() const {
    const QFontMetrics fm(captionFont());
    // Lets a layout shrink the slot far below its text's width; the text is then elided instead of
    // forcing the bar wider.
    return {lead(m_symbol) + 24, std::max(fm.height(), symbolSide())};
}

int StatusSlot::heightForWidth(int width) const {
    const QFontMetrics fm(captionFont());
    // Keeping at least 1 pixel of room keeps the measured rectangle valid when the width is
    // smaller than the lead. The 100000-pixel height leaves the wrap unconstrained.
    const int room = std::max(1, width - lead(m_symbol));
    const int text =
        fm.boundingRect(QRect(0, 0, room, 100000), textFlags | Qt::TextWordWrap, m_text).height();
    return std::max({text, fm.height(), symbolSide()});
}

void StatusSlot::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QFontMetrics fm(captionFont());
    qreal x = 0;
    if (!m_symbol.isEmpty()) {
        const int side = symbolSide();
        // Beside the first line of a wrapped text.
        const qreal top = m_wrapping ? (fm.height() - side) / 2.0 : (height() - side) / 2.0;
        // Clamped at 0 so that a glyph taller than the line is not pushed above the top edge.
        Icons::paint(p, QRectF(0, std::max<qreal>(0, top), side, side), m_symbol, m_color,
                     symbolSize);
        x = side + gap;
    }
    p.setFont(captionFont());
    p.setPen(m_color);
    const int room = int(width() - x);
    if (m_wrapping)
        p.drawText(QRectF(x, 0, room, height()), Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   m_text);
    else
        p.drawText(QRectF(x, 0, room, height()), textFlags,
                   fm.elidedText(m_text, Qt::ElideRight, room));
}

}  // namespace kelmora
