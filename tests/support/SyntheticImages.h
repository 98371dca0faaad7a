#pragma once
// Small pictures whose subject is known exactly, for the on-device vision tests and benchmark:
// a textured background (gradient, soft waves and grain, like a busy backdrop), discs drawn on
// it with shading and grain of their own, and the truth mask of those discs.

#include <QColor>
#include <QImage>
#include <QList>
#include <QPointF>
#include <algorithm>
#include <cmath>
#include <random>

namespace kelmora::test {

struct Disc {
    QPointF centre;
    double radius = 0;
    QColor colour;
};

namespace synthetic {

inline int clampByte(double v) {
    return std::clamp(int(std::lround(v)), 0, 255);
}

// A warm backdrop fading to a cooler one, with soft waves and per-pixel grain (seeded, so the
// same arguments give the same picture).
inline QImage texturedBackground(int w, int h, unsigned seed = 7) {
    QImage img(w, h, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> grain(-14.0, 14.0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double t = double(y) / std::max(1, h - 1);
        for (int x = 0; x < w; ++x) {
            const double wave = 16.0 * std::sin(x * 0.045 + 1.3) * std::sin(y * 0.061);
            const double r = 168 - 40 * t + wave + grain(rng);
            const double g = 150 - 22 * t + wave + grain(rng);
            const double b = 128 + 24 * t + wave + grain(rng);
            row[x] = qRgb(clampByte(r), clampByte(g), clampByte(b));
        }
    }
    return img;
}

// Discs over the textured backdrop; each disc darkens towards its rim and has grain of its own.
inline QImage discsOnTexture(int w, int h, const QList<Disc>& discs, unsigned seed = 7) {
    QImage img = texturedBackground(w, h, seed);
    std::mt19937 rng(seed + 1);
    std::uniform_real_distribution<double> grain(-8.0, 8.0);
    for (int y = 0; y < h; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        for (int x = 0; x < w; ++x) {
            for (const Disc& d : discs) {
                const double dist = std::hypot(x + 0.5 - d.centre.x(), y + 0.5 - d.centre.y());
                if (dist >= d.radius) continue;
                const double shade = 1.0 - 0.25 * (dist / d.radius) * (dist / d.radius);
                row[x] = qRgb(clampByte(d.colour.red() * shade + grain(rng)),
                              clampByte(d.colour.green() * shade + grain(rng)),
                              clampByte(d.colour.blue() * shade + grain(rng)));
            }
        }
    }
    return img;
}

// White inside any disc, black elsewhere (pixel centres decide).
inline QImage discTruth(int w, int h, const QList<Disc>& discs) {
    QImage mask(w, h, QImage::Format_Grayscale8);
    for (int y = 0; y < h; ++y) {
        uchar* row = mask.scanLine(y);
        for (int x = 0; x < w; ++x) {
            bool inside = false;
            for (const Disc& d : discs)
                inside =
                    inside || std::hypot(x + 0.5 - d.centre.x(), y + 0.5 - d.centre.y()) < d.radius;
            row[x] = inside ? 255 : 0;
        }
    }
    return mask;
}

// A photo-like portrait: sky over ground with grain, and a figure (head and shoulders) in the
// middle, shaded from one side.
inline QImage photoLike(int size, unsigned seed = 11) {
    QImage img(size, size, QImage::Format_RGB32);
    std::mt19937 rng(seed);
    std::normal_distribution<double> grain(0.0, 6.0);
    const double s = size;
    const QPointF head(0.5 * s, 0.36 * s);
    const double headR = 0.13 * s;
    const QPointF body(0.5 * s, 0.86 * s);
    const double bodyRx = 0.27 * s, bodyRy = 0.33 * s;
    for (int y = 0; y < size; ++y) {
        auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
        const double t = y / s;
        for (int x = 0; x < size; ++x) {
            double r, g, b;
            if (t < 0.62) {  // sky
                r = 120 + 70 * t;
                g = 160 + 50 * t;
                b = 225 - 20 * t;
            } else {  // ground
                const double ripple = 10 * std::sin(x * 0.08) * std::sin(y * 0.11);
                r = 96 + ripple;
                g = 118 + ripple;
                b = 70 + ripple;
            }
            const double hd = std::hypot(x - head.x(), y - head.y()) / headR;
            const double bx = (x - body.x()) / bodyRx, by = (y - body.y()) / bodyRy;
            const double light = 0.8 + 0.2 * (x / s);
            if (hd < 1.0) {
                r = 214 * light;
                g = 170 * light;
                b = 140 * light;
            } else if (bx * bx + by * by < 1.0) {
                r = 150 * light;
                g = 40 * light;
                b = 52 * light;
            }
            row[x] = qRgb(clampByte(r + grain(rng)), clampByte(g + grain(rng)),
                          clampByte(b + grain(rng)));
        }
    }
    return img;
}

}  // namespace synthetic
}  // namespace kelmora::test
