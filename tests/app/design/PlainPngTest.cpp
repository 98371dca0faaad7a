// The canvas's quicker decode of a generation's PNG: every row filter, size and chunk layout of
// an 8-bit RGB file gives Qt's reader's pixels, and every other file is left to Qt's reader, so
// the canvas shows what it showed before. The studio's quicker writer: what it writes reads back
// as the picture it was given, with its resolution.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <QImageReader>
#include <QRandomGenerator>
#include <QtEndian>
#include <array>

#include <png.h>

#include "app/canvas/CanvasImage.h"
#include "app/design/PlainPng.h"

using namespace kelmora;

namespace {

struct PngLayout {
    int width = 0;
    int height = 0;
    int filters = PNG_ALL_FILTERS;
    int colorType = PNG_COLOR_TYPE_RGB;
    int bitDepth = 8;
    int interlace = PNG_INTERLACE_NONE;
    // Smaller than the image data: the data comes in several IDAT chunks.
    size_t chunkBytes = 8192;
};

// A picture with flat runs, gradients and noise, so each filter meets every kind of row.
QImage picture(int width, int height, quint32 seed) {
    QImage image(width, height, QImage::Format_ARGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const int kind = (y / 3 + x / 5) % 3;
            const QRgb noise = random.generate();
            const QRgb pixel = kind == 0   ? qRgba(x * 7, y * 5, (x + y) * 3, 255)
                               : kind == 1 ? qRgba(200, 40, 90, 255)
                                           : noise;
            image.setPixel(x, y, (pixel & 0x00ffffffu) | (quint32(x * 11 + y) & 0xff) << 24);
        }
    return image;
}

// Writes `image` as a PNG with libpng, in the given size, depth, colour type and filters.
QByteArray writePng(const QImage& image, const PngLayout& layout) {
    QByteArray out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t length) {
            static_cast<QByteArray*>(png_get_io_ptr(p))
                ->append(reinterpret_cast<const char*>(data), qsizetype(length));
        },
        nullptr);
    png_set_compression_buffer_size(png, layout.chunkBytes);
    png_set_IHDR(png, info, png_uint_32(layout.width), png_uint_32(layout.height), layout.bitDepth,
                 layout.colorType, layout.interlace, PNG_COMPRESSION_TYPE_BASE,
                 PNG_FILTER_TYPE_BASE);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, layout.filters);
    png_write_info(png, info);
    const bool alpha = layout.colorType & PNG_COLOR_MASK_ALPHA;
    const bool gray = !(layout.colorType & PNG_COLOR_MASK_COLOR);
    const int channels = (gray ? 1 : 3) + (alpha ? 1 : 0);
    const int sampleBytes = layout.bitDepth / 8;
    std::vector<std::vector<png_byte>> rows(size_t(layout.height));
    for (int y = 0; y < layout.height; ++y) {
        auto& row = rows[size_t(y)];
        row.resize(size_t(layout.width * channels * sampleBytes));
        for (int x = 0; x < layout.width; ++x) {
            const QRgb p = image.pixel(x, y);
            const std::array<int, 4> values =
                gray ? std::array<int, 4>{qGray(p), qAlpha(p), 0, 0}
                     : std::array<int, 4>{qRed(p), qGreen(p), qBlue(p), qAlpha(p)};
            for (int c = 0; c < channels; ++c)
                for (int b = 0; b < sampleBytes; ++b)
                    row[size_t((x * channels + c) * sampleBytes + b)] = png_byte(values[size_t(c)]);
        }
    }
    std::vector<png_bytep> pointers;
    for (auto& row : rows) pointers.push_back(row.data());
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

QImage qtDecode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    return reader.read();
}

quint32 crcOf(const QByteArray& bytes) {
    static const std::array<quint32, 256> table = [] {
        std::array<quint32, 256> t{};
        for (quint32 n = 0; n < 256; ++n) {
            quint32 c = n;
            for (int k = 0; k < 8; ++k) c = c & 1 ? 0xedb88320u ^ (c >> 1) : c >> 1;
            t[n] = c;
        }
        return t;
    }();
    quint32 c = 0xffffffffu;
    for (const char byte : bytes) c = table[(c ^ quint8(byte)) & 0xff] ^ (c >> 8);
    return c ^ 0xffffffffu;
}

