// The headline band: its geometry for the sizes the ad kit uses, where it is dark, where the text
// lands, and what comes back for data that is not an image.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QImage>
#include <map>

#include "app/product/TextOverlay.h"

using namespace kelmora;

namespace {

// Encodes an image to PNG bytes in memory, because render takes encoded data rather than a QImage;
// the buffer must be opened for writing before save can fill the array.
QByteArray png(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A solid, opaque RGB32 picture with no alpha channel, so any alpha or any pixel that differs from
// the fill in render's output came from the overlay.
QByteArray plain(int w, int h, QColor color) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(color);
    return png(image);
}

// An empty optional turns into a null QImage, so callers can ASSERT on isNull instead of
// dereferencing a missing result.
QImage decode(const std::optional<QByteArray>& bytes) {
    return bytes ? QImage::fromData(*bytes) : QImage();
}

// Rows (top-left origin) that hold text: pixels that stay near white on a mid-grey image.
std::pair<int, int> textRows(const QImage& image) {
    // Both rows stay -1 when no pixel is brighter than 235, which is why callers check first >= 0
    // before using them.
    int first = -1, last = -1;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (qGray(image.pixel(x, y)) > 235) {
                if (first < 0) first = y;
                last = y;
                // One bright pixel is enough to mark the row, so the scan moves straight to the
                // next row.
                break;
            }
    return {first, last};
}

}  // namespace

// Worked for 1080×1080 with a subline: band 0.34×1080 = 367.2, headline 0.075×1080 = 81, subline
// 0.56×81 = 45.36, inset 0.06×1080 = 64.8, text width 1080 − 2×64.8 = 950.4, gap 0.25×81 = 20.25;
// without a subline the band is 0.24 of the height and the gap is 0.
TEST(TextOverlayGeometry, FollowsWidthForTextAndHeightForTheBand) {
    struct Case {
        QSize size;
        bool sub;
        double band, headline, subline, inset, textWidth, gap;
    };
    // The 1080×1920 row keeps the square's text sizes but gets a taller band (0.24×1920 = 460.8),
    // so the text follows the width and the band follows the height.
    const Case cases[] = {
        {{1080, 1080}, true, 367.2, 81, 45.36, 64.8, 950.4, 20.25},
        {{1080, 1080}, false, 259.2, 81, 45.36, 64.8, 950.4, 0},
        {{1920, 1080}, true, 367.2, 144, 80.64, 115.2, 1689.6, 36},
        {{1920, 1080}, false, 259.2, 144, 80.64, 115.2, 1689.6, 0},
        {{1080, 1920}, false, 460.8, 81, 45.36, 64.8, 950.4, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.size.width() << "x" << c.size.height() << " sub " << c.sub);
        // The last argument false places the band at the top (bandY 0); true places it at the
        // bottom, at height minus band.
        const auto g = TextOverlay::geometry(c.size, c.sub, false);
        EXPECT_NEAR(g.bandHeight, c.band, 1e-9);
        EXPECT_NEAR(g.headlineSize, c.headline, 1e-9);
        EXPECT_NEAR(g.sublineSize, c.subline, 1e-9);
        EXPECT_NEAR(g.inset, c.inset, 1e-9);
        EXPECT_NEAR(g.textWidth, c.textWidth, 1e-9);
        // The line heights 90 and 50 are arbitrary, since the expected gap depends only on the
        // geometry and on whether there is a subline.
        EXPECT_NEAR(TextOverlay::textBlock(g, 90, 50, c.sub).gap, c.gap, 1e-9);
        EXPECT_EQ(g.bandY, 0);
        EXPECT_NEAR(TextOverlay::geometry(c.size, c.sub, true).bandY, c.size.height() - c.band,
                    1e-9);
    }
}

TEST(TextOverlayGeometry, TextBlockIsCentredOnTheBand) {
    const auto g = TextOverlay::geometry({1080, 1080}, true, false);
    // A tall (wrapped) headline stays centred on the band.
    for (double h1 : {98.0, 300.0, 500.0}) {
        const auto b = TextOverlay::textBlock(g, h1, 55, true);
        // In bottom-left coordinates a rect's bottom() (y + height) is its upper edge, and top()
        // is its lower edge.
        const double blockTop = b.headline.bottom();  // bottom-left origin: top = y + height
        const double blockBottom = b.subline.top();
        // For this geometry the block's middle must be 0 + 367.2 / 2 = 183.6, whatever the
        // headline height.
        EXPECT_NEAR((blockTop + blockBottom) / 2, g.bandY + g.bandHeight / 2, 1e-9);
        // The headline's lower edge minus the subline's upper edge is the gap, 0.25×81 = 20.25.
        EXPECT_NEAR(b.headline.top() - b.subline.bottom(), 20.25, 1e-9);
        EXPECT_NEAR(b.headline.x(), 64.8, 1e-9);
        EXPECT_NEAR(b.headline.width(), 950.4, 1e-9);
    }
    // Bottom-left to top-left, once.
    EXPECT_EQ(TextOverlay::toTopLeft(QRectF(10, 0, 100, 259.2), 1080),
              QRectF(10, 820.8, 100, 259.2));
}

