#include "TimelineMusicLane.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "TimelineExportState.h"
#include "TimelineMusic.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

TimelineMusicLane::TimelineMusicLane(TimelineExportState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("timelineMusicLane"));
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    setAccessibleName(QStringLiteral("Music"));
    connect(&m_state, &TimelineExportState::changed, this, qOverload<>(&QWidget::update));
}

void TimelineMusicLane::setExtent(double total, double pps) {
    m_total = total;
    m_pps = pps;
    updateGeometry();
    resize(sizeHint());
    update();
}

QString TimelineMusicLane::text() const {
    return TimelineMusic::label(m_state.music(), QStringLiteral("No music"));
}

QSize TimelineMusicLane::sizeHint() const {
    const int width = int(std::ceil(std::max(m_total * m_pps, 40.0)));
    return {width, trackH};
}

void TimelineMusicLane::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF box = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 7, 7);
    p.fillPath(path, m_state.music() ? DT::alpha(DT::accent, 0.18) : DT::white(0.04));
    p.strokePath(path, QPen(DT::white(0.1), 1));

    const QFont font = Typography::font(TextStyle::caption2);
    const QFontMetrics fm(font);
    const qreal h = fm.height();
    const qreal y = (height() - h) / 2;
    qreal x = 8;
    Icons::paint(p, QRectF(x, y, h, h), QStringLiteral("music.note"), DT::textDim,
                 font.pixelSize());
    x += h + 4;
    p.setFont(font);
    p.setPen(DT::textDim);
    const qreal room = std::max(0.0, width() - x - 8);
    p.drawText(QRectF(x, y, room, h), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(), Qt::ElideRight, int(room)));
}

void TimelineMusicLane::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        m_state.pickMusic(window());
}

}  // namespace kelmora
