/*
 * Draws a selectable button as a filled rounded shape with an optional symbol and centred text.
 * sizeHint measures the text at the weight it has when selected, drawnFont shrinks the font
 * stepwise to the current width, and paintEvent picks colours from look, selection and enabled
 * state, then draws with that font.
 */
#include "ChoiceChip.h"

#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

constexpr int kPadding = 10;
constexpr int kSymbolSide = 14;
constexpr int kSymbolGap = 6;

}  // namespace

ChoiceChip::ChoiceChip(Look look, const QString& text, QWidget* parent)
    : QAbstractButton(parent), m_look(look), m_font(Typography::font(TextStyle::callout)) {
    setText(text);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    // Capsules are shorter and keep a fixed width; cards stretch across their row.
    if (look == Look::capsule) m_minHeight = 26;
    setSizePolicy(look == Look::card ? QSizePolicy::Expanding : QSizePolicy::Fixed,
                  QSizePolicy::Fixed);
}

void ChoiceChip::setSelected(bool selected) {
    if (m_selected == selected) return;
    m_selected = selected;
    update();
}

void ChoiceChip::setSymbol(const QString& symbol) {
    m_symbol = symbol;
    updateGeometry();
    update();
}

void ChoiceChip::setTextFont(const QFont& font) {
    m_font = font;
    updateGeometry();
    update();
}

QSize ChoiceChip::sizeHint() const {
    QFont f = m_font;
    // A selected card draws semibold, so the hint measures that weight; the 2 extra pixels match
    // the slack paintEvent gives the text.
    if (m_look == Look::card && m_selected) f.setWeight(QFont::DemiBold);
    const int textWidth = int(std::ceil(QFontMetricsF(f).horizontalAdvance(text())));
    const int symbol = m_symbol.isEmpty() ? 0 : kSymbolSide + kSymbolGap;
    return {textWidth + symbol + 2 * kPadding + 2, m_minHeight};
}

QSize ChoiceChip::minimumSizeHint() const {
    // A capsule never shrinks below its full text; a card may, down to 20 pixels of text room,
    // then shrinks its font or elides.
    if (m_look == Look::capsule) return sizeHint();
    return {2 * kPadding + 20, m_minHeight};
}

QFont ChoiceChip::drawnFont() const {
    QFont f = m_font;
    if (m_look == Look::card && m_selected) f.setWeight(QFont::DemiBold);
    const int symbol = m_symbol.isEmpty() ? 0 : kSymbolSide + kSymbolGap;
    const int room = width() - 2 * kPadding - symbol;
    const qreal full = f.pixelSize() > 0 ? f.pixelSize() : f.pointSizeF();
    // Steps down by 5 % and returns the first size whose text fits the room, or the last one tried
    // when the next step would fall below 80 %.
    for (qreal scale = 1.0; scale >= 0.8; scale -= 0.05) {
        QFont tried = f;
        // Pixel-sized fonts scale in whole pixels, never below 1; point-sized ones scale
        // fractionally.
        if (f.pixelSize() > 0)
            tried.setPixelSize(std::max(1, int(std::round(full * scale))));
        else
            tried.setPointSizeF(full * scale);
        if (QFontMetricsF(tried).horizontalAdvance(text()) <= room || scale - 0.05 < 0.8)
            return tried;
    }
    return f;
}

void ChoiceChip::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    // Insetting half a pixel puts the 1-pixel border on pixel centres so it draws crisp and whole.
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = m_look == Look::capsule ? box.height() / 2 : 8;
    QPainterPath path;
    path.addRoundedRect(box, radius, radius);

    QColor fill = DT::card, border = DT::stroke, ink = DT::text;
    bool drawBorder = true;
    if (m_look == Look::card) {
        if (m_selected) {
            fill = DT::accent;
            ink = Qt::white;
            drawBorder = false;
        }
    } else {
        ink = DT::textDim;
        if (m_selected) {
            fill = DT::alpha(DT::accent, 0.22);
            border = DT::alpha(DT::accent, 0.5);
            ink = DT::accent;
        }
    }
    if (!isEnabled()) ink = DT::alpha(ink, 0.5);
    p.fillPath(path, fill);
    if (drawBorder) {
        p.setPen(QPen(border, 1));
        p.drawPath(path);
    }

    const QFont f = drawnFont();
    const QFontMetricsF fm(f);
    const int symbol = m_symbol.isEmpty() ? 0 : kSymbolSide + kSymbolGap;
    const qreal room = width() - 2 * kPadding - symbol;
    const qreal advance = fm.horizontalAdvance(text());
    // Elided only when it truly does not fit (fractional widths, no rounding down).
    const qreal textWidth = std::min(advance, room);
    // Centres symbol and text together: width 120, text 60 and symbol 20 start the symbol at 20
    // and the text at 40.
    const qreal left = (width() - textWidth - symbol) / 2.0;
    if (!m_symbol.isEmpty())
        Icons::paint(p, QRectF(left, (height() - kSymbolSide) / 2.0, kSymbolSide, kSymbolSide),
                     m_symbol, ink, kSymbolSide);
    p.setFont(f);
    p.setPen(ink);
    const QString shown = advance <= room ? text() : fm.elidedText(text(), Qt::ElideRight, room);
    // The rectangle gets 2 spare pixels and no clipping so glyph overhang is not cut off.
    p.drawText(QRectF(left + symbol, 0, textWidth + 2, height()),
               Qt::AlignVCenter | Qt::AlignLeft | Qt::TextDontClip, shown);
}

}  // namespace kelmora
