// A picture halved: each pixel the rounded mean of the four under it, channel by channel (alpha
// too), for every width (the last few pixels of a row are done one at a time) and odd sides
// (their last column or row left out), whatever the 32-bit format.
#include <gtest/gtest.h>

#include <QImage>
#include <QRandomGenerator>

#include "app/design/HalvedPicture.h"

using namespace kelmora;

namespace {

// Noise, with the extremes (0 and 255, where a sum could overflow or round wrongly) in it.
QImage noise(QSize size, QImage::Format format, quint32 seed) {
    QImage picture(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        auto* row = reinterpret_cast<quint32*>(picture.scanLine(y));
        for (int x = 0; x < size.width(); ++x) {
            const quint32 kind = random.bounded(4);
            row[x] = kind == 0 ? 0xffffffffu : kind == 1 ? 0u : random.generate();
        }
    }
    return picture;
}

}  // namespace

TEST(HalvedPicture, EachPixelIsTheRoundedMeanOfTheFourUnderIt) {
    quint32 seed = 0;
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied})
        for (const QSize size : {QSize(2, 2), QSize(3, 5), QSize(8, 2), QSize(9, 4), QSize(14, 6),
                                 QSize(17, 3), QSize(64, 64), QSize(1025, 9)}) {
            SCOPED_TRACE(testing::Message() << "format " << int(format) << ", " << size.width()
                                            << "×" << size.height());
            const QImage picture = noise(size, format, ++seed);
            const QImage half = halvedPicture(picture);
            ASSERT_EQ(half.size(), QSize(size.width() / 2, size.height() / 2));
            ASSERT_EQ(half.format(), format);
            int wrong = 0;
            for (int y = 0; y < half.height(); ++y)
                for (int x = 0; x < half.width(); ++x) {
                    const auto at = [&](int dx, int dy) {
                        return reinterpret_cast<const quint32*>(
                            picture.constScanLine(2 * y + dy))[2 * x + dx];
                    };
                    quint32 expected = 0;
                    for (int shift = 0; shift < 32; shift += 8) {
                        int sum = 0;
                        for (const quint32 p : {at(0, 0), at(1, 0), at(0, 1), at(1, 1)})
                            sum += int((p >> shift) & 0xff);
                        expected |= quint32((sum + 2) / 4) << shift;
                    }
                    wrong += reinterpret_cast<const quint32*>(half.constScanLine(y))[x] != expected;
                }
            EXPECT_EQ(wrong, 0);
        }
}
