/*
 * Fades a widget in and out, with an optional slide, by driving a two-value spring (opacity,
 * vertical offset). present() puts a FadeEffect on the target and animates toward the shown or
 * hidden end. Each spring frame passes the clamped opacity to the effect, calls the owner's
 * callback, and asks for a new picture when the rounded offset reaches another pixel row. When the
 * spring finishes, or settle() is called, the effect is removed, and an overlay that is not
 * presented is hidden.
 */
#include "OverlayFade.h"

#include <QElapsedTimer>
#include <QGraphicsEffect>
#include <QPainter>
#include <QPixmap>
#include <QWidget>
#include <algorithm>
#include <cmath>

#include "app/design/Spring.h"

namespace kelmora {

// Draws the overlay's picture at an opacity. The picture is taken again on the next draw after
// retake(), or once it is older than fadeRefreshMs and the overlay has changed since.
class FadeEffect : public QGraphicsEffect {
public:
    using QGraphicsEffect::QGraphicsEffect;

    qreal opacity() const { return m_opacity; }
    void setOpacity(qreal opacity) {
        if (opacity == m_opacity) return;
        m_opacity = opacity;
        update();
    }
    void retake() {
        m_picture = QPixmap();
        update();
    }

protected:
    void draw(QPainter* painter) override {
        // A picture is retaken only if something changed after it was taken and it is at least
        // fadeRefreshMs old; a spinner tick 100 ms after a take waits until 250 ms.
        const bool stale =
            m_changed && m_taken.isValid() && m_taken.elapsed() >= OverlayFade::fadeRefreshMs;
        if (m_picture.isNull() || stale) {
            m_picture = sourcePixmap(Qt::DeviceCoordinates, &m_offset,
                                     QGraphicsEffect::PadToEffectiveBoundingRect);
            m_changed = false;
            m_taken.start();
        }
        if (m_picture.isNull()) return;
        painter->save();
        painter->setOpacity(painter->opacity() * m_opacity);
        // The picture and offset are in device pixels, so it is drawn with the identity transform.
        painter->setWorldTransform(QTransform());
        painter->drawPixmap(m_offset, m_picture);
        painter->restore();
    }
    void sourceChanged(ChangeFlags flags) override {
        // Attaching, detaching or a new bounding rect makes the old picture's size and offset
        // wrong, so it is dropped at once; other changes only mark it stale.
        if (flags & (SourceAttached | SourceDetached | SourceBoundingRectChanged))
            m_picture = QPixmap();
        m_changed = true;
    }

private:
    QPixmap m_picture;
    QPoint m_offset;
    QElapsedTimer m_taken;
    bool m_changed = false;
    qreal m_opacity = 1;
};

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

qreal OverlayFade::opacity() const {
    // Removing the effect deletes it, so this pointer reads null once settled; opacity then
    // follows the presented state.
    return m_effect ? m_effect->opacity() : (m_presented ? 1.0 : 0.0);
}

void OverlayFade::present(bool show) {
    if (show == m_presented) return;
    m_presented = show;
    if (!m_effect) {
        m_effect = new FadeEffect(m_target);
        // The new effect starts at the spring's current opacity, so a reversal partway through
        // does not jump.
        m_effect->setOpacity(std::clamp(m_motion->value(0), 0.0, 1.0));
        m_target->setGraphicsEffect(m_effect);
    }
    if (show) m_target->show();
    m_motion->animateTo({show ? 1.0 : 0.0, show ? 0.0 : -m_slide});
}

void OverlayFade::frame() {
    if (m_effect) m_effect->setOpacity(std::clamp(m_motion->value(0), 0.0, 1.0));
    if (m_moved) m_moved();
    // Content that slid to another pixel row is pictured again.
    const int row = int(std::lround(offset()));
    if (m_effect && row != m_lastOffset) m_effect->retake();
    m_lastOffset = row;
}

void OverlayFade::finish() {
    // Settled: no effect stays behind to repaint the overlay through an offscreen buffer.
    m_target->setGraphicsEffect(nullptr);
    // The overlay is hidden only here, after the fade-out, so it stays visible while it fades.
    if (!m_presented) m_target->hide();
}

void OverlayFade::settle() {
    m_motion->jumpTo({m_presented ? 1.0 : 0.0, m_presented ? 0.0 : -m_slide});
    m_target->setGraphicsEffect(nullptr);
    m_target->setVisible(m_presented);
    if (m_moved) m_moved();
}

}  // namespace kelmora
