/*
 * Lays out and paints the timeline content from TimelineState, and turns pointer gestures into
 * state edits. Horizontal positions are seconds × pps. The widget fixes its own size to the
 * content on item and view changes, and repaints on title, selection and playhead changes. A press
 * is classified once, as scrub, clip, trim, title or music, by hit tests using the same rectangles
 * the painter draws. Moves then act by that class, and release completes it, with m_moved telling
 * a click from a drag.
 */
#include "TimelineCanvas.h"

#include <QLineF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <cmath>
#include <utility>

#include "TimelineState.h"
#include "app/design/DT.h"
#include "app/design/Typography.h"

namespace kelmora {

TimelineCanvas::TimelineCanvas(TimelineState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("timelineCanvas"));
    // The background fill is 25% black, so what lies beneath must show through.
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    for (auto signal : {&TimelineState::itemsChanged, &TimelineState::viewChanged})
        connect(&state, signal, this, &TimelineCanvas::relayout);
    for (auto signal : {&TimelineState::titlesChanged, &TimelineState::selectionChanged,
                        &TimelineState::playheadChanged})
        connect(&state, signal, this, qOverload<>(&QWidget::update));
    // Sizes the widget once at construction, before any signal fires.
    relayout();
}

void TimelineCanvas::setMusicLane(LanePainter paint, std::function<void()> click) {
    m_musicPaint = std::move(paint);
    m_musicClick = std::move(click);
    update();
}

double TimelineCanvas::contentWidth() const {
    // Leaves 200 points past the end and is at least 600 wide; 30 s at 20 pps gives 800.
    return std::max(m_state.total() * m_state.pps() + 200, 600.0);
}

QSize TimelineCanvas::sizeHint() const {
    return {int(std::ceil(contentWidth())), int(contentH)};
}

void TimelineCanvas::relayout() {
    setFixedSize(sizeHint());
    update();
}

QRectF TimelineCanvas::clipRect(int i) const {
    const auto& items = m_state.items();
    // An out-of-range index yields an empty rect, which contains no point, so hit tests pass over
    // it.
    if (i < 0 || i >= items.size()) return {};
    double x = m_state.startOf(i) * m_state.pps();
    // Only the clip being dragged is offset by the live drag distance; the others keep their start
    // positions.
    if (m_state.dragIndex() == i) x += m_state.dragDX();
    const double w = std::max(items[i].length() * m_state.pps(), Timeline::minBlockWidth);
    return {x, clipLaneY, w, Timeline::trackH};
}

QRectF TimelineCanvas::titleRect(int i) const {
    const auto& titles = m_state.titles();
    if (i < 0 || i >= titles.size()) return {};
    const TLTitle& t = titles[i];
    const double pps = m_state.pps();
    // The width runs from start to effectiveEnd at the timeline total, with a minimum. A negative
    // start is pinned to x = 0 while the width is unchanged.
    const double w = std::max((t.effectiveEnd(m_state.total()) - t.start) * pps,
                              Timeline::minTitleWidth);
    return {std::max(t.start, 0.0) * pps, titleLaneY, w, Timeline::titleH};
}

QRectF TimelineCanvas::musicLaneRect() const {
    // The lane spans the timeline length and is at least 40 points wide, so it still has a hit
    // area on an empty timeline.
    return {0, musicLaneY, std::max(m_state.total() * m_state.pps(), 40.0), Timeline::trackH};
}

// --- Painting ------------------------------------------------------------------------------------

void TimelineCanvas::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), DT::black(0.25));
    // The paint order sets the stacking: ruler, clips, titles, the music lane, then the playhead
    // over all.
    paintRuler(p);
    paintClips(p);
    paintTitles(p);
    if (m_musicPaint) {
        // save and restore keep the music painter's pen, brush and clip changes from reaching the
        // playhead.
        p.save();
        m_musicPaint(p, musicLaneRect());
        p.restore();
    }
    paintPlayhead(p);
}

