/*
 * Keeps the latest frame pushed by the state's preview player and paints it letterboxed on black
 * inside a rounded clip, with every title whose span covers the playhead drawn over it. A new
 * frame stores the image and schedules a repaint. Title, playhead and item changes only schedule a
 * repaint, because paintEvent reads everything else from the state each time. visibleTitles uses
 * the same span test as the painter.
 */
#include "PreviewSurface.h"

#include <QPainter>
#include <QPainterPath>

#include "TimelinePreview.h"
#include "TimelineState.h"
#include "app/design/DT.h"
#include "app/design/Typography.h"

namespace kelmora {

PreviewSurface::PreviewSurface(TimelineState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("timelinePreview"));
    setMinimumSize(160, 90);
    // Its rounded corners are painted in the editor's background, so each new frame repaints
    // this widget alone.
    setAttribute(Qt::WA_OpaquePaintEvent);
    connect(state.preview(), &TimelinePreview::frameChanged, this,
            [this](const QImage& frame) {
                m_frame = frame;
                update();
            });
    // qOverload picks the no-argument update slot for each of these state signals.
    for (auto signal : {&TimelineState::titlesChanged, &TimelineState::playheadChanged,
                        &TimelineState::itemsChanged})
        connect(&state, signal, this, qOverload<>(&QWidget::update));
}

QStringList PreviewSurface::visibleTitles() const {
    QStringList out;
    const double t = m_state.playhead();
    const double total = m_state.total();
    for (const TLTitle& title : m_state.titles()) {
        if (title.text.trimmed().isEmpty()) continue;
        // The span is half-open: a title ending at 5 s is gone at exactly 5 s, so back-to-back
        // titles never show together.
        if (t >= title.start && t < title.effectiveEnd(total)) out.append(title.text);
    }
    return out;
}

void PreviewSurface::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The background fill comes first so the corners outside the rounded clip match the editor, as
    // this widget is marked opaque.
    p.fillRect(rect(), DT::bg);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), radius, radius);
    p.setClipPath(shape);
    p.fillRect(rect(), Qt::black);
    QRectF picture = rect();
    // With no segments in the plan the frame is not drawn and the area stays black; picture then
    // stays the whole widget, so titles still place against it.
    if (!m_frame.isNull() && !m_state.plan().segments.isEmpty()) {
        // Example: a 1920×1080 frame in a 400×300 widget scales to 400×225 and sits 37.5 points
        // down.
        const QSizeF fit = QSizeF(m_frame.size()).scaled(size(), Qt::KeepAspectRatio);
        picture = QRectF((width() - fit.width()) / 2, (height() - fit.height()) / 2, fit.width(),
                         fit.height());
        p.drawImage(picture, m_frame);
    }
    // Titles over the picture, in the order they were added (later ones on top).
    const double t = m_state.playhead();
    const double total = m_state.total();
    // The font is 6.5% of the picture height and never under 12 points; a 225-tall picture gives
    // about 14.6.
    QFont font = Typography::system(std::max(12.0, picture.height() * 0.065), QFont::Bold);
    p.setFont(font);
    const qreal inset = picture.height() * 0.07;
    for (const TLTitle& title : m_state.titles()) {
        if (title.text.trimmed().isEmpty()) continue;
        if (!(t >= title.start && t < title.effectiveEnd(total))) continue;
        int align = Qt::AlignHCenter | Qt::TextWordWrap;
        if (title.position == QLatin1String("top")) align |= Qt::AlignTop;
        else if (title.position == QLatin1String("center")) align |= Qt::AlignVCenter;
        else align |= Qt::AlignBottom;
        const QRectF box = picture.adjusted(inset, inset, -inset, -inset);
        p.setPen(QColor(0, 0, 0, 160));
        p.drawText(box.translated(0, 2), align, title.text);
        p.setPen(Qt::white);
        p.drawText(box, align, title.text);
    }
}

}  // namespace kelmora
