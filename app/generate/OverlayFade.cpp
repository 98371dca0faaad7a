#include "OverlayFade.h"

#include <QGraphicsOpacityEffect>
#include <QWidget>
#include <algorithm>

#include "app/design/Spring.h"

namespace kelmora {

OverlayFade::OverlayFade(QWidget* target, qreal slide, std::function<void()> moved)
    : QObject(target), m_target(target), m_slide(slide), m_moved(std::move(moved)) {
    m_motion = new SpringAnimation(0.5, 1.0, this);
    m_motion->jumpTo({0.0, -m_slide});
    connect(m_motion, &SpringAnimation::frame, this, &OverlayFade::frame);
    connect(m_motion, &SpringAnimation::finished, this, &OverlayFade::finish);
    m_target->hide();
}

qreal OverlayFade::offset() const {
    return m_motion->value(1);
}

void OverlayFade::present(bool show) {
    if (show == m_presented) return;
    m_presented = show;
    if (!m_effect) {
        m_effect = new QGraphicsOpacityEffect(m_target);
        m_effect->setOpacity(std::clamp(m_motion->value(0), 0.0, 1.0));
        m_target->setGraphicsEffect(m_effect);
    }
    if (show) m_target->show();
    m_motion->animateTo({show ? 1.0 : 0.0, show ? 0.0 : -m_slide});
}

void OverlayFade::frame() {
    if (m_effect) m_effect->setOpacity(std::clamp(m_motion->value(0), 0.0, 1.0));
    if (m_moved) m_moved();
}

void OverlayFade::finish() {
    // Settled: no effect stays behind to repaint the overlay through an offscreen buffer.
    m_target->setGraphicsEffect(nullptr);
    if (!m_presented) m_target->hide();
}

void OverlayFade::settle() {
    m_motion->jumpTo({m_presented ? 1.0 : 0.0, m_presented ? 0.0 : -m_slide});
    m_target->setGraphicsEffect(nullptr);
    m_target->setVisible(m_presented);
    if (m_moved) m_moved();
}

}  // namespace kelmora
