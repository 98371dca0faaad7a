/*
 * Lays out equal segments across a capsule bar, keeps a glass pill on the segment whose value
 * matches the selection, and turns clicks, hover and arrow keys into selection changes. All
 * geometry is recomputed from the current widget rect on each call. movePill alone sets m_hasPill,
 * either jumping the spring to the target or sliding it from the last shown rect; while the spring
 * runs, pillRect reads its two values.
 */
#include "GlassTabs.h"

#include <QKeyEvent>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QtMath>

#include "DT.h"
#include "Glass.h"
#include "Spring.h"
#include "Typography.h"

namespace kelmora {
namespace {

constexpr qreal kPadding = 4;       // around the row of segments
constexpr qreal kSpacing = 5;       // between segments
constexpr qreal kLabelPadding = 7;  // above and below a title
// Titles never shrink below this; what still does not fit is elided in paintEvent.
constexpr qreal kMinTitleScale = 0.7;

// The selected title is bolder and wider, so size hints measure with it.
QFont titleBaseFont(bool selected) {
    return Typography::font(TextStyle::caption, selected ? QFont::DemiBold : QFont::Normal);
}

}  // namespace

GlassTabs::GlassTabs(QWidget* parent)
    : QWidget(parent), m_pill(new SpringAnimation(0.35, 1.0, this)) {
    setAttribute(Qt::WA_Hover);
    setMouseTracking(true);
    setFocusPolicy(Qt::TabFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    connect(m_pill, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
}

GlassTabs::GlassTabs(QList<Item> items, QVariant selection, QWidget* parent) : GlassTabs(parent) {
    // Items go first so the selection can find its segment.
    setItems(std::move(items));
    setSelection(selection);
}

void GlassTabs::setItems(QList<Item> items) {
    if (items == m_items) return;
    m_items = std::move(items);
    updateGeometry();
    // The old pill rect belongs to the old items, so the pill jumps to its new place, or hides if
    // nothing matches.
    movePill(false, {});
    update();
}

void GlassTabs::setSelection(const QVariant& value) {
    // QVariant equality can hold across different types, so a change of type alone still counts as
    // a new selection.
    if (m_selection == value && m_selection.metaType() == value.metaType()) return;
    const QRectF from = pillRect();
    m_selection = value;
    movePill(isVisible(), from);
    update();
    emit selectionChanged();
}

std::optional<int> GlassTabs::selectedIndex() const {
    for (int i = 0; i < m_items.size(); ++i)
        if (m_items[i].value == m_selection) return i;
    return std::nullopt;
}

QList<QRectF> GlassTabs::segmentRects() const {
    QList<QRectF> rects;
    const int n = int(m_items.size());
    if (n == 0) return rects;
    const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // The segments share the row equally.
    const qreal w = qMax<qreal>(0, (inner.width() - kSpacing * (n - 1)) / n);
    for (int i = 0; i < n; ++i)
        rects.append(QRectF(inner.left() + i * (w + kSpacing), inner.top(), w, inner.height()));
    return rects;
}

QRectF GlassTabs::pillRect() const {
    if (!m_hasPill) return {};
    // At rest the pill simply sits on the selected segment; only a slide has its own position.
    if (!m_pill->isRunning()) return segmentRects().value(*selectedIndex());
    const QRectF inner = QRectF(rect()).adjusted(kPadding, kPadding, -kPadding, -kPadding);
    // Value 0 is the pill's left edge and value 1 its width, as movePill feeds them.
    return QRectF(m_pill->value(0), inner.top(), m_pill->value(1), inner.height());
}

void GlassTabs::movePill(bool animated, const QRectF& from) {
    const auto index = selectedIndex();
    if (!index) {
        m_hasPill = false;
        return;
    }
    const QRectF target = segmentRects().value(*index);
    const std::vector<double> values{target.left(), target.width()};
    // The pill slides only from where it was shown; a pill that was not shown appears in place.
    if (animated && !from.isEmpty()) {
        // A running slide is retargeted from where it is; only a resting spring is first placed at
        // the old rect.
        if (!m_pill->isRunning()) m_pill->jumpTo({from.left(), from.width()});
        m_pill->animateTo(values);
    } else {
        m_pill->jumpTo(values);
    }
    m_hasPill = true;
}

void GlassTabs::settle() {
    if (!m_hasPill) return;
    const QRectF target = segmentRects().value(*selectedIndex());
    m_pill->jumpTo({target.left(), target.width()});
}

QFont GlassTabs::titleFont(int index) const {
    const bool selected = selectedIndex() == index;
    QFont f = titleBaseFont(selected);
    const QRectF seg = segmentRects().value(index);
    // 8 px matches the 4 px text inset on each side in paintEvent.
    const qreal available = seg.width() - 8;
    const qreal needed = QFontMetricsF(f).horizontalAdvance(m_items.value(index).title);
    if (needed > available && needed > 0) {
        // Example: a 13 px caption needing 80 px in 60 px scales by 0.75 to 9 px; in 40 px, 0.5 is
        // raised to 0.7.
        const qreal scale = qMax(kMinTitleScale, available / needed);
        f.setPixelSize(qMax(1, int(std::floor(f.pixelSize() * scale))));
    }
    return f;
}

QSize GlassTabs::sizeHint() const {
    const QFontMetrics fmSelected(titleBaseFont(true));
    int widest = 0;
    for (const Item& item : m_items)
        widest = qMax(widest, fmSelected.horizontalAdvance(item.title));
    const int n = qMax(1, int(m_items.size()));
    // Every segment gets the widest title plus 20 px: two items, widest 50, give 8 + 140 + 5 =
    // 153.
    const int w = int(kPadding * 2 + n * (widest + 20) + (n - 1) * kSpacing);
    return {w, minimumSizeHint().height()};
}

QSize GlassTabs::minimumSizeHint() const {
    const int h =
        qCeil(QFontMetricsF(titleBaseFont(true)).height() + kLabelPadding * 2 + kPadding * 2);
    const int n = qMax(1, int(m_items.size()));
    // At least one segment, so an empty bar still has a size; a segment gets at least 24 px.
    return {int(kPadding * 2 + n * 24 + (n - 1) * kSpacing), h};
}

// The selected segment's glass pill (GlassSegFill): material, accent, a top-lit sheen, a white
// hairline and a soft accent shadow.
void GlassTabs::paintPill(QPainter& p, const QRectF& pill) const {
    const Shape capsule = Shape::capsule();
    const QPainterPath path = capsule.path(pill);
    Glass::paintShadow(p, path, DT::alpha(DT::accent, 0.35), 5, QPointF(0, 2));
    Glass::paintMaterial(p, path);
    p.setPen(Qt::NoPen);
    p.setBrush(DT::alpha(DT::accent, 0.55));
    p.drawPath(path);
    QLinearGradient sheen(pill.topLeft(), pill.bottomLeft());
    sheen.setColorAt(0, DT::white(0.35));
    sheen.setColorAt(0.5, DT::white(0.05));
    sheen.setColorAt(1, DT::white(0));
    p.setBrush(sheen);
    p.drawPath(path);
    Glass::paintInnerBorder(p, pill, capsule, DT::white(0.3), 0.8);
}

void GlassTabs::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF bar = rect();
    const Shape capsule = Shape::capsule();
    const QPainterPath barPath = capsule.path(bar);

    p.setPen(Qt::NoPen);
    p.setBrush(DT::white(0.05));
    p.drawPath(barPath);

    p.save();
    // The clip keeps the pill's shadow and the hover fills inside the bar.
    p.setClipPath(barPath);
    if (m_hasPill) paintPill(p, pillRect());

    const QList<QRectF> segs = segmentRects();
    const auto selected = selectedIndex();
    for (int i = 0; i < segs.size(); ++i) {
        const bool isSelected = selected == i;
        const QRectF seg = segs[i];
        if (!isSelected && i == m_hovered) {
            // A whisper of hover so the bar feels alive under the pointer.
            p.setPen(Qt::NoPen);
            p.setBrush(DT::white(0.04));
            p.drawPath(capsule.path(seg));
        }
        const QFont f = titleFont(i);
        p.setFont(f);
        p.setPen(isSelected ? QColor(Qt::white) : DT::textDim);
        const QRectF textBox = seg.adjusted(4, 0, -4, 0);
        const QString text =
            QFontMetricsF(f).elidedText(m_items[i].title, Qt::ElideRight, textBox.width());
        p.drawText(textBox, Qt::AlignCenter | Qt::TextSingleLine, text);
    }
    p.restore();
    Glass::paintInnerBorder(p, bar, capsule, DT::white(0.1), 1);

    if (hasFocus() && selected) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.8), 1.2));
        p.setBrush(Qt::NoBrush);
        p.drawPath(capsule.insetPath(segs[*selected], -1));
    }
}

