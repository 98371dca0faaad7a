/*
 * Builds a blurred, semi-transparent black copy of a text's shape as a separate image. textShadow
 * paints the text once into an offscreen image and reads out its alpha. gaussianApprox blurs that
 * alpha with three horizontal and vertical boxLine passes, and the result is written back scaled
 * by the opacity.
 */
#include "TextShadow.h"

#include <QPainter>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kelmora {

namespace {

// One pass of a running-sum box blur of radius r along a line of n values spaced `stride` apart.
void boxLine(float* data, int n, int stride, int r, std::vector<float>& scratch) {
    // Results go to scratch first: overwriting `data` in place would feed already-blurred values
    // into the running sum.
    scratch.resize(size_t(n));
    const float norm = 1.0f / float(2 * r + 1);
    double sum = 0;
    // Seeds the window centred on index 0. Positions outside the line count as zero, so values
    // fade towards the ends.
    for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? data[size_t(i) * stride] : 0.0f;
    for (int i = 0; i < n; ++i) {
        scratch[size_t(i)] = float(sum) * norm;
        const int out = i - r;
        const int in = i + r + 1;
        // Slides the window one step: the value leaving on the left is dropped and the next one on
        // the right is added. Each output is the mean of 2r+1 neighbours.
        if (out >= 0) sum -= data[size_t(out) * stride];
        if (in < n) sum += data[size_t(in) * stride];
    }
    for (int i = 0; i < n; ++i) data[size_t(i) * stride] = scratch[size_t(i)];
}

// Three box passes in each direction approximate a Gaussian of standard deviation sigma.
void gaussianApprox(std::vector<float>& a, int w, int h, double sigma) {
    if (sigma <= 0.0) return;
    // Three box passes of width w have variance 3(w²−1)/12; setting that equal to σ² gives this
    // ideal width. For example, σ = 6 gives √145 ≈ 12.04, so r = round(5.52) = 6, a box 13 wide.
    const double ideal = std::sqrt(12.0 * sigma * sigma / 3.0 + 1.0);
    const int r = std::max(1, int(std::lround((ideal - 1.0) / 2.0)));
    std::vector<float> scratch;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) boxLine(a.data() + size_t(y) * w, w, 1, r, scratch);
        for (int x = 0; x < w; ++x) boxLine(a.data() + x, h, w, r, scratch);
    }
}

}  // namespace

ShadowLayer textShadow(const QImage& canvas, const QRectF& rect, const QString& text,
                       const QFont& font, int flags, double blur, double opacity) {
    const double sigma = std::max(0.0, blur / 2.0);
    // Three σ plus two pixels leaves room for the blur's tail beyond the glyphs. For example, blur
    // 12 gives σ = 6 and a margin of 20.
    const int margin = int(std::ceil(3.0 * sigma)) + 2;
    // The full width, since a word longer than the line may run past the text rectangle.
    const int left = -margin;
    const int top = int(std::floor(rect.top())) - margin;
    const int w = canvas.width() + 2 * margin;
    const int h = int(std::ceil(rect.bottom())) + margin - top;
    ShadowLayer layer;
    // The position is set before the early returns, so an empty layer still carries it. Callers
    // test image.isNull().
    layer.topLeft = QPointF(left, top);
    if (w <= 0 || h <= 0) return layer;

    QImage shape(w, h, QImage::Format_ARGB32_Premultiplied);
    if (shape.isNull()) return layer;
    // The same DPI as the canvas makes the font resolve to the same pixel size here as in the real
    // text.
    shape.setDotsPerMeterX(canvas.dotsPerMeterX());
    shape.setDotsPerMeterY(canvas.dotsPerMeterY());
    shape.fill(Qt::transparent);
    {
        QPainter p(&shape);
        p.setRenderHint(QPainter::TextAntialiasing);
        p.translate(-left, -top);
        p.setFont(font);
        p.setPen(Qt::black);
        p.drawText(rect, flags, text);
    }

    std::vector<float> alpha(size_t(w) * size_t(h));
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(shape.constScanLine(y));
        for (int x = 0; x < w; ++x) alpha[size_t(y) * w + x] = float(qAlpha(line[x]));
    }
    gaussianApprox(alpha, w, h, sigma);
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(shape.scanLine(y));
        for (int x = 0; x < w; ++x) {
            // A fully covered pixel (255) at opacity 0.6 becomes 153.
            const int a = std::clamp(int(std::lround(alpha[size_t(y) * w + x] * opacity)), 0, 255);
            line[x] = qRgba(0, 0, 0, a);  // black premultiplied stays black
        }
    }
    layer.image = std::move(shape);
    return layer;
}

}  // namespace kelmora
