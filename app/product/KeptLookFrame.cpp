#include "KeptLookFrame.h"

#include <QEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

#include "KeptDrawing.h"
#include "app/design/RowBands.h"

namespace kelmora {

bool KeptLookFrame::event(QEvent* event) {
    const bool handled = QFrame::event(event);
    if (event->type() == QEvent::Polish || event->type() == QEvent::StyleChange) {
        // The style sheet's background is drawn with the rest, from the kept drawing, instead
        // of by the window before each paint.
        if (testAttribute(Qt::WA_StyledBackground)) {
            m_styledBackground = true;
            setAttribute(Qt::WA_StyledBackground, false);
        }
        m_drawn = QImage();
    }
    return handled;
}

void KeptLookFrame::drawLook(QPainter& painter) {
    // As the window would: the styled background, then the frame.
    if (m_styledBackground) {
        QStyleOption option;
        option.initFrom(this);
        style()->drawPrimitive(QStyle::PE_Widget, &option, &painter, this);
    }
    drawFrame(&painter);
}

void KeptLookFrame::paintEvent(QPaintEvent* event) {
    // Polished again behind its back: the window has drawn the background already.
    if (testAttribute(Qt::WA_StyledBackground)) {
        QFrame::paintEvent(event);
        return;
    }
    QPainter p(this);
    const std::optional<qreal> kept = keptDrawingRatio(p, *this);
    if (!kept) {
        drawLook(p);
        return;
    }
    const qreal ratio = *kept;
    const QSize pixels = (QSizeF(size()) * ratio).toSize();
    if (pixels.isEmpty()) return;
    if (m_drawn.size() != pixels || m_drawn.devicePixelRatio() != ratio ||
        m_palette != palette().cacheKey()) {
        m_drawn = keptDrawing(*this, ratio, [this](QPainter& painter) { drawLook(painter); });
        m_palette = palette().cacheKey();
        ++m_drawings;
    }
    inRowBands(p, rect(), [&] { p.drawImage(QPointF(0, 0), m_drawn); });
}

}  // namespace kelmora
