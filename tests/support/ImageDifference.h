#pragma once
// How far apart two pictures are, for tests that hold what is painted or decoded to what is
// expected.

#include <QImage>
#include <algorithm>
#include <cstdlib>

namespace kelmora::test {

// The largest difference of one channel (alpha too) between two pictures of one size and
// format; 256 when they differ in either.
inline int largestChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return 256;
    int most = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            most = std::max({most, std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return most;
}

// The mean, over the pixels, of each pixel's largest channel difference (alpha too); 256 when
// the pictures differ in size or format.
inline double meanChannelDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size() || a.format() != b.format()) return 256;
    if (a.isNull()) return 0;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::max({std::abs(qRed(p) - qRed(q)), std::abs(qGreen(p) - qGreen(q)),
                             std::abs(qBlue(p) - qBlue(q)), std::abs(qAlpha(p) - qAlpha(q))});
        }
    return sum / (double(a.width()) * a.height());
}

}  // namespace kelmora::test
