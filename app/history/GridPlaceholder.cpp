#include "GridPlaceholder.h"

#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QPainter>

#include "HistoryRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/PhyllotaxisSpinner.h"
#include "kit/Clock.h"

namespace kelmora {

GridPlaceholder::GridPlaceholder(std::shared_ptr<Clock> clock, QWidget* parent)
    : QWidget(parent), m_clock(clock ? std::move(clock) : Clock::system()) {
    setObjectName(QStringLiteral("gridPlaceholder"));
    setFixedHeight(tileHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    auto* center = new QHBoxLayout(this);
    center->setContentsMargins(0, 0, 0, 0);
    center->addWidget(new PhyllotaxisSpinner(16, this, m_clock), 0, Qt::AlignCenter);
    m_opacity = new QGraphicsOpacityEffect(this);
    setGraphicsEffect(m_opacity);
    m_timer.setInterval(stepMs);
    connect(&m_timer, &QTimer::timeout, this, &GridPlaceholder::step);
    step();
}

QSize GridPlaceholder::sizeHint() const {
    return {123, tileHeight};
}

void GridPlaceholder::step() {
    m_pulse = HistoryRules::placeholderOpacity(HistoryRules::referenceSeconds(m_clock->now()));
    m_opacity->setOpacity(m_pulse);
}

void GridPlaceholder::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    step();
    m_timer.start();
}

void GridPlaceholder::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    m_timer.stop();
}

void GridPlaceholder::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const Shape shape = Shape::rounded(8);
    p.fillPath(shape.path(QRectF(rect())), DT::cardHi);
    Glass::paintInnerBorder(p, QRectF(rect()), shape, DT::alpha(DT::accent, 0.4), 1);
}

}  // namespace kelmora
