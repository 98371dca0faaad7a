#include "Phyllotaxis.h"

#include <QPainter>
#include <QtMath>
#include <cmath>

namespace kelmora {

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
