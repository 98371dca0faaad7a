/*
 * Lays out and paints one label-and-value row. The label sits on the first line, and the value is
 * wrapped right-aligned into the width left after the label and the gap, capped at maxValueWidth.
 * fitLines wraps with QTextLayout. When the text takes more than maxLines lines, it
 * binary-searches how many characters to keep around a middle ellipsis. heightForWidth and
 * paintEvent both go through valueLines, so the height the layout reserves matches the lines
 * drawn. setValue calls updateGeometry because a new value can change the line count.
 */
#include "InfoRow.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QTextLayout>
#include <QtMath>

#include "DT.h"
#include "Typography.h"

namespace kelmora {

namespace {

// Pixels kept between the label's end and the widest value line.
constexpr int kGap = 8;

QFont rowFont() {
    return Typography::font(TextStyle::caption2);
}

// The lines of `text` wrapped into `width` (at word boundaries, else anywhere).
QStringList wrap(const QString& text, const QFont& font, qreal width, int limit) {
    // The layout owns nothing beyond this call; lines are copied out as substrings of `text`, so
    // the result is plain strings and not layout state.
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        // Trimming drops the space left at a word break, which would otherwise push a
        // right-aligned line one space short of the edge.
        lines.append(text.mid(line.textStart(), line.textLength()).trimmed());
        // One more than allowed is enough to know it does not fit.
        if (lines.size() > limit) break;
    }
    layout.endLayout();
    return lines;
}

}  // namespace

InfoRow::InfoRow(const QString& label, const QString& value, QWidget* parent)
    : QWidget(parent), m_label(label), m_value(value) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setToolTip(value);
}

void InfoRow::setValue(const QString& value) {
    m_value = value;
    setToolTip(value);
    updateGeometry();
    update();
}

QStringList InfoRow::fitLines(const QString& text, const QFont& font, int width) {
    // Empty text or no room gives one line as it is, so heightForWidth still reserves a single
    // line.
    if (text.isEmpty() || width <= 0) return {text};
    QStringList lines = wrap(text, font, width, maxLines);
    if (lines.size() <= maxLines) return lines;
    // Keep as much of both ends as fits around the ellipsis.
    const QString ellipsis = QStringLiteral("…");
    // `keep` counts the characters kept, excluding the ellipsis. Keeping the whole text is never
    // tried, since the whole text has already failed to fit.
    qsizetype low = 0, high = text.size() - 1;
    // If even the bare ellipsis needs more than maxLines lines, it is still what gets drawn.
    QStringList best = {ellipsis};
    while (low <= high) {
        const qsizetype keep = (low + high) / 2;
        // The head gets the odd character. For example, keep 19 gives 10 characters before the
        // ellipsis and 9 after it.
        const qsizetype head = (keep + 1) / 2;
        const QString candidate = text.left(head) + ellipsis + text.right(keep - head);
        const QStringList fitted = wrap(candidate, font, width, maxLines);
        // A fit means a longer cut may fit too, so the search moves up; otherwise it moves down.
        if (fitted.size() <= maxLines) {
            best = fitted;
            low = keep + 1;
        } else {
            high = keep - 1;
        }
    }
    return best;
}

int InfoRow::valueWidth(int rowWidth) const {
    const QFontMetricsF metrics(rowFont());
    const int labelWidth = qCeil(metrics.horizontalAdvance(m_label));
    // For example, a row of 240 px with a 50 px label gives 240 − 50 − 8 = 182, which is under the
    // 190 cap. The floor of 1 keeps fitLines wrapping instead of taking its no-room path.
    return qMax(1, qMin(maxValueWidth, rowWidth - labelWidth - kGap));
}

QStringList InfoRow::valueLines(int rowWidth) const {
    return fitLines(m_value, rowFont(), valueWidth(rowWidth));
}

int InfoRow::heightForWidth(int width) const {
    const QFontMetricsF metrics(rowFont());
    // At least one line, so an empty value still leaves room for the label.
    const int lines = int(qMax<qsizetype>(1, valueLines(width).size()));
    return qCeil(metrics.height() * lines);
}

QSize InfoRow::sizeHint() const {
    // The preferred width is 240, with the height that width's wrapping needs.
    return {240, heightForWidth(240)};
}

QSize InfoRow::minimumSizeHint() const {
    // The smallest row is one line tall, whatever the value's length.
    return {60, qCeil(QFontMetricsF(rowFont()).height())};
}

void InfoRow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QFont font = rowFont();
    p.setFont(font);
    const QFontMetricsF metrics(font);
    const qreal lineHeight = metrics.height();
    p.setPen(DT::textDim);
    p.drawText(QRectF(0, 0, width(), lineHeight), Qt::AlignLeft | Qt::AlignVCenter, m_label);
    p.setPen(DT::text);
    const QStringList lines = valueLines(width());
    // Value lines stack from the top, the first sharing the label's line. They are right-aligned,
    // and valueWidth keeps them clear of the label.
    for (int i = 0; i < lines.size(); ++i)
        p.drawText(QRectF(0, i * lineHeight, width(), lineHeight),
                   Qt::AlignRight | Qt::AlignVCenter, lines.at(i));
}

}  // namespace kelmora
