/*
 * Halves a 32-bit picture by averaging each 2×2 block channel by channel, adding 2 before dividing
 * by 4 so each mean rounds to nearest. Each output row runs an SSE2 loop four pixels at a time
 * where available, then a scalar loop for the rest; every 32nd row lets waiting threads in.
 */
#include "HalvedPicture.h"

#ifdef __SSE2__
#include <emmintrin.h>
#endif

#include "kit/WorkPool.h"

namespace kelmora {

namespace {

// Each byte is summed separately, so no carry crosses channels: 10, 11, 11, 11 give (2 + 43) / 4 =
// 11.
quint32 meanOfFour(quint32 a, quint32 b, quint32 c, quint32 d) {
    quint32 mixed = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const quint32 sum = 2 + ((a >> shift) & 0xff) + ((b >> shift) & 0xff) +
                            ((c >> shift) & 0xff) + ((d >> shift) & 0xff);
        mixed |= (sum / 4) << shift;
    }
    return mixed;
}

}  // namespace

QImage halvedPicture(const QImage& picture) {
    const int w = picture.width() / 2, h = picture.height() / 2;
    // Integer halving drops an odd last row or column; a one-pixel-wide picture gives a null
    // image, returned at once.
    QImage out(w, h, picture.format());
    if (out.isNull()) return out;
    for (int y = 0; y < h; ++y) {
        const auto* a = reinterpret_cast<const quint32*>(picture.constScanLine(2 * y));
        const auto* b = reinterpret_cast<const quint32*>(picture.constScanLine(2 * y + 1));
        auto* o = reinterpret_cast<quint32*>(out.scanLine(y));
        if (y % 32 == 31) letWaitersIn();
        int x = 0;
#ifdef __SSE2__
        // Four pixels at a time: the channels widened to 16 bits, the two rows added, then each
        // pixel's two columns.
        const __m128i zero = _mm_setzero_si128();
        const __m128i two = _mm_set1_epi16(2);
        const auto pairSums = [&](const quint32* top, const quint32* bottom) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top));
            const __m128i u = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom));
            // Columns 0 and 1, then 2 and 3, each a pixel in four lanes.
            const __m128i low =
                _mm_add_epi16(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(u, zero));
            const __m128i high =
                _mm_add_epi16(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(u, zero));
            // The first of each pair beside the first of the other, then the seconds.
            return _mm_add_epi16(_mm_unpacklo_epi64(low, high), _mm_unpackhi_epi64(low, high));
        };
        // Each step reads eight source pixels per row and writes four; x + 4 <= w keeps all eight
        // in the row.
        for (; x + 4 <= w; x += 4) {
            const __m128i first = pairSums(a + 2 * x, b + 2 * x);
            const __m128i second = pairSums(a + 2 * x + 4, b + 2 * x + 4);
            // The same +2, then ÷4 rounding as meanOfFour; packing cannot clip, since means stay
            // within 0–255.
            const __m128i means = _mm_packus_epi16(_mm_srli_epi16(_mm_add_epi16(first, two), 2),
                                                   _mm_srli_epi16(_mm_add_epi16(second, two), 2));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(o + x), means);
        }
#endif
        for (; x < w; ++x) o[x] = meanOfFour(a[2 * x], a[2 * x + 1], b[2 * x], b[2 * x + 1]);
    }
    return out;
}

}  // namespace kelmora
