#include "GridPlaceholder.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>

#include "HistoryRules.h"
#include "app/design/DT.h"
#include "app/design/FrameBeat.h"
#include "app/design/Glass.h"
#include "app/design/Phyllotaxis.h"
#include "kit/Clock.h"

namespace kelmora {

GridPlaceholder::GridPlaceholder(std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), m_clock(clock ? std::move(clock) : Clock::system()) {
    setObjectName(QStringLiteral("gridPlaceholder"));
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, [this] {
        const qreal before = m_pulse;
        step();
        if (m_pulse != before) update();
    });
    step();
}

bool GridPlaceholder::isSpinning() const {
    return FrameBeat::shared().has(this);
}

QSize GridPlaceholder::sizeHint() const {
    return {123, tileHeight};
}

QRect GridPlaceholder::spinnerRect() const {
    const int side = spinnerSize + 2 * Phyllotaxis::overhang(spinnerSize);
    QRect square(0, 0, side, side);
    square.moveCenter(rect().center());
    return square;
}

void GridPlaceholder::step() {
    m_pulse = HistoryRules::placeholderOpacity(HistoryRules::referenceSeconds(m_clock->now()));
}

void GridPlaceholder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    step();
    m_timer.start();
    FrameBeat::shared().join(this, [this] { update(spinnerRect()); });
}

void GridPlaceholder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
    FrameBeat::shared().leave(this);
}

void GridPlaceholder::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setClipRegion(event->region());
    p.setOpacity(m_pulse);
    const Shape shape = Shape::rounded(8);
    // Filled in pieces Qt paints on this thread: the antialiased path drawn whole would go to its
    // shared pool at every frame of the spinner and every step of the pulse.
    Glass::fillShape(p, QRectF(rect()), shape, DT::cardHi);
    Glass::paintInnerBorder(p, QRectF(rect()), shape, DT::alpha(DT::accent, 0.4), 1);

    // The spinner in the middle, in step with every other spinner on screen.
    const SpinnerFrame f =
        Phyllotaxis::spinnerFrame(HistoryRules::referenceSeconds(m_clock->now()));
    const qreal dpr = devicePixelRatioF();
    if (dpr >= 1 && dpr == std::floor(dpr)) {
        // Its dots laid over a clear picture, then the picture over the card.
        const QRect square = spinnerRect();
        p.setOpacity(m_pulse);
        p.drawImage(square.topLeft(),
                    Phyllotaxis::framePicture(square.size(), int(dpr), spinnerSize, f));
        return;
    }
    const QPointF centre = QRectF(spinnerRect()).center();
    p.setOpacity(m_pulse * f.opacity);
    p.translate(centre);
    p.rotate(f.rotation);
    p.translate(-centre);
    const QRectF square(centre - QPointF(spinnerSize / 2.0, spinnerSize / 2.0),
                        QSizeF(spinnerSize, spinnerSize));
    Phyllotaxis::paint(p, square, f.progress);
}

}  // namespace kelmora
