#pragma once
// The studio's logo, painted: a violet-to-blue tile with a four-pointed spark and a small
// companion spark. The workspace button shows it; it scales to any square.

class QPainter;
class QRectF;

namespace kelmora::AppLogo {

// Paints the logo filling `box` (a square), clipped to a rounded rectangle of `cornerRadius`.
void paint(QPainter& painter, const QRectF& box, double cornerRadius);

}  // namespace kelmora::AppLogo
