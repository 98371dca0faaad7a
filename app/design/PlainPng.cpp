#include "PlainPng.h"

#include <QtEndian>
#include <cstring>
#include <vector>

#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define KELMORA_PNG_AVX2 1
#endif

#include <libdeflate.h>

#include "kit/OnDemandLibrary.h"
#include "kit/WorkPool.h"

namespace kelmora::PlainPng {

namespace {

constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";
constexpr int kSignatureSize = 8;
// The largest picture taken: as Qt's reader is told in the canvas, 1 GiB of pixels.
constexpr qint64 kMostPixelBytes = qint64(1) << 30;
// The most filtered rows an encode holds at once (a 64-megapixel picture with alpha); larger
// ones are left to the caller's streaming writer.
constexpr qint64 kMostFilteredBytes = qint64(256) << 20;

struct Deflate {
    decltype(&libdeflate_alloc_decompressor) alloc = nullptr;
    decltype(&libdeflate_free_decompressor) free = nullptr;
    decltype(&libdeflate_zlib_decompress) zlibDecompress = nullptr;
    decltype(&libdeflate_crc32) crc32 = nullptr;
    decltype(&libdeflate_alloc_compressor) allocCompressor = nullptr;
    decltype(&libdeflate_free_compressor) freeCompressor = nullptr;
    decltype(&libdeflate_zlib_compress) zlibCompress = nullptr;
    decltype(&libdeflate_zlib_compress_bound) zlibCompressBound = nullptr;
    bool ok = false;
};

const Deflate& deflate() {
    static const Deflate loaded = [] {
        static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBDEFLATE));
        Deflate d;
        d.ok = library.bind(d.alloc, "libdeflate_alloc_decompressor") &&
               library.bind(d.free, "libdeflate_free_decompressor") &&
               library.bind(d.zlibDecompress, "libdeflate_zlib_decompress") &&
               library.bind(d.crc32, "libdeflate_crc32") &&
               library.bind(d.allocCompressor, "libdeflate_alloc_compressor") &&
               library.bind(d.freeCompressor, "libdeflate_free_compressor") &&
               library.bind(d.zlibCompress, "libdeflate_zlib_compress") &&
               library.bind(d.zlibCompressBound, "libdeflate_zlib_compress_bound");
        return d;
    }();
    return loaded;
}

quint32 be32(const char* at) {
    return qFromBigEndian<quint32>(at);
}

bool isType(const char* type, const char* name) {
    return std::memcmp(type, name, 4) == 0;
}

// Ancillary chunks that change nothing of the pixels Qt's reader makes.
bool isHarmless(const char* type) {
    for (const char* name : {"pHYs", "tEXt", "zTXt", "iTXt", "tIME"})
        if (isType(type, name)) return true;
    return false;
}

// The header's width and height, when it is a PNG of the kind taken.
std::optional<QSize> header(const QByteArray& bytes) {
    if (bytes.size() < kSignatureSize + 8 + 13 + 4 ||
        std::memcmp(bytes.constData(), kSignature, kSignatureSize) != 0)
        return std::nullopt;
    const char* ihdr = bytes.constData() + kSignatureSize;
    if (be32(ihdr) != 13 || !isType(ihdr + 4, "IHDR")) return std::nullopt;
    const char* d = ihdr + 8;
    const quint32 width = be32(d);
    const quint32 height = be32(d + 4);
    // 8 bits, RGB, deflate, the standard filters, not interlaced.
    if (d[8] != 8 || d[9] != 2 || d[10] != 0 || d[11] != 0 || d[12] != 0) return std::nullopt;
    if (width == 0 || height == 0 || width > 0x7fffffffu || height > 0x7fffffffu)
        return std::nullopt;
    if (qint64(width) * qint64(height) * 4 > kMostPixelBytes) return std::nullopt;
    return QSize(int(width), int(height));
}

