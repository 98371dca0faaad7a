/*
 * Shows the poster named by HomeState's enlarged poster over the page and hides itself once that
 * name is cleared and the fade-out has ended. Two springs drive one presence value: opening hands
 * off to m_open and closing to m_close, and each switch starts the new spring where the old one
 * stood, so the overlay never jumps. The picture loads asynchronously through the shared image
 * cache and is kept only if it still matches m_shown. Painting derives dimming, scale and picture
 * placement from presence, and a left click released inside the overlay clears the poster in
 * HomeState.
 */
#include "EnlargedPosterOverlay.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPointer>

#include "HomeState.h"
#include "Posters.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/ImageCache.h"
#include "app/design/Shape.h"
#include "app/design/Spring.h"

namespace kelmora {

EnlargedPosterOverlay::EnlargedPosterOverlay(HomeState& state, QWidget* parent)
    : QWidget(parent), m_state(state) {
    setObjectName(QStringLiteral("enlargedPosterOverlay"));
    setToolTip(QStringLiteral("Click anywhere to close"));
    setCursor(Qt::PointingHandCursor);
    // Both springs react only to value 0; m_active is whichever one presence() and painting read.
    m_open = new SpringAnimation(0.34, 0.85, this);
    m_close = new SpringAnimation(0.18, 1.0, this);
    m_open->jumpTo({0});
    m_close->jumpTo({0});
    m_active = m_open;
    // Frame and finished both lead to onFrame, so the last frame is painted and a finished close
    // can hide the widget.
    for (SpringAnimation* spring : {m_open, m_close}) {
        connect(spring, &SpringAnimation::frame, this, &EnlargedPosterOverlay::onFrame);
        connect(spring, &SpringAnimation::finished, this, &EnlargedPosterOverlay::onFrame);
    }
    connect(&state, &HomeState::enlargedPosterChanged, this, &EnlargedPosterOverlay::sync);
    hide();
    // Starts hidden, then matches whatever HomeState already holds, so an overlay made while a
    // poster is enlarged opens at once.
    sync();
}

double EnlargedPosterOverlay::presence() const {
    // Capped at 1.2 so a spring overshoot can enlarge the picture only a little; the dimming
    // clamps again to 1.
    return std::clamp(m_active->value(0), 0.0, 1.2);
}

void EnlargedPosterOverlay::sync() {
    const auto& name = m_state.enlargedPoster();
    // Read before m_active changes, so the next spring continues from the current value: closing
    // halfway through an open fades out from there.
    const double now = m_active->value(0);
    if (name) {
        if (*name != m_shown) {
            // Named first: a poster already decoded arrives before load() returns.
            m_shown = *name;
            load(*name);
        }
        m_active = m_open;
        m_active->jumpTo({now});
        m_active->animateTo({1.0});
        show();
        raise();
    } else {
        m_active = m_close;
        m_active->jumpTo({now});
        m_active->animateTo({0.0});
    }
    onFrame();
}

void EnlargedPosterOverlay::settle() {
    m_active->jumpTo({m_state.enlargedPoster() ? 1.0 : 0.0});
    onFrame();
}

void EnlargedPosterOverlay::onFrame() {
    // Gone once it has faded out after a close.
    if (!m_state.enlargedPoster() && m_active->value(0) <= 0.001 && !m_active->isRunning()) {
        hide();
        return;
    }
    update();
}

void EnlargedPosterOverlay::load(const QString& name) {
    // The previous poster's image is dropped so it is never drawn under a new name; until the new
    // one decodes, only the dimming is painted.
    m_image = QImage();
    const QPointer<EnlargedPosterOverlay> self(this);
    // The coroutine holds a QPointer, not this, so an overlay destroyed during the load is left
    // alone; a load that finishes after another poster was chosen is ignored by the name check.
    auto task = [](QPointer<EnlargedPosterOverlay> overlay, QString name) -> QCoro::Task<> {
        const QImage image =
            co_await ImageCache::shared().load(posters::path(name), maxPictureWidth * 2);
        if (!overlay || overlay->m_shown != name) co_return;
        overlay->m_image = image;
        overlay->update();
    };
    task(self, name);
}

QRectF EnlargedPosterOverlay::pictureRect() const {
    if (m_image.isNull()) return {};
    // Example: a 1000×800 overlay gives a 920×720 room; a 1200×1600 image fits 620×720 at the
    // smaller factor 0.45, giving 540×720, centred in the room.
    const QRectF room = QRectF(rect()).adjusted(clearance, clearance, -clearance, -clearance);
    QSizeF size = QSizeF(m_image.size())
                      .scaled(QSizeF(std::min<qreal>(room.width(), maxPictureWidth), room.height()),
                              Qt::KeepAspectRatio);
    QRectF r(QPointF(0, 0), size);
    r.moveCenter(room.center());
    return r;
}

void EnlargedPosterOverlay::paintEvent(QPaintEvent*) {
    const double t = std::clamp(presence(), 0.0, 1.0);
    if (t <= 0) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setOpacity(t);
    p.fillRect(rect(), DT::black(0.62));
    const QRectF picture = pictureRect();
    if (picture.isEmpty()) return;
    // Grows from 96 % about its centre as it comes in (a spring may overshoot a little).
    const qreal scale = 0.96 + 0.04 * presence();
    p.translate(picture.center());
    p.scale(scale, scale);
    p.translate(-picture.center());
    const Shape shape = Shape::rounded(16);
    if (m_shadowFor != picture.size().toSize()) {
        // Blurred once per size, not on every frame of the animation.
        const int reach = 64;
        m_shadowFor = picture.size().toSize();
        // The pixmap reaches 64 px past the picture on every side and is held at twice that in
        // device pixels with a ratio of 2, so its logical size is the picture plus 128 px each
        // way.
        m_shadow = QPixmap((m_shadowFor + QSize(2 * reach, 2 * reach)) * 2);
        m_shadow.setDevicePixelRatio(2);
        m_shadow.fill(Qt::transparent);
        QPainter sp(&m_shadow);
        sp.setRenderHint(QPainter::Antialiasing);
        Glass::paintShadow(sp, shape.path(QRectF(QPointF(reach, reach), picture.size())),
                           DT::black(0.7), 40, QPointF(0, 18));
    }
    // The 64 here must equal reach above, so the blurred shape lines up with the picture.
    p.drawPixmap(picture.topLeft() - QPointF(64, 64), m_shadow);
    p.save();
    p.setClipPath(shape.path(picture));
    p.drawImage(picture, m_image);
    p.restore();
    Glass::paintInnerBorder(p, picture, shape, DT::white(0.18), 1);
}

void EnlargedPosterOverlay::mousePressEvent(QMouseEvent* event) {
    // Only a left press arms the close, so a release with no press on the overlay first does
    // nothing.
    m_pressed = event->button() == Qt::LeftButton;
}

void EnlargedPosterOverlay::mouseReleaseEvent(QMouseEvent* event) {
    // The release must also land inside the overlay; dragging out before letting go keeps the
    // poster open.
    if (m_pressed && event->button() == Qt::LeftButton &&
        rect().contains(event->position().toPoint()))
        m_state.setEnlargedPoster(std::nullopt);
    m_pressed = false;
}

}  // namespace kelmora
