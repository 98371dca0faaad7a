#include "PhyllotaxisSpinner.h"

#include <QPainter>
#include <QtMath>

#include "Phyllotaxis.h"
#include "kit/Clock.h"

namespace kelmora {
namespace {

// The studio's reference moment: 1 January 2001, 00:00 UTC, in milliseconds since 1970.
constexpr qint64 kReferenceMs = 978307200000ll;

}  // namespace

PhyllotaxisSpinner::PhyllotaxisSpinner(qreal size, QWidget* parent, std::shared_ptr<Clock> clock)
    : QWidget(parent), m_size(size), m_clock(clock ? std::move(clock) : Clock::system()) {
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
    m_timer.setInterval(16);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

SpinnerFrame PhyllotaxisSpinner::currentFrame() const {
    const qint64 ms = m_clock->now().toMSecsSinceEpoch() - kReferenceMs;
    return Phyllotaxis::spinnerFrame(double(ms) / 1000.0);
}

QSize PhyllotaxisSpinner::sizeHint() const {
    const int side = qCeil(m_size) + 2 * Phyllotaxis::overhang(m_size);
    return {side, side};
}

void PhyllotaxisSpinner::paintEvent(QPaintEvent*) {
    const SpinnerFrame f = currentFrame();
    QPainter p(this);
    const QPointF centre = QRectF(rect()).center();
    p.setOpacity(f.opacity);
    p.translate(centre);
    p.rotate(f.rotation);
    p.translate(-centre);
    const QRectF square(centre - QPointF(m_size / 2, m_size / 2), QSizeF(m_size, m_size));
    Phyllotaxis::paint(p, square, f.progress);
}

void PhyllotaxisSpinner::showEvent(QShowEvent* e) {
    QWidget::showEvent(e);
    m_timer.start();
}

void PhyllotaxisSpinner::hideEvent(QHideEvent* e) {
    QWidget::hideEvent(e);
    m_timer.stop();
}

}  // namespace kelmora