int paeth(int a, int b, int c) {
    const int pa = std::abs(b - c);
    const int pb = std::abs(a - c);
    const int pc = std::abs(a + b - 2 * c);
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

#ifdef __SSE2__
// A pixel's bytes (and the next pixel's first) as four 16-bit lanes.
Q_ALWAYS_INLINE __m128i pixelLanes(const uchar* p) {
    qint32 v = 0;
    std::memcpy(&v, p, 4);
    return _mm_unpacklo_epi8(_mm_cvtsi32_si128(v), _mm_setzero_si128());
}

// The Paeth prediction, lane by lane, from the pixels left (a), above (b) and above-left (c).
Q_ALWAYS_INLINE __m128i paethPrediction(__m128i a, __m128i b, __m128i c) {
    const auto abs16 = [](__m128i v) {
        return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v));
    };
    const auto pick = [](__m128i mask, __m128i yes, __m128i no) {
        return _mm_or_si128(_mm_and_si128(mask, yes), _mm_andnot_si128(mask, no));
    };
    const __m128i pa = abs16(_mm_sub_epi16(b, c));
    const __m128i pb = abs16(_mm_sub_epi16(a, c));
    const __m128i pc = abs16(_mm_add_epi16(_mm_sub_epi16(b, c), _mm_sub_epi16(a, c)));
    const __m128i least = _mm_min_epi16(pa, _mm_min_epi16(pb, pc));
    const __m128i predicted = pick(_mm_cmpeq_epi16(least, pb), b, c);
    return pick(_mm_cmpeq_epi16(least, pa), a, predicted);
}
#endif

// The Paeth filter undone a pixel (three bytes) at a time; each pixel needs the one before it.
void unpaeth(const uchar* in, const uchar* above, uchar* row, int bytes) {
    int x = 0;
    for (; x < 3 && x < bytes; ++x) row[x] = uchar(in[x] + above[x]);
#ifdef __SSE2__
    // Four bytes read and written a pixel at a time: the fourth is the next pixel's first,
    // still to be read (and written over) in the next round.
    if (bytes >= 6) {
        __m128i a = pixelLanes(row);
        __m128i c = pixelLanes(above);
        // The last pixel is done below: its three bytes are read and written alone.
        for (; x + 3 < bytes; x += 3) {
            const __m128i b = pixelLanes(above + x);
            a = _mm_and_si128(_mm_add_epi16(pixelLanes(in + x), paethPrediction(a, b, c)),
                              _mm_set1_epi16(0xff));
            const qint32 out = _mm_cvtsi128_si32(_mm_packus_epi16(a, a));
            std::memcpy(row + x, &out, 4);
            c = b;
        }
    }
#endif
    for (; x < bytes; ++x) row[x] = uchar(in[x] + paeth(row[x - 3], above[x], above[x - 3]));
}

#ifdef __SSE2__
// Two rows of Paeth filter undone together, `first` (over `above`) and `second` (under it):
// first's pixel p beside second's pixel p - 1, each in half a register. Within a row each
// pixel waits for the one to its left; two rows side by side keep the processor busy while
// it waits. Every buffer has 4 bytes to spare after its row (`in` reads into the next filter
// byte, and pixels are read and written 4 bytes at a time).
void unpaethPair(const uchar* firstIn, const uchar* secondIn, const uchar* above, uchar* first,
                 uchar* second, int width) {
    const auto halves = [](__m128i low, __m128i high) { return _mm_unpacklo_epi64(low, high); };
    // First's pixel 0 has nothing to its left: its prediction is the pixel above.
    for (int k = 0; k < 3; ++k) first[k] = uchar(firstIn[k] + above[k]);
    // Left of each half (first's pixel p - 1, second's p - 2), and first's pixels p - 1 and
    // p - 2, which are above and above-left of second's pixel p - 1; none left of second's 0.
    __m128i a = halves(pixelLanes(first), _mm_setzero_si128());
    __m128i firstLeft = pixelLanes(first);
    __m128i firstLeftLeft = _mm_setzero_si128();
    __m128i aboveLeft = pixelLanes(above);
    for (int p = 1; p < width; ++p) {
        const __m128i aboveHere = pixelLanes(above + 3 * p);
        const __m128i b = halves(aboveHere, firstLeft);
        const __m128i c = halves(aboveLeft, firstLeftLeft);
        const __m128i in = halves(pixelLanes(firstIn + 3 * p), pixelLanes(secondIn + 3 * (p - 1)));
        a = _mm_and_si128(_mm_add_epi16(in, paethPrediction(a, b, c)), _mm_set1_epi16(0xff));
        const __m128i packed = _mm_packus_epi16(a, a);
        const qint32 firstOut = _mm_cvtsi128_si32(packed);
        const qint32 secondOut = _mm_cvtsi128_si32(_mm_srli_si128(packed, 4));
        // Four bytes each: the fourth is the next pixel's first, written again next round.
        std::memcpy(first + 3 * p, &firstOut, 4);
        std::memcpy(second + 3 * (p - 1), &secondOut, 4);
        firstLeftLeft = firstLeft;
        firstLeft = a;
        aboveLeft = aboveHere;
    }
    // Second's last pixel.
    const int last = 3 * (width - 1);
    for (int k = 0; k < 3; ++k) {
        const int left = width > 1 ? second[last - 3 + k] : 0;
        const int upLeft = width > 1 ? first[last - 3 + k] : 0;
        second[last + k] = uchar(secondIn[last + k] + paeth(left, first[last + k], upLeft));
    }
}
#endif