TEST(TextOverlayRender, BandIsDarkestAtItsEdgeAndClearTowardTheMiddle) {
    const QByteArray white = plain(400, 300, Qt::white);
    for (bool atTop : {false, true}) {
        SCOPED_TRACE(atTop ? "top" : "bottom");
        // An empty headline and no subline leave only the shading on the white picture.
        const QImage out = decode(TextOverlay::render(white, "", std::nullopt, atTop));
        ASSERT_FALSE(out.isNull());
        const int edgeRow = atTop ? 0 : out.height() - 1;
        const int farRow = atTop ? out.height() - 1 : 0;
        // The band is int(0.24×300) = 72 rows, so the row just outside it is row 74 at the top and
        // row 225 at the bottom.
        const int justOutsideBand = atTop ? int(0.24 * 300) + 2 : 300 - int(0.24 * 300) - 3;
        // Black at 0.82 over white leaves about 46.
        EXPECT_NEAR(qGray(out.pixel(5, edgeRow)), 46, 6);
        // The edge opposite the band stays pure white, untouched by the gradient.
        EXPECT_EQ(qGray(out.pixel(5, farRow)), 255);
        EXPECT_GT(qGray(out.pixel(5, justOutsideBand)), 245);
        EXPECT_EQ(qGray(out.pixel(5, 150)), 255);
        // Darkness grows steadily toward the edge.
        const int quarter = atTop ? 18 : 300 - 19;
        EXPECT_LT(qGray(out.pixel(5, edgeRow)), qGray(out.pixel(5, quarter)));
    }
    // With a subline the band is 0.34 of the height.
    const QImage withSub = decode(TextOverlay::render(white, "", QString("sub"), false));
    // With a subline the band is 0.34×300 = 102 rows, so row 210 lies inside it but above where a
    // 72-row band would start (228).
    EXPECT_LT(qGray(withSub.pixel(5, 300 - int(0.30 * 300))), 250);
}

TEST(TextOverlayRender, TextSitsInsideItsBand) {
    // Mid grey only darkens under the band, so only the white text can exceed the 235 threshold in
    // textRows.
    const QByteArray grey = plain(1080, 1080, QColor(128, 128, 128));
    struct Case {
        bool atTop;
        std::optional<QString> sub;
    };
    // The last case passes an empty subline, which must lay out like no subline at all.
    const Case cases[] = {{false, std::nullopt},
                          {false, QString("Free shipping this week")},
                          {true, std::nullopt},
                          {true, QString("Free shipping this week")},
                          {false, QString()}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << "atTop " << c.atTop << " sub " << (c.sub ? c.sub->toStdString() : "none"));
        const QImage out = decode(TextOverlay::render(grey, "Summer Sale", c.sub, c.atTop));
        ASSERT_FALSE(out.isNull());
        const auto [first, last] = textRows(out);
        ASSERT_GE(first, 0);
        const bool hasSub = c.sub && !c.sub->isEmpty();
        // At 1080 high the band is 259.2 rows without a subline and 367.2 with one.
        const double band = (hasSub ? 0.34 : 0.24) * 1080;
        const double bandTop = c.atTop ? 0 : 1080 - band;
        EXPECT_GT(first, bandTop);
        EXPECT_LT(last, bandTop + band);
        // Ink is centred on the band's middle to within a fraction of the headline size.
        EXPECT_NEAR((first + last) / 2.0, bandTop + band / 2, 0.25 * 81);
    }
}

TEST(TextOverlayRender, LongHeadlineWrapsAndStaysCentred) {
    const QByteArray grey = plain(600, 600, QColor(128, 128, 128));
    const QString longHeadline =
        QStringLiteral("Everything you need for a bright and easy summer at home");
    const QImage out = decode(TextOverlay::render(grey, longHeadline, std::nullopt, false));
    ASSERT_FALSE(out.isNull());
    const auto [first, last] = textRows(out);
    // The band is 0.24×600 = 144 rows, so its middle is row 600 − 72 = 528.
    const double bandMiddle = 600 - 0.24 * 600 / 2;
    // At 600 wide the headline size is 0.075×600 = 45, so ink taller than that means more than one
    // line.
    EXPECT_GT(last - first, 0.075 * 600);  // more than one line
    EXPECT_NEAR((first + last) / 2.0, bandMiddle, 0.25 * 0.075 * 600);
    EXPECT_GT(first, 600 - 0.24 * 600);  // within the band
}

