/*
 * Paints the subject preview over the image in screen mode, at the overlay opacity and clipped to
 * the pane's rounded corners, and hides itself while there is no preview.
 */
#include "SubjectMaskOverlay.h"

#include <QPainter>

#include "InpaintRules.h"
#include "MaskPaintLayer.h"
#include "app/design/Shape.h"

namespace kelmora {

SubjectMaskOverlay::SubjectMaskOverlay(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("subjectMaskOverlay"));
    // Pointer events pass through to the mask layer beneath, so painting still works while a
    // subject is shown.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_TranslucentBackground);
    hide();
}

void SubjectMaskOverlay::setPreview(const QImage& preview) {
    m_preview = preview;
    // A null preview hides the layer rather than painting nothing.
    setVisible(!preview.isNull());
    update();
}

void SubjectMaskOverlay::paintEvent(QPaintEvent*) {
    if (m_preview.isNull()) return;
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    p.setClipPath(Shape::rounded(MaskPaintLayer::cornerRadius).path(rect()));
    p.setOpacity(InpaintRules::subjectOverlayOpacity);
    // In screen mode black leaves what is beneath unchanged, so only the subject is tinted.
    p.setCompositionMode(QPainter::CompositionMode_Screen);
    p.drawImage(QRectF(rect()), m_preview);
}

}  // namespace kelmora