QByteArray chunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    out += type + data;
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(crcOf(type + data), crc.data());
    return out + crc;
}

// Where the chunk of that type starts (its length field), or -1.
qsizetype chunkAt(const QByteArray& png, const QByteArray& type, int nth = 0) {
    qsizetype at = 8;
    while (at + 8 <= png.size()) {
        const quint32 length = qFromBigEndian<quint32>(png.constData() + at);
        if (png.mid(at + 4, 4) == type && nth-- == 0) return at;
        at += 12 + qsizetype(length);
    }
    return -1;
}

}  // namespace

TEST(PlainPng, EveryFilterSizeAndChunkLayoutGivesQtsPixels) {
    const std::array<int, 6> filters = {PNG_FILTER_NONE, PNG_FILTER_SUB,   PNG_FILTER_UP,
                                        PNG_FILTER_AVG,  PNG_FILTER_PAETH, PNG_ALL_FILTERS};
    // Odd heights leave a row without a partner where rows are undone two at a time, and
    // heights past a multiple of four rows left over where they are undone four at a time
    // (which takes rows at least four pixels wide).
    const std::array<QSize, 12> sizes = {
        QSize(1, 1),   QSize(1, 6),    QSize(2, 3),     QSize(3, 2), QSize(17, 5), QSize(64, 1),
        QSize(255, 9), QSize(128, 64), QSize(1024, 33), QSize(4, 7), QSize(5, 4),  QSize(3, 8)};
    quint32 seed = 1;
    for (const int filter : filters)
        for (const QSize size : sizes)
            for (const size_t chunkBytes : {size_t(64), size_t(1) << 20}) {
                SCOPED_TRACE(testing::Message()
                             << "filter " << filter << ", " << size.width() << "×" << size.height()
                             << ", IDAT of " << chunkBytes);
                const QByteArray png =
                    writePng(picture(size.width(), size.height(), ++seed),
                             {size.width(), size.height(), filter, PNG_COLOR_TYPE_RGB, 8,
                              PNG_INTERLACE_NONE, chunkBytes});
                ASSERT_FALSE(png.isEmpty());
                ASSERT_EQ(PlainPng::size(png), size);
                QImage mine(size, QImage::Format_RGB32);
                ASSERT_TRUE(PlainPng::decode(png, mine));
                EXPECT_EQ(mine, qtDecode(png).convertToFormat(QImage::Format_RGB32));
            }

    // Chunks that change no pixel may stand around the data; the canvas's image is the same.
    QByteArray png = writePng(picture(40, 30, 99), {40, 30});
    const qsizetype data = chunkAt(png, "IDAT");
    png.insert(data, chunk("tEXt", "Comment\0a lighthouse") + chunk("pHYs", QByteArray(9, '\1')));
    png.insert(chunkAt(png, "IEND"), chunk("tIME", QByteArray(7, '\2')));
    QImage mine(40, 30, QImage::Format_RGB32);
    ASSERT_TRUE(PlainPng::decode(png, mine));
    const QImage qt = qtDecode(png);
    EXPECT_EQ(mine, qt.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(CanvasImage::fromBytes(png).level(0), CanvasImage(qt).level(0));
}

TEST(PlainPng, LeavesEveryOtherFileToQtsReader) {
    const QImage source = picture(33, 21, 7);
    const QByteArray plain = writePng(source, {33, 21});
    const auto withChunkBeforeData = [&](const QByteArray& type, const QByteArray& data) {
        QByteArray png = plain;
        png.insert(chunkAt(png, "IDAT"), chunk(type, data));
        return png;
    };
    const auto damaged = [&](qsizetype at) {
        QByteArray png = plain;
        png[at] = char(png[at] ^ 0x40);
        return png;
    };
    // IDAT chunks split by another chunk.
    QByteArray split =
        writePng(source, {33, 21, PNG_ALL_FILTERS, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_NONE, 64});
    split.insert(chunkAt(split, "IDAT", 1), chunk("tEXt", "a\0b"));

    struct Case {
        const char* name;
        QByteArray png;
        bool sizeRead;  // the header is one it takes; the rest is not
    };
    const QList<Case> cases = {
        {"with alpha", writePng(source, {33, 21, PNG_ALL_FILTERS, PNG_COLOR_TYPE_RGBA}), false},
        {"16 bits", writePng(source, {33, 21, PNG_ALL_FILTERS, PNG_COLOR_TYPE_RGB, 16}), false},
        {"grey", writePng(source, {33, 21, PNG_ALL_FILTERS, PNG_COLOR_TYPE_GRAY}), false},
        {"interlaced",
         writePng(source, {33, 21, PNG_ALL_FILTERS, PNG_COLOR_TYPE_RGB, 8, PNG_INTERLACE_ADAM7}),
         false},
        {"a gamma", withChunkBeforeData("gAMA", QByteArray::fromHex("0000b18f")), true},
        {"a colour profile chunk", withChunkBeforeData("iCCP", QByteArray("p\0\0x", 4)), true},
        {"transparency", withChunkBeforeData("tRNS", QByteArray(6, '\0')), true},
        {"data damaged", damaged(chunkAt(plain, "IDAT") + 20), true},
        {"header damaged", damaged(8 + 8 + 12), false},
        {"cut short", plain.left(plain.size() - 40), true},
        {"data split", split, true},
        {"no PNG", QByteArray("GIF89a") + plain.mid(6), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_FALSE(c.png.isEmpty());
        if (c.sizeRead) {
            ASSERT_EQ(PlainPng::size(c.png), QSize(33, 21));
            QImage mine(33, 21, QImage::Format_RGB32);
            EXPECT_FALSE(PlainPng::decode(c.png, mine));
        } else {
            EXPECT_EQ(PlainPng::size(c.png), std::nullopt);
        }
        // The canvas shows what Qt's reader makes of it, as before.
        const QImage qt = qtDecode(c.png);
        const CanvasImage canvas = CanvasImage::fromBytes(c.png);
        EXPECT_EQ(canvas.isNull(), qt.isNull());
        if (!qt.isNull()) {
            EXPECT_EQ(canvas.level(0), CanvasImage(qt).level(0));
        }
    }
}

TEST(PlainPng, WritesFilesThatReadBackAsThePictureGiven) {
    struct Case {
        const char* name;
        QImage image;
    };
    QImage noResolution = picture(40, 30, 5).convertToFormat(QImage::Format_RGB32);
    noResolution.setDotsPerMeterX(0);
    noResolution.setDotsPerMeterY(0);
    QImage ownResolution = picture(40, 30, 6);
    ownResolution.setDotsPerMeterX(11811);
    ownResolution.setDotsPerMeterY(5905);
    const QList<Case> cases = {
        {"one pixel", picture(1, 1, 1).convertToFormat(QImage::Format_RGB32)},
        {"one row", picture(257, 1, 2).convertToFormat(QImage::Format_RGB32)},
        {"one column", picture(1, 19, 3)},
        {"opaque, odd width", picture(301, 217, 4).convertToFormat(QImage::Format_RGB32)},
        {"every alpha level", picture(301, 217, 4)},
        {"no resolution", noResolution},
        {"a resolution of its own", ownResolution},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> png = PlainPng::encode(c.image);
        ASSERT_TRUE(png);
        QBuffer buffer;
        buffer.setData(*png);
        QImageReader reader(&buffer, "png");
        const QImage read = reader.read();
        ASSERT_FALSE(read.isNull()) << reader.errorString().toStdString();
        const bool alpha = c.image.format() == QImage::Format_ARGB32;
        EXPECT_EQ(read.format(), alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        EXPECT_EQ(read, c.image);
        EXPECT_EQ(read.dotsPerMeterX(), c.image.dotsPerMeterX());
        EXPECT_EQ(read.dotsPerMeterY(), c.image.dotsPerMeterY());
        if (!alpha) {
            // And the canvas's own decode takes it, with the same pixels.
            QImage mine(c.image.size(), QImage::Format_RGB32);
            ASSERT_TRUE(PlainPng::decode(*png, mine));
            EXPECT_EQ(mine, c.image);
        }
    }
    // Other formats are the caller's to convert, or to write another way.
    for (const QImage::Format other :
         {QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB888, QImage::Format_Grayscale8})
        EXPECT_EQ(PlainPng::encode(picture(8, 8, 9).convertToFormat(other)), std::nullopt);
    EXPECT_EQ(PlainPng::encode(QImage()), std::nullopt);
}