int GlassTabs::segmentAt(QPointF pos) const {
    const QList<QRectF> segs = segmentRects();
    for (int i = 0; i < segs.size(); ++i) {
        // The gaps between segments belong to the nearer one, so no click falls through.
        if (segs[i].adjusted(-kSpacing / 2, -kPadding, kSpacing / 2, kPadding).contains(pos))
            return i;
    }
    return -1;
}

void GlassTabs::mousePressEvent(QMouseEvent* e) {
    if (e->button() != Qt::LeftButton) return QWidget::mousePressEvent(e);
    const int i = segmentAt(e->position());
    if (i < 0) return;
    const QVariant value = m_items[i].value;
    // selectionChanged fires only on a real change; activated fires on every click.
    setSelection(value);
    emit activated(value);
}

void GlassTabs::mouseMoveEvent(QMouseEvent* e) {
    const int i = segmentAt(e->position());
    if (i != m_hovered) {
        m_hovered = i;
        update();
    }
    QWidget::mouseMoveEvent(e);
}

void GlassTabs::leaveEvent(QEvent* e) {
    m_hovered = -1;
    update();
    QWidget::leaveEvent(e);
}

void GlassTabs::keyPressEvent(QKeyEvent* e) {
    if (m_items.isEmpty() || (e->key() != Qt::Key_Left && e->key() != Qt::Key_Right))
        return QWidget::keyPressEvent(e);
    const int n = int(m_items.size());
    // With no selection, Left starts past the end and Right before the start, picking the last or
    // first segment.
    const int current = selectedIndex().value_or(e->key() == Qt::Key_Left ? n : -1);
    // Clamped, not wrapped: at an end the selection stays, but activated is still emitted.
    const int next = qBound(0, current + (e->key() == Qt::Key_Left ? -1 : 1), n - 1);
    setSelection(m_items[next].value);
    emit activated(m_items[next].value);
}

void GlassTabs::resizeEvent(QResizeEvent* e) {
    QWidget::resizeEvent(e);
    // The segment geometry changed, so the pill snaps to its new place.
    movePill(false, {});
}

void GlassTabs::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    // A bar coming on screen shows its pill in place rather than sliding.
    movePill(false, {});
}

}  // namespace kelmora