void TimelineCanvas::paintRuler(QPainter& p) const {
    const double pps = m_state.pps();
    const int step = Timeline::rulerStep(pps);
    p.setFont(Typography::system(8));
    // Draws one tick every step seconds, with the step taken from rulerStep for the current zoom,
    // until past the widget's width.
    for (int s = 0; s * pps < width(); s += step) {
        const double x = s * pps;
        p.setPen(QPen(DT::white(0.25), 1));
        p.drawLine(QPointF(x, Timeline::rulerH - 6), QPointF(x, Timeline::rulerH));
        p.setPen(DT::white(0.4));
        // The 60-wide label box is centred 16 points right of its tick.
        const QRectF label(x + 16 - 30, 8 - 6, 60, 12);
        p.drawText(label, Qt::AlignCenter, Timeline::tc(s));
    }
}

void TimelineCanvas::paintClips(QPainter& p) const {
    const auto& items = m_state.items();
    auto draw = [&](int i) {
        const TLClip& c = items[i];
        const QRectF r = clipRect(i);
        QPainterPath shape;
        shape.addRoundedRect(r, 7, 7);
        p.save();
        p.setClipPath(shape);
        // A clip without a poster gets a null image from value() and falls back to the card fill.
        const QImage poster = m_state.posters().value(c.url);
        if (poster.isNull()) {
            p.fillRect(r, DT::card);
        } else {
            // Fill the block, cropping what sticks out.
            const QSizeF fill = QSizeF(poster.size()).scaled(r.size(), Qt::KeepAspectRatioByExpanding);
            const QRectF target(r.center().x() - fill.width() / 2,
                                r.center().y() - fill.height() / 2, fill.width(), fill.height());
            p.drawImage(target, poster);
        }
        p.fillRect(r, DT::black(0.15));
        const bool selected = m_state.selected() == c.id;
        if (selected) {
            const QColor bar = DT::alpha(DT::accent, 0.8);
            // A selected clip shows a 3-point bar centred in each handle zone, where trims take
            // hold.
            p.fillRect(QRectF(r.left() + (handleW - 3) / 2, r.top(), 3, r.height()), bar);
            p.fillRect(QRectF(r.right() - handleW + (handleW - 3) / 2, r.top(), 3, r.height()), bar);
        }
        p.restore();
        // The border inside the shape.
        const double bw = selected ? 2 : 1;
        p.setPen(QPen(selected ? DT::accent : DT::white(0.18), bw));
        p.setBrush(Qt::NoBrush);
        // The rect is inset by half the pen width so the stroke lies inside the rounded shape, and
        // the radius shrinks to match.
        p.drawRoundedRect(r.adjusted(bw / 2, bw / 2, -bw / 2, -bw / 2), 7 - bw / 2, 7 - bw / 2);
    };
    const std::optional<int> dragged = m_state.dragIndex();
    // With no drag, dragged is empty and compares unequal to every index, so every clip is drawn
    // here.
    for (int i = 0; i < items.size(); ++i)
        if (dragged != i) draw(i);
    // The bounds check keeps a stale drag index from reading past the item list.
    if (dragged && *dragged < items.size()) draw(*dragged);  // the moving block on top
}

void TimelineCanvas::paintTitles(QPainter& p) const {
    p.fillRect(QRectF(0, titleLaneY, width(), Timeline::titleH), DT::white(0.03));
    const auto& titles = m_state.titles();
    const std::optional<int> selected = m_state.selectedTitleIndex();
    p.setFont(Typography::system(10, QFont::DemiBold));
    for (int i = 0; i < titles.size(); ++i) {
        const QRectF r = titleRect(i);
        const bool isSelected = selected == i;
        QPainterPath shape;
        shape.addRoundedRect(r, 5, 5);
        p.fillPath(shape, DT::alpha(DT::accent, isSelected ? 0.95 : 0.55));
        if (isSelected) {
            p.setPen(QPen(Qt::white, 1));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r.adjusted(0.5, 0.5, -0.5, -0.5), 4.5, 4.5);
        }
        // An empty title still shows a "Title" placeholder here, whereas the preview skips blank
        // titles.
        const QString label = titles[i].text.isEmpty() ? QStringLiteral("Title") : titles[i].text;
        const QRectF textBox = r.adjusted(6, 0, -6, 0);
        p.setPen(Qt::white);
        // Newlines become spaces so multi-line titles fit the one-line block, which is then elided
        // at the right.
        const QString oneLine = QString(label).replace(QLatin1Char('\n'), QLatin1Char(' '));
        p.drawText(textBox, Qt::AlignVCenter | Qt::AlignLeft,
                   p.fontMetrics().elidedText(oneLine, Qt::ElideRight, int(textBox.width())));
    }
}

