/*
 * Paints one cases-popover row and keeps its busy spinner in place. The constructor sets the title
 * as the button text, the detail as the accessible description and a plain tooltip holding both
 * (the title alone when the detail is empty). setReady and setBusy store state that markText and
 * paintEvent read. paintEvent works from the right: room for the spinner first, then the mark, and
 * the title and detail take the width that is left, elided. setBusy creates the spinner on first
 * use, and placeSpinner, also run on resize, keeps it at the right edge.
 */
#include "CaseRow.h"

#include <QPainter>
#include <cmath>

#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "app/design/PlainToolTip.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"
#include "app/library/ModelFit.h"
#include "app/window/HoverHighlight.h"

namespace kelmora {

namespace {

// Horizontal gap between the icon frame, the text block, the mark and the spinner.
constexpr int spacing = 10;
// Vertical gap between the title and the detail line.
constexpr int lineSpacing = 1;

QFont rowTitleFont() {
    return Typography::system(12, QFont::DemiBold);
}

QFont readyFont() {
    return Typography::font(TextStyle::caption2, QFont::Bold);
}

}  // namespace

CaseRow::CaseRow(const QString& title, const QString& detail, const Look& look, QWidget* parent)
    : QAbstractButton(parent), m_detail(detail), m_look(look) {
    setText(title);
    setAccessibleName(title);
    setAccessibleDescription(detail);
    setToolTip(
        plainToolTip(detail.isEmpty() ? title : title + QStringLiteral("\n") + detail));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    HoverHighlight::apply(this);
}

// Always repaints, even when neither value changed.
void CaseRow::setReady(bool ready, const QString& note) {
    m_ready = ready;
    m_note = note;
    update();
}

// Busy comes before readiness so the spinner replaces the mark. A row that is not ready and has an
// empty note shows nothing.
QString CaseRow::markText() const {
    if (m_busy) return QString();
    return m_ready ? QStringLiteral("Ready") : m_note;
}

// Leaving busy only hides the spinner; the widget is kept for the next time the kit is applied.
void CaseRow::setBusy(bool busy) {
    if (m_busy == busy) return;
    m_busy = busy;
    if (busy && !m_spinner) {
        m_spinner = new PhyllotaxisSpinner(12, this);
        m_spinner->setObjectName(QStringLiteral("caseRowSpinner"));
        m_spinner->setAttribute(Qt::WA_TransparentForMouseEvents);
    }
    if (m_spinner) m_spinner->setVisible(busy);
    placeSpinner();
    update();
}

void CaseRow::placeSpinner() {
    if (!m_spinner) return;
    const QSize size = m_spinner->sizeHint();
    // The spinner sits flush with the right padding and is centred vertically, the same spot
    // paintEvent keeps free.
    m_spinner->setGeometry(width() - m_look.padding.right() - size.width(),
                           (height() - size.height()) / 2, size.width(), size.height());
}

void CaseRow::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    placeSpinner();
}

QSize CaseRow::sizeHint() const {
    const QFontMetrics title(rowTitleFont());
    const QFontMetrics detail(Typography::system(m_look.detailSize));
    const int text = title.height() + lineSpacing + detail.height();
    // The height fits both text lines, with at least 18 px of content, plus the vertical padding.
    // With the default 7 px padding top and bottom, a 30 px text block gives a 44 px row. The
    // width is only a hint; the row expands to the popover's width.
    return {200, std::max(text, 18) + m_look.padding.top() + m_look.padding.bottom()};
}

void CaseRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF inner = QRectF(rect()).marginsRemoved(QMarginsF(m_look.padding));
    Icons::paint(p, QRectF(inner.left(), inner.top(), m_look.iconFrame, inner.height()),
                 m_look.icon, DT::accent, 13);

    qreal right = inner.right();
    // Space is kept for the spinner while busy; the mark is empty then, so only the spinner takes
    // room.
    if (m_busy && m_spinner) right -= m_spinner->sizeHint().width() + spacing;
    const QString mark = markText();
    if (!mark.isEmpty()) {
        const QFont font = m_ready ? readyFont() : Typography::system(9);
        const QFontMetricsF fm(font);
        // Rounded up to whole pixels so the mark's rectangle does not clip its last glyph.
        const qreal w = std::ceil(fm.horizontalAdvance(mark));
        p.setFont(font);
        p.setPen(m_ready ? DT::green : DT::textDim);
        p.drawText(QRectF(right - w, inner.top(), w, inner.height()),
                   Qt::AlignRight | Qt::AlignVCenter, mark);
        right -= w + spacing;
    }

    const qreal left = inner.left() + m_look.iconFrame + spacing;
    // Clamped at zero so that, if the mark and spinner take the whole width, the text is elided to
    // nothing instead of drawn in a reversed rectangle.
    const qreal width = std::max<qreal>(0, right - left);
    const QFontMetricsF title(rowTitleFont());
    const QFont detailFont = Typography::system(m_look.detailSize);
    const QFontMetricsF detail(detailFont);
    const qreal block = title.height() + lineSpacing + detail.height();
    // The title and detail together are centred vertically in the padded area.
    const qreal top = inner.top() + (inner.height() - block) / 2;
    p.setFont(rowTitleFont());
    p.setPen(DT::text);
    p.drawText(QRectF(left, top, width, title.height()), Qt::AlignLeft | Qt::AlignVCenter,
               title.elidedText(text(), Qt::ElideRight, width));
    p.setFont(detailFont);
    p.setPen(DT::textDim);
    p.drawText(QRectF(left, top + title.height() + lineSpacing, width, detail.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               detail.elidedText(m_detail, Qt::ElideRight, width));
    if (hasFocus()) {
        // The keyboard's row (the popover's menu keys move it).
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        // Inset by 0.6 px so the 1.2 px ring stays inside the row's edge.
        p.drawPath(Shape::rounded(HoverHighlight::cornerRadius).insetPath(QRectF(rect()), 0.6));
    }
}

}  // namespace kelmora