// Copy too long for its band at any ad-kit size: wrapped, set smaller or cut short, but never
// drawn outside the band nor past the side insets (the text is the only white on the picture).
TEST(TextOverlayRender, LongCopyStaysInsideTheBandAtEverySize) {
    const QString longHeadline = QStringLiteral(
        "Everything you need for a bright and easy summer at home, on the road and at the beach");
    const QString longWord = QStringLiteral("Supercalifragilisticexpialidociouslysummerysaletime");
    const QString longSub = QStringLiteral(
        "Free shipping on every order this week only, with returns that cost you nothing at all "
        "and a gift in every box");
    // Caches one grey PNG per size, so each size is encoded once and reused for all ten renders at
    // that size.
    std::map<int, QByteArray> greys;
    const auto grey = [&greys](QSize size) {
        // width×10000 + height gives a distinct key for each size here, since every height is
        // below 10000 (1080×1080 gives 10801080).
        QByteArray& bytes = greys[size.width() * 10000 + size.height()];
        if (bytes.isEmpty()) bytes = plain(size.width(), size.height(), QColor(128, 128, 128));
        return bytes;
    };
    struct Case {
        QString headline;
        std::optional<QString> sub;
    };
    // The long word cannot be wrapped, so it has to be set smaller or cut short; the last case
    // repeats the headline three times with a long subline.
    const Case cases[] = {{longHeadline, std::nullopt},
                          {longWord, std::nullopt},
                          {longHeadline, longSub},
                          {longWord, QString(longWord)},
                          {longHeadline + " " + longHeadline + " " + longHeadline, longSub}};
    for (QSize size : {QSize(1080, 1080), QSize(1080, 1350), QSize(1080, 1920), QSize(1920, 1080)})
        for (const Case& c : cases)
            for (bool atTop : {false, true}) {
                SCOPED_TRACE(testing::Message() << size.width() << "x" << size.height() << " "
                                                << c.headline.left(20).toStdString() << " sub "
                                                << c.sub.has_value() << " top " << atTop);
                // Converting to ARGB32 lets each scan line be read as QRgb values whatever format
                // the PNG decodes to.
                const QImage out = decode(TextOverlay::render(grey(size), c.headline, c.sub, atTop))
                                       .convertToFormat(QImage::Format_ARGB32);
                ASSERT_EQ(out.size(), size);
                const double band = (c.sub ? 0.34 : 0.24) * size.height();
                const double bandTop = atTop ? 0 : size.height() - band;
                const double inset = 0.06 * size.width();
                int inside = 0, outside = 0;
                for (int y = 0; y < out.height(); ++y) {
                    const QRgb* row = reinterpret_cast<const QRgb*>(out.constScanLine(y));
                    for (int x = 0; x < out.width(); ++x) {
                        // Shaded or plain grey never exceeds 200, so only text pixels are counted.
                        if (qGray(row[x]) <= 200) continue;
                        // One pixel of slack at each side inset allows for anti-aliased glyph
                        // edges.
                        const bool inBand = y >= bandTop && y < bandTop + band && x >= inset - 1 &&
                                            x <= size.width() - inset + 1;
                        ++(inBand ? inside : outside);
                    }
                }
                EXPECT_EQ(outside, 0);
                // More than 500 bright pixels inside the band shows the copy was drawn and not
                // shrunk to nothing.
                EXPECT_GT(inside, 500);  // the copy is there, at a readable size
            }
}

TEST(TextOverlayRender, KeepsPixelSizeAndHasAlpha) {
    // The 1×1 and 37×500 sizes check that tiny and narrow inputs still come back at their exact
    // size.
    for (QSize size : {QSize(1080, 1080), QSize(1920, 1080), QSize(1, 1), QSize(37, 500)}) {
        const auto out = TextOverlay::render(plain(size.width(), size.height(), Qt::blue), "Hi",
                                             QString("there"), false);
        ASSERT_TRUE(out);
        // PNG data begins with the byte 0x89 followed by "PNG".
        EXPECT_TRUE(out->startsWith("\x89PNG"));
        const QImage image = QImage::fromData(*out);
        EXPECT_EQ(image.size(), size);
        // The input has no alpha channel, so the alpha comes from render's own output format.
        EXPECT_TRUE(image.hasAlphaChannel());
    }
}

TEST(TextOverlayRender, DataThatIsNotAnImageGivesNothing) {
    EXPECT_FALSE(TextOverlay::render(QByteArray(), "Hi", std::nullopt, false));
    EXPECT_FALSE(TextOverlay::render("not an image at all", "Hi", std::nullopt, false));
    QByteArray truncated = plain(64, 64, Qt::red);
    // Twenty bytes keep the PNG signature but not a decodable image, so the data looks like a PNG
    // yet cannot be read.
    truncated.truncate(20);
    EXPECT_FALSE(TextOverlay::render(truncated, "Hi", std::nullopt, true));
}