void TimelineCanvas::paintPlayhead(QPainter& p) const {
    // Draws a 2-point line with a 10-wide downward triangle centred on x + 1.
    const double x = m_state.playhead() * m_state.pps();
    p.fillRect(QRectF(x, 0, 2, playheadH), DT::accent);
    QPainterPath tip;
    tip.moveTo(x + 1 - 5, 0);
    tip.lineTo(x + 1 + 5, 0);
    tip.lineTo(x + 1, 7);
    tip.closeSubpath();
    p.fillPath(tip, DT::accent);
}

// --- Pointer -------------------------------------------------------------------------------------

void TimelineCanvas::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    const QPointF at = event->position();
    m_pressAt = at;
    m_moved = false;
    m_press = Press::scrub;
    m_pressIndex = -1;
    const auto& items = m_state.items();
    // Clips are tested last to first, so the one drawn on top wins an overlap. Clips are tested
    // before titles and the music lane.
    for (int i = int(items.size()) - 1; i >= 0; --i) {
        const QRectF r = clipRect(i);
        if (!r.contains(at)) continue;
        m_pressIndex = i;
        // The handles are the first and last handleW points. In a block narrower than 20 points,
        // the left trim wins where the zones overlap.
        if (at.x() < r.left() + handleW) m_press = Press::trimLeft;
        else if (at.x() >= r.right() - handleW) m_press = Press::trimRight;
        else m_press = Press::clip;
        return;
    }
    for (int i = int(m_state.titles().size()) - 1; i >= 0; --i) {
        if (titleRect(i).contains(at)) {
            m_press = Press::title;
            m_pressIndex = i;
            return;
        }
    }
    // The music lane takes a press only when a click handler is set; otherwise the press falls
    // through to a scrub.
    if (m_musicClick && musicLaneRect().contains(at)) {
        m_press = Press::music;
        return;
    }
    // Scrubbing on the press itself makes a plain click jump the playhead.
    m_state.scrub(at.x());
}

void TimelineCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF at = event->position();
    // dx is measured from the press point, not the previous move, so dragClip and trimBy get the
    // whole offset each time.
    const double dx = at.x() - m_pressAt.x();
    const double distance = QLineF(at, m_pressAt).length();
    switch (m_press) {
    case Press::scrub:
        // A scrub does nothing while the state reports a clip drag.
        if (!m_state.dragIndex()) m_state.scrub(at.x());
        break;
    case Press::clip:
        // Once past the 4-point threshold the drag keeps going, even if the pointer comes back
        // near its start.
        if (m_moved || distance >= dragStart) {
            m_moved = true;
            m_state.dragClip(m_pressIndex, dx);
        }
        break;
    case Press::trimLeft:
    case Press::trimRight:
        if (!m_moved && distance >= trimStart) {
            m_moved = true;
            // beginTrim runs once per press, at the 10-point threshold, before any trimBy.
            m_state.beginTrim(m_pressIndex, m_press == Press::trimLeft);
        }
        if (m_moved) m_state.trimBy(dx);
        break;
    case Press::title:
    case Press::music:
    case Press::none:
        break;
    }
}

void TimelineCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return;
    // The press is reset before the handlers run, so moves after release do nothing until the next
    // press.
    const Press press = std::exchange(m_press, Press::none);
    switch (press) {
    case Press::clip:
    case Press::trimLeft:
    case Press::trimRight:
        // A press that never passed its threshold counts as a click, whether it landed on a handle
        // or on the body.
        if (!m_moved) m_state.clickClip(m_pressIndex);
        else if (press == Press::clip) m_state.endDrag();
        else m_state.endTrim();
        break;
    case Press::title:
        m_state.selectTitle(m_pressIndex);
        break;
    case Press::music:
        if (m_musicClick) m_musicClick();
        break;
    case Press::scrub:
    case Press::none:
        break;
    }
    m_moved = false;
}

}  // namespace kelmora