#ifdef KELMORA_PNG_AVX2
// Whether the processor runs AVX2, for the four-row undo and the widening below.
bool hasAvx2() {
    static const bool has = __builtin_cpu_supports("avx2");
    return has;
}

// One pixel of row `k` of four undone alone: the pixels left of it in its row and at and left
// of it in the row above (`above` for row 0) are done.
void unpaethPixel(const uchar* const in[4], const uchar* above, uchar* const out[4], int k, int p) {
    const uchar* up = k == 0 ? above : out[k - 1];
    for (int ch = 0; ch < 3; ++ch) {
        const int at = 3 * p + ch;
        const int left = p > 0 ? out[k][at - 3] : 0;
        const int upLeft = p > 0 ? up[at - 3] : 0;
        out[k][at] = uchar(in[k][at] + paeth(left, up[at], upLeft));
    }
}

qint32 load4(const uchar* at) {
    qint32 v = 0;
    std::memcpy(&v, at, 4);
    return v;
}

// Four pixels' bytes (and each next pixel's first), one in each quarter of a register, as
// 16-bit lanes.
__attribute__((target("avx2"))) inline __m256i lanes(qint32 r0, qint32 r1, qint32 r2, qint32 r3) {
    return _mm256_cvtepu8_epi16(_mm_setr_epi32(r0, r1, r2, r3));
}

// Four rows of Paeth filter undone together, as unpaethPair does two: row k's pixel p - k in
// the k-th quarter of a register, so that each row's pixel above and above-left are the row
// above's last two results, still in the register. `width` is at least 4; every buffer has 4
// bytes to spare after its row, as for unpaethPair.
__attribute__((target("avx2"))) void unpaethQuad(const uchar* const in[4], const uchar* above,
                                                 uchar* const out[4], int width) {
    // The wavefront's first pixels, each in turn after those it waits for.
    for (const auto& [k, p] : {std::pair(0, 0), std::pair(0, 1), std::pair(1, 0), std::pair(0, 2),
                               std::pair(1, 1), std::pair(2, 0)})
        unpaethPixel(in, above, out, k, p);
    // Left of each row's next pixel (none for row 3), and what was above each row's last pixel.
    __m256i a = lanes(load4(out[0] + 6), load4(out[1] + 3), load4(out[2]), 0);
    __m256i bBefore = lanes(load4(above + 6), load4(out[0] + 3), load4(out[1]), 0);
    for (int p = 3; p < width; ++p) {
        const __m256i aboveHere = lanes(load4(above + 3 * p), 0, 0, 0);
        // Above row k's pixel is row k - 1's last result; above row 0's comes from `above`.
        const __m256i b = _mm256_blend_epi32(_mm256_permute4x64_epi64(a, _MM_SHUFFLE(2, 1, 0, 0)),
                                             aboveHere, 0x03);
        const __m256i c = bBefore;
        const __m256i pa = _mm256_abs_epi16(_mm256_sub_epi16(b, c));
        const __m256i pb = _mm256_abs_epi16(_mm256_sub_epi16(a, c));
        const __m256i pc =
            _mm256_abs_epi16(_mm256_add_epi16(_mm256_sub_epi16(b, c), _mm256_sub_epi16(a, c)));
        const __m256i least = _mm256_min_epi16(pa, _mm256_min_epi16(pb, pc));
        const __m256i predicted =
            _mm256_blendv_epi8(_mm256_blendv_epi8(c, b, _mm256_cmpeq_epi16(least, pb)), a,
                               _mm256_cmpeq_epi16(least, pa));
        const __m256i filtered = lanes(load4(in[0] + 3 * p), load4(in[1] + 3 * (p - 1)),
                                       load4(in[2] + 3 * (p - 2)), load4(in[3] + 3 * (p - 3)));
        // Bytes added apart: each lane's high byte stays 0.
        a = _mm256_add_epi8(filtered, predicted);
        bBefore = b;
        const __m256i packed = _mm256_packus_epi16(a, a);
        const __m128i low = _mm256_castsi256_si128(packed);
        const __m128i high = _mm256_extracti128_si256(packed, 1);
        // Four bytes each: the fourth is the next pixel's first, written again later.
        const qint32 results[4] = {_mm_cvtsi128_si32(low), _mm_extract_epi32(low, 1),
                                   _mm_cvtsi128_si32(high), _mm_extract_epi32(high, 1)};
        for (int k = 0; k < 4; ++k) std::memcpy(out[k] + 3 * (p - k), &results[k], 4);
    }
    // The wavefront's last pixels.
    const int w = width;
    for (const auto& [k, p] : {std::pair(1, w - 1), std::pair(2, w - 2), std::pair(2, w - 1),
                               std::pair(3, w - 3), std::pair(3, w - 2), std::pair(3, w - 1)})
        unpaethPixel(in, above, out, k, p);
}

