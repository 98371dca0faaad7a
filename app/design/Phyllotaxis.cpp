#include "Phyllotaxis.h"

#include <QImage>
#include <QPainter>
#include <QtMath>
#include <cmath>
#include <utility>

namespace kelmora {
namespace {

// How much of the pixel whose centre lies at (rx, ry) from a dot's centre (d away) the dot of
// radius r covers: the rim taken as straight across the pixel, which is exact for a straight
// edge and within a few levels of 255 for the dots' curves.
double edgeCover(double rx, double ry, double d, double r) {
    const double inside = r - d;  // signed distance of the pixel's centre inside the rim
    if (d < 1e-9) return qBound(0.0, inside + 0.5, 1.0);
    // The rim's normal, folded so that u >= v >= 0.
    double u = std::abs(rx) / d, v = std::abs(ry) / d;
    if (u < v) std::swap(u, v);
    const double far = (u + v) / 2, near = (u - v) / 2;
    if (inside >= far) return 1;
    if (inside <= -far) return 0;
    if (std::abs(inside) <= near) return 0.5 + inside / u;
    const double corner = 2 * u * v;
    if (inside > 0) return 1 - (far - inside) * (far - inside) / corner;
    return (far + inside) * (far + inside) / corner;
}

}  // namespace

int Phyllotaxis::dotCount(double progress) {
    // NaN fails every comparison, so it lands on 0 here.
    const double p = (progress > 0) ? qMin(progress, 1.0) : 0.0;
    return qMax(kMinCount, int(std::floor(p * kFullCount)));
}

QList<PhyllotaxisDot> Phyllotaxis::dots(double progress, qreal width, qreal height) {
    const int n = dotCount(progress);
    QList<PhyllotaxisDot> out;
    out.reserve(n);
    for (int i = 0; i < n; ++i) {
        const double t = double(i) / kFullCount;
        const double angle = i * kGoldenAngle;
        const double distance = 0.46 * width * std::sqrt(t);
        const QPointF centre(width / 2 + std::cos(angle) * distance,
                             height / 2 + std::sin(angle) * distance);
        const qreal radius = std::pow(t, 1.2) * 3.2 + 1.1;
        const QColor color = QColor::fromRgbF(float(0.52 + 0.48 * t), float(0.36 + 0.08 * t),
                                              float(0.96 - 0.45 * t), 0.92f);
        out.append({centre, radius, color});
    }
    return out;
}

void Phyllotaxis::paint(QPainter& painter, const QRectF& canvas, double progress) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.translate(canvas.topLeft());
    for (const PhyllotaxisDot& dot : dots(progress, canvas.width(), canvas.height())) {
        painter.setBrush(dot.color);
        painter.drawEllipse(dot.centre, dot.radius, dot.radius);
    }
    painter.restore();
}

void Phyllotaxis::paintFrame(QImage& picture, qreal size, const SpinnerFrame& frame) {
    if (picture.format() != QImage::Format_ARGB32_Premultiplied || picture.isNull()) return;
    const double dpr = picture.devicePixelRatio();
    const int width = picture.width(), height = picture.height();
    // The figure's centre, in device pixels, and its turn (clockwise, as a painter rotates).
    const double cx = width / 2.0, cy = height / 2.0;
    const double turn = qDegreesToRadians(frame.rotation);
    const double cosTurn = std::cos(turn), sinTurn = std::sin(turn);
    const double opacity = qBound(0.0, frame.opacity, 1.0);
    for (const PhyllotaxisDot& dot : dots(frame.progress, size, size)) {
        const double dx = dot.centre.x() - size / 2, dy = dot.centre.y() - size / 2;
        const double px = cx + (dx * cosTurn - dy * sinTurn) * dpr;
        const double py = cy + (dx * sinTurn + dy * cosTurn) * dpr;
        const double r = dot.radius * dpr;
        // Past the rim by half a pixel's diagonal, a pixel is wholly outside; within it by as
        // much, wholly inside.
        const double reach = r + 0.7072, solid = qMax(0.0, r - 0.7072);
        const double reach2 = reach * reach, solid2 = solid * solid;
        const int x0 = qMax(0, int(std::floor(px - reach)));
        const int x1 = qMin(width - 1, int(std::ceil(px + reach)));
        const int y0 = qMax(0, int(std::floor(py - reach)));
        const int y1 = qMin(height - 1, int(std::ceil(py + reach)));
        const float alpha = float(dot.color.alphaF() * opacity);
        // The colour premultiplied, in 255ths.
        const float red = dot.color.redF() * alpha * 255, green = dot.color.greenF() * alpha * 255,
                    blue = dot.color.blueF() * alpha * 255, a255 = alpha * 255;
        for (int y = y0; y <= y1; ++y) {
            auto* row = reinterpret_cast<QRgb*>(picture.scanLine(y));
            const double ry = y + 0.5 - py;
            for (int x = x0; x <= x1; ++x) {
                const double rx = x + 0.5 - px;
                const double d2 = rx * rx + ry * ry;
                if (d2 >= reach2) continue;
                const float cover =
                    d2 <= solid2 ? 1.0f : float(edgeCover(rx, ry, std::sqrt(d2), r));
                if (cover <= 0) continue;
                const float keep = 1 - alpha * cover;
                const QRgb under = row[x];
                row[x] = qRgba(qMin(255, int(red * cover + qRed(under) * keep + 0.5f)),
                               qMin(255, int(green * cover + qGreen(under) * keep + 0.5f)),
                               qMin(255, int(blue * cover + qBlue(under) * keep + 0.5f)),
                               qMin(255, int(a255 * cover + qAlpha(under) * keep + 0.5f)));
            }
        }
    }
}

QImage Phyllotaxis::framePicture(const QSize& pictureSize, int dpr, qreal size,
                                 const SpinnerFrame& frame) {
    QImage picture(pictureSize * dpr, QImage::Format_ARGB32_Premultiplied);
    picture.setDevicePixelRatio(dpr);
    picture.fill(Qt::transparent);
    paintFrame(picture, size, frame);
    return picture;
}

SpinnerFrame Phyllotaxis::spinnerFrameAt(double c) {
    c = qBound(0.0, c, 1.0);
    const double g = qMin(c / 0.62, 1.0);
    const double progress = g * g * (3 - 2 * g);
    const double b = c <= 0.8 ? 1.0 : qMax(0.0, 1 - (c - 0.8) / 0.2);
    return {progress, c * 30, 0.15 + 0.85 * b * b};
}

int Phyllotaxis::overhang(qreal size) {
    // Outermost dot: 0.46 × size from the centre, radius 4.3.
    return qMax(0, qCeil(0.46 * size + 4.3 - size / 2));
}

SpinnerFrame Phyllotaxis::spinnerFrame(double seconds) {
    double c = std::fmod(seconds, kCycle);
    if (c < 0) c += kCycle;
    return spinnerFrameAt(c / kCycle);
}

}  // namespace kelmora
