/*
 * Draws the timeline's music lane and gives its caption. paint fills a rounded box, tinted by
 * whether music is set, then draws the music symbol at the left and the caption from text,
 * shortened with an ellipsis to fit the space left. It saves and restores the painter, so the
 * caller's pen, font and hints are unchanged afterwards.
 */
#include "TimelineMusicLane.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>

#include "TimelineMusic.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora::TimelineMusicLane {

QString text(const std::optional<QString>& music) {
    return TimelineMusic::label(music, QStringLiteral("No music"));
}

void paint(QPainter& p, const QRectF& lane, const std::optional<QString>& music) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    QRectF box = lane;
    // A lane narrower than minWidth is widened to it and not squashed. For example, a 25-point
    // lane is painted 40 points wide, running past its right edge.
    box.setWidth(std::max(box.width(), minWidth));
    // Half-point inset so the 1-pixel stroke, centred on the path, stays inside the lane.
    box.adjust(0.5, 0.5, -0.5, -0.5);
    QPainterPath path;
    path.addRoundedRect(box, 7, 7);
    p.fillPath(path, music ? DT::alpha(DT::accent, 0.18) : DT::white(0.04));
    p.strokePath(path, QPen(DT::white(0.1), 1));

    const QFont font = Typography::font(TextStyle::caption2);
    const QFontMetrics fm(font);
    const qreal h = fm.height();
    const qreal y = box.top() + (box.height() - h) / 2;
    qreal x = box.left() + 8;
    Icons::paint(p, QRectF(x, y, h, h), QStringLiteral("music.note"), DT::textDim,
                 font.pixelSize());
    x += h + 4;
    p.setFont(font);
    p.setPen(DT::textDim);
    // Clamped at zero so a tight box gives an empty text rectangle and never a negative width. For
    // example, with a lane from 0 to 40 and h 14: box.right is 39.5, x is 26.5 and room is 5.
    const qreal room = std::max(0.0, box.right() - x - 8);
    p.drawText(QRectF(x, y, room, h), Qt::AlignVCenter | Qt::AlignLeft,
               fm.elidedText(text(music), Qt::ElideRight, int(room)));
    p.restore();
}

}  // namespace kelmora::TimelineMusicLane