// A row of 3-byte pixels (with 4 bytes to spare) widened into 32-bit pixels, eight at a time.
__attribute__((target("avx2"))) void widenRowAvx2(const uchar* from, quint32* out, int width) {
    // Each pixel's red, green and blue, into a 32-bit pixel's blue, green and red bytes.
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1, 2,
                                           1, 0, -1, 5, 4, 3, -1, 8, 7, 6, -1, 11, 10, 9, -1);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        const uchar* at = from + 3 * x;
        const __m256i pixels = _mm256_inserti128_si256(
            _mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(at))),
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 12)), 1);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_or_si256(_mm256_shuffle_epi8(pixels, order), opaque));
    }
    for (; x < width; ++x)
        out[x] = 0xff000000u | (quint32(from[3 * x]) << 16) | (quint32(from[3 * x + 1]) << 8) |
                 quint32(from[3 * x + 2]);
}
#endif

// Undoes one row's filter: `row` (3 bytes a pixel) from its filtered bytes and the row above.
bool unfilter(uchar filter, const uchar* in, const uchar* above, uchar* row, int bytes) {
    switch (filter) {
        case 0:
            std::memcpy(row, in, size_t(bytes));
            return true;
        case 1:
            for (int x = 0; x < bytes; ++x) row[x] = uchar(in[x] + (x >= 3 ? row[x - 3] : 0));
            return true;
        case 2:
            for (int x = 0; x < bytes; ++x) row[x] = uchar(in[x] + above[x]);
            return true;
        case 3:
            for (int x = 0; x < bytes; ++x)
                row[x] = uchar(in[x] + ((x >= 3 ? row[x - 3] : 0) + above[x]) / 2);
            return true;
        case 4:
            unpaeth(in, above, row, bytes);
            return true;
        default:
            return false;
    }
}

void appendBe32(QByteArray& out, quint32 value) {
    char bytes[4];
    qToBigEndian(value, bytes);
    out.append(bytes, 4);
}

// Appends a chunk whose `length` bytes of data already follow its length and type at `at`.
void closeChunk(QByteArray& out, qsizetype at, quint32 length) {
    qToBigEndian(length, out.data() + at);
    appendBe32(out, quint32(deflate().crc32(0, out.constData() + at + 4, size_t(length) + 4)));
}

void appendChunk(QByteArray& out, const char* type, const QByteArray& data) {
    const qsizetype at = out.size();
    out.append(4, '\0');
    out.append(type, 4);
    out.append(data);
    closeChunk(out, at, quint32(data.size()));
}

// The rows, each led by its filter: the first as it is, every other as its difference from the
// row above (Up), in the file's byte order (R, G, B and, with alpha, A).
std::vector<uchar> filteredRows(const QImage& image, bool alpha) {
    const int width = image.width();
    const int channels = alpha ? 4 : 3;
    const size_t rowBytes = size_t(width) * size_t(channels);
    std::vector<uchar> out((rowBytes + 1) * size_t(image.height()));
    std::vector<uchar> above(rowBytes, 0), row(rowBytes);
    for (int y = 0; y < image.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        uchar* r = row.data();
        if (alpha) {
            for (int x = 0; x < width; ++x, r += 4) {
                r[0] = uchar(qRed(in[x]));
                r[1] = uchar(qGreen(in[x]));
                r[2] = uchar(qBlue(in[x]));
                r[3] = uchar(qAlpha(in[x]));
            }
        } else {
            for (int x = 0; x < width; ++x, r += 3) {
                r[0] = uchar(qRed(in[x]));
                r[1] = uchar(qGreen(in[x]));
                r[2] = uchar(qBlue(in[x]));
            }
        }
        uchar* o = out.data() + (rowBytes + 1) * size_t(y);
        o[0] = y == 0 ? 0 : 2;
        for (size_t i = 0; i < rowBytes; ++i) o[i + 1] = uchar(row[i] - above[i]);
        std::swap(above, row);
    }
    return out;
}

}  // namespace

std::optional<QByteArray> encode(const QImage& image) {
    const QImage::Format format = image.format();
    if (format != QImage::Format_RGB32 && format != QImage::Format_ARGB32) return std::nullopt;
    if (image.isNull()) return std::nullopt;
    const bool alpha = format == QImage::Format_ARGB32;
    const qint64 filteredBytes = (qint64(image.width()) * (alpha ? 4 : 3) + 1) * image.height();
    if (filteredBytes > kMostFilteredBytes) return std::nullopt;
    const Deflate& lib = deflate();
    if (!lib.ok) return std::nullopt;

    const std::vector<uchar> rows = filteredRows(image, alpha);
    libdeflate_compressor* compressor = lib.allocCompressor(1);
    if (!compressor) return std::nullopt;
    const size_t bound = lib.zlibCompressBound(compressor, rows.size());

    QByteArray out;
    out.reserve(qsizetype(bound) + 128);
    out.append(kSignature, kSignatureSize);
    QByteArray header(13, '\0');
    qToBigEndian(quint32(image.width()), header.data());
    qToBigEndian(quint32(image.height()), header.data() + 4);
    header[8] = 8;              // bits a channel
    header[9] = alpha ? 6 : 2;  // RGBA or RGB; deflate, the standard filters, not interlaced
    appendChunk(out, "IHDR", header);
    if (image.dotsPerMeterX() > 0 || image.dotsPerMeterY() > 0) {
        QByteArray resolution(9, '\0');
        qToBigEndian(quint32(std::max(0, image.dotsPerMeterX())), resolution.data());
        qToBigEndian(quint32(std::max(0, image.dotsPerMeterY())), resolution.data() + 4);
        resolution[8] = 1;  // per metre
        appendChunk(out, "pHYs", resolution);
    }
    // The data in one chunk, deflated straight into place.
    const qsizetype at = out.size();
    out.append(4, '\0');
    out.append("IDAT", 4);
    out.resize(at + 8 + qsizetype(bound));
    const size_t deflated =
        lib.zlibCompress(compressor, rows.data(), rows.size(), out.data() + at + 8, bound);
    lib.freeCompressor(compressor);
    if (deflated == 0 || deflated > 0x7fffffffu) return std::nullopt;
    out.resize(at + 8 + qsizetype(deflated));
    closeChunk(out, at, quint32(deflated));
    appendChunk(out, "IEND", QByteArray());
    return out;
}

std::optional<QSize> size(const QByteArray& bytes) {
    return header(bytes);
}

bool prepare() {
    return deflate().ok;
}

bool decode(const QByteArray& bytes, QImage& into) {
    const std::optional<QSize> size = header(bytes);
    if (!size || into.size() != *size || into.format() != QImage::Format_RGB32) return false;
    const Deflate& lib = deflate();
    if (!lib.ok) return false;
    const int width = size->width();
    const int height = size->height();
    const qsizetype rowBytes = qsizetype(width) * 3;
    const qsizetype filtered = (rowBytes + 1) * height;

    // The chunks, checked as Qt's reader checks them; the image data gathered in one piece.
    std::vector<char> data;
    data.reserve(size_t(bytes.size()));
    bool sawData = false, dataEnded = false, ended = false;
    qsizetype at = kSignatureSize;
    while (!ended) {
        if (bytes.size() - at < 12) return false;
        const char* chunk = bytes.constData() + at;
        const quint32 length = be32(chunk);
        if (length > 0x7fffffffu || qsizetype(length) > bytes.size() - at - 12) return false;
        const char* type = chunk + 4;
        const quint32 crc = be32(chunk + 8 + length);
        if (lib.crc32(0, type, size_t(length) + 4) != crc) return false;
        if (at == kSignatureSize) {
            // The header, read above.
        } else if (isType(type, "IDAT")) {
            if (dataEnded) return false;
            sawData = true;
            data.insert(data.end(), chunk + 8, chunk + 8 + length);
        } else if (isType(type, "IEND")) {
            ended = true;
        } else if (isHarmless(type)) {
            dataEnded = sawData;
        } else {
            return false;
        }
        at += 12 + qsizetype(length);
    }
    if (!sawData) return false;

    // Inflated into the tail of the image's own memory (a filtered row is shorter than the
    // row it becomes), then each row unfiltered into a row of its own and widened into place:
    // the rows written never reach a filtered row still to be read.
    uchar* pixels = into.bits();
    const qsizetype stride = into.bytesPerLine();
    if (stride != qsizetype(width) * 4) return false;
    uchar* inflated = pixels + stride * height - filtered;
    libdeflate_decompressor* decompressor = lib.alloc();
    if (!decompressor) return false;
    size_t produced = 0;
    const libdeflate_result result = lib.zlibDecompress(decompressor, data.data(), data.size(),
                                                        inflated, size_t(filtered), &produced);
    lib.free(decompressor);
    if (result != LIBDEFLATE_SUCCESS || qsizetype(produced) != filtered) return false;

    // Rows of their own, with 4 bytes to spare each (see unpaethPair).
    const size_t spare = size_t(rowBytes) + 4;
    std::vector<uchar> rows(spare * 6, 0);
    uchar* above = rows.data();
    uchar* row = rows.data() + spare;
    uchar* next = rows.data() + 2 * spare;
    const uchar* zeros = rows.data() + 3 * spare;
    uchar* const third = rows.data() + 4 * spare;
    uchar* const fourth = rows.data() + 5 * spare;
#ifdef KELMORA_PNG_AVX2
    const bool avx2 = hasAvx2();
#endif
    const auto widenInto = [&](const uchar* from, int y) {
        auto* out = reinterpret_cast<quint32*>(pixels + stride * y);
#ifdef KELMORA_PNG_AVX2
        if (avx2) return widenRowAvx2(from, out, width);
#endif
        for (int x = 0; x < width; ++x)
            out[x] = 0xff000000u | (quint32(from[3 * x]) << 16) | (quint32(from[3 * x + 1]) << 8) |
                     quint32(from[3 * x + 2]);
    };
    for (int y = 0, handed = 0; y < height;) {
        if (y - handed >= 64) {
            handed = y;
            letWaitersIn();
        }
        const uchar* in = inflated + (rowBytes + 1) * y;
        const uchar* up = y == 0 ? zeros : above;
#ifdef KELMORA_PNG_AVX2
        // Four Paeth rows in a row are undone together where the processor can.
        const auto paethAt = [&](int k) { return in[(rowBytes + 1) * k] == 4; };
        if (avx2 && width >= 4 && y + 3 < height && paethAt(0) && paethAt(1) && paethAt(2) &&
            paethAt(3)) {
            const uchar* const ins[4] = {in + 1, in + rowBytes + 2, in + 2 * rowBytes + 3,
                                         in + 3 * rowBytes + 4};
            uchar* const outs[4] = {row, next, third, fourth};
            unpaethQuad(ins, up, outs, width);
            for (int k = 0; k < 4; ++k) widenInto(outs[k], y + k);
            // The last of the four is the next row's above; `above` takes its place.
            std::memcpy(above, fourth, spare);
            y += 4;
            continue;
        }
#endif
#ifdef __SSE2__
        // Most of a generation's rows are Paeth's: two such rows in a row are undone together.
        if (y + 1 < height && in[0] == 4 && in[rowBytes + 1] == 4) {
            unpaethPair(in + 1, in + rowBytes + 2, up, row, next, width);
            widenInto(row, y);
            widenInto(next, y + 1);
            std::swap(above, next);
            y += 2;
            continue;
        }
#endif
        if (!unfilter(in[0], in + 1, up, row, int(rowBytes))) return false;
        widenInto(row, y);
        std::swap(above, row);
        ++y;
    }
    return true;
}

}  // namespace kelmora::PlainPng
