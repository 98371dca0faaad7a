// What the canvas area decides without widgets: the image compared with the featured one, the
// drop rules and the copy's place and name, the prepared image levels and views, and the view
// geometry for very large images.
#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <optional>

#include "app/canvas/CanvasDrop.h"
#include "app/canvas/CanvasGeometry.h"
#include "app/canvas/CanvasImage.h"
#include "app/canvas/CanvasRules.h"
#include "kit/GenerationStore.h"

using namespace kelmora;

namespace {

StoredGeneration entry(const QString& id) {
    StoredGeneration g;
    g.id = id;
    g.file = id + ".png";
    g.project = "p";
    return g;
}

}  // namespace

TEST(CanvasRules, TheComparisonIsWithTheNextOlderImage) {
    const QList<StoredGeneration> history = {entry("c"), entry("b"), entry("a")};
    struct Case {
        QList<StoredGeneration> history;
        std::optional<QString> featured;
        std::optional<QString> before;
    };
    const std::vector<Case> cases = {
        {{}, std::nullopt, std::nullopt},
        {history, std::nullopt, "b"},  // nothing chosen: the newest is featured
        {history, QString("c"), "b"},
        {history, QString("b"), "a"},
        {history, QString("a"), std::nullopt},  // the oldest
        {history, QString("gone"), "b"},        // an unknown id features the newest
        {{entry("only")}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        const auto before = CanvasRules::compareBefore(c.history, c.featured);
        EXPECT_EQ(before ? std::optional(before->id) : std::nullopt, c.before)
            << c.featured.value_or("none").toStdString();
    }
}

TEST(CanvasRules, ZoomReadOutRoundsHalvesAwayFromZero) {
    struct Case {
        double zoom;
        const char* text;
    };
    for (const Case& c : std::vector<Case>{{0.125, "%13"},
                                           {1.0, "%100"},
                                           {2.5, "%250"},
                                           {0.1, "%10"},
                                           {0.005, "%1"},
                                           {0.0049, "%0"},
                                           {8.0, "%800"}})
        EXPECT_EQ(CanvasRules::zoomText(c.zoom), c.text) << c.zoom;
}

TEST(CanvasRules, PrivateProjectsStayOutOfTheMenuOnlyWhileLocked) {
    const QStringList all = {"Genel", "Secret", "Trips"};
    EXPECT_EQ(CanvasRules::visibleProjects(all, {"Secret"}, true), (QStringList{"Genel", "Trips"}));
    EXPECT_EQ(CanvasRules::visibleProjects(all, {"Secret"}, false), all);
}

// ---- drops --------------------------------------------------------------------------------------

TEST(CanvasDrop, EachTargetTakesItsOwnExtensionsInAnyCase) {
    using T = CanvasDrop::Target;
    struct Case {
        const char* file;
        bool stage, area;
    };
    const std::vector<Case> cases = {
        {"a.png", true, true},   {"a.PNG", true, true},   {"a.jpg", true, true},
        {"a.Jpeg", true, true},  {"a.webp", true, true},  {"a.HEIC", true, false},
        {"a.heic", true, false}, {"a.tiff", true, false}, {"a.tif", false, false},
        {"a.gif", false, false}, {"png", false, false},   {"a.png.txt", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasDrop::accepts(T::stage, c.file), c.stage) << c.file;
        EXPECT_EQ(CanvasDrop::accepts(T::area, c.file), c.area) << c.file;
    }
}

TEST(CanvasDrop, TheCopyLandsInTheProjectsOwnFolderUnderItsOwnName) {
    QTemporaryDir root;
    GenerationStore store(root.path());
    // Raw names that would leave the root end up in a sanitised folder under it.
    for (const QString& project :
         {QString("Trip"), QString("../../etc"), QString("a/b"), QString(".."), QString("")}) {
        const auto folder = CanvasDrop::projectFolder(store, project);
        ASSERT_TRUE(folder) << project.toStdString();
        EXPECT_TRUE(folder->startsWith(QDir::cleanPath(root.path()) + "/"))
            << folder->toStdString();
        EXPECT_EQ(QFileInfo(*folder).absolutePath(), QDir::cleanPath(root.path()));
    }

    QTemporaryDir outside;
    const QString source = outside.filePath("Holiday.JPEG");
    QFile f(source);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("pixels");
    f.close();
    const QString folder = *CanvasDrop::projectFolder(store, "Trip");
    const QString copy = CanvasDrop::copyInto(folder, source);
    EXPECT_EQ(QFileInfo(copy).absolutePath(), folder);
    EXPECT_TRUE(QRegularExpression("^drop_[0-9a-f]{6}\\.jpeg$")
                    .match(QFileInfo(copy).fileName())
                    .hasMatch())
        << copy.toStdString();
    QFile copied(copy);
    ASSERT_TRUE(copied.open(QIODevice::ReadOnly));
    EXPECT_EQ(copied.readAll(), "pixels");
    // Two drops of the same file are two copies.
    EXPECT_NE(CanvasDrop::copyInto(folder, source), copy);
    // No folder, or one that cannot be made: the file is used where it lies.
    EXPECT_EQ(CanvasDrop::copyInto(std::nullopt, source), source);
    QFile blocker(root.filePath("Blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(CanvasDrop::copyInto(*CanvasDrop::projectFolder(store, "Blocked"), source), source);
}

// ---- prepared image -----------------------------------------------------------------------------

TEST(CanvasImage, KeepsHalvedLevelsAndLaysTransparencyOnTheGround) {
    QImage img(1000, 600, QImage::Format_ARGB32);
    img.fill(Qt::transparent);
    img.setPixelColor(10, 10, Qt::red);
    const CanvasImage canvas(img);
    ASSERT_FALSE(canvas.isNull());
    QList<QSize> sizes;
    for (int i = 0; i < canvas.levelCount(); ++i) sizes.append(canvas.level(i).size());
    EXPECT_EQ(sizes, (QList<QSize>{{1000, 600}, {500, 300}, {250, 150}}));
    EXPECT_FALSE(canvas.level(0).hasAlphaChannel());
    EXPECT_EQ(canvas.level(0).pixel(500, 300), CanvasImage::ground().rgb());
    EXPECT_EQ(canvas.level(0).pixelColor(10, 10), QColor(Qt::red));
    // The level used for a scale is the smallest still at least that large.
    EXPECT_EQ(canvas.levelFor(1), 0);
    EXPECT_EQ(canvas.levelFor(0.6), 0);
    EXPECT_EQ(canvas.levelFor(0.5), 1);
    EXPECT_EQ(canvas.levelFor(0.3), 1);
    EXPECT_EQ(canvas.levelFor(0.25), 2);
    EXPECT_EQ(canvas.levelFor(0.01), 2);
    EXPECT_TRUE(CanvasImage::load("/no/such/file.png").isNull());
}

// A picture's bytes give the same image as its file, whatever its kind: opaque or transparent,
// grey, a palette, 16 bits a channel, a width that is no multiple of four; bytes that are no
// picture give none.
TEST(CanvasImage, BytesGiveThePicturesOwnPixelsWhateverItsKind) {
    QTemporaryDir dir;
    QImage source(333, 211, QImage::Format_ARGB32);
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            source.setPixel(x, y, qRgba(x % 256, y % 256, (x * y) % 256, 255 - (x + y) % 200));
    const QImage::Format kinds[] = {QImage::Format_RGB32,      QImage::Format_ARGB32,
                                    QImage::Format_Grayscale8, QImage::Format_Indexed8,
                                    QImage::Format_RGBA64,     QImage::Format_RGB888};
    for (QImage::Format kind : kinds) {
        const QString path = dir.filePath(QStringLiteral("kind%1.png").arg(int(kind)));
        ASSERT_TRUE(source.convertToFormat(kind).save(path)) << kind;
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << kind;
        const CanvasImage fromBytes = CanvasImage::fromBytes(file.readAll());
        const CanvasImage fromFile = CanvasImage(QImage(path));
        ASSERT_FALSE(fromBytes.isNull()) << kind;
        ASSERT_EQ(fromBytes.levelCount(), fromFile.levelCount()) << kind;
        for (int i = 0; i < fromFile.levelCount(); ++i)
            EXPECT_EQ(fromBytes.level(i), fromFile.level(i)) << kind << " level " << i;
    }
    EXPECT_TRUE(CanvasImage::fromBytes(QByteArray("\x89PNG\r\n\x1a\nnot a picture")).isNull());
    EXPECT_TRUE(CanvasImage::fromBytes(QByteArray()).isNull());
}

// Decodes from bytes, one after another as a studio's runs are, each give their own picture's
// pixels: a picture still held keeps its own while the next decodes, a picture let go lends its
// memory to the next of its size, and bytes cut short after a decode give no picture, never
// the last one's pixels.
TEST(CanvasImage, DecodesOneAfterAnotherGiveEachPicturesOwnPixels) {
    // A size no other test decodes, so only this test's pictures lend memory here.
    const QSize size(1031, 517);
    const auto picture = [size](int seed, bool transparent) {
        QImage img(size, transparent ? QImage::Format_ARGB32 : QImage::Format_RGB32);
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                img.setPixel(x, y,
                             qRgba((x * seed) % 256, (y + seed) % 256, (x ^ y) % 256,
                                   transparent ? (x + y) % 256 : 255));
        return img;
    };
    const auto pngOf = [](const QImage& img) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        img.save(&buffer, "PNG");
        return bytes;
    };
    const QImage a = picture(3, false), b = picture(7, false), c = picture(11, true);
    const QByteArray aBytes = pngOf(a), bBytes = pngOf(b), cBytes = pngOf(c);
    const auto matches = [](const CanvasImage& decoded, const QImage& source) {
        return !decoded.isNull() && decoded.level(0) == CanvasImage(source).level(0);
    };

    std::optional<CanvasImage> first = CanvasImage::fromBytes(aBytes);
    ASSERT_TRUE(matches(*first, a));
    const uchar* firstMemory = first->level(0).constBits();
    const CanvasImage second = CanvasImage::fromBytes(bBytes);
    EXPECT_TRUE(matches(second, b));
    EXPECT_NE(second.level(0).constBits(), firstMemory);
    EXPECT_TRUE(matches(*first, a)) << "a picture held was written over by the next decode";

    first.reset();
    const CanvasImage third = CanvasImage::fromBytes(aBytes);
    EXPECT_TRUE(matches(third, a));
    EXPECT_EQ(third.level(0).constBits(), firstMemory) << "a picture let go lends its memory";
    EXPECT_TRUE(matches(second, b));

    // Transparency laid on the ground in memory an opaque picture held before.
    std::optional<CanvasImage> opaque = CanvasImage::fromBytes(bBytes);
    opaque.reset();
    EXPECT_TRUE(matches(CanvasImage::fromBytes(cBytes), c));

    // Cut short, or another size, after pictures were let go.
    std::optional<CanvasImage> held = CanvasImage::fromBytes(aBytes);
    held.reset();
    EXPECT_TRUE(CanvasImage::fromBytes(bBytes.left(bBytes.size() / 2)).isNull());
    EXPECT_TRUE(CanvasImage::fromBytes(bBytes.left(bBytes.size() - 12)).isNull());
    const QImage small = a.copy(0, 0, 300, 200);
    EXPECT_TRUE(matches(CanvasImage::fromBytes(pngOf(small)), small));

    // Memory made ready ahead for a run's size; none for no size or one beyond what is kept.
    CanvasImage::prepareDecode(size);
    CanvasImage::prepareDecode(QSize());
    CanvasImage::prepareDecode(QSize(100'000, 100'000));
    EXPECT_TRUE(matches(CanvasImage::fromBytes(bBytes), b));
    EXPECT_TRUE(matches(CanvasImage::fromBytes(cBytes), c));
}

TEST(CanvasImage, AViewIsTheRegionAtExactlyItsScale) {
    QImage img(1024, 1024, QImage::Format_RGB32);
    img.fill(Qt::blue);
    for (int y = 0; y < 1024; ++y)
        for (int x = 0; x < 512; ++x) img.setPixel(x, y, qRgb(255, 0, 0));
    const CanvasImage canvas(img);

    // A level's own scale shares its pixels.
    const CanvasView half = CanvasView::render(canvas, 0.5, QRect(0, 0, 1024, 1024));
    EXPECT_EQ(half.pixels.size(), QSize(512, 512));
    EXPECT_EQ(half.pixels.cacheKey(), canvas.level(1).cacheKey());
    // Between levels, from the larger one.
    const CanvasView third = CanvasView::render(canvas, 0.3, QRect(0, 0, 1024, 1024));
    EXPECT_EQ(third.pixels.size(), QSize(307, 307));
    EXPECT_EQ(third.pixels.pixelColor(40, 150), QColor(Qt::red));
    EXPECT_EQ(third.pixels.pixelColor(270, 150), QColor(Qt::blue));
    // A magnified region: only that part, scaled up.
    const CanvasView deep = CanvasView::render(canvas, 4, QRect(500, 100, 24, 10));
    EXPECT_EQ(deep.pixels.size(), QSize(96, 40));
    EXPECT_EQ(deep.pixels.pixelColor(10, 20), QColor(Qt::red));
    EXPECT_EQ(deep.pixels.pixelColor(90, 20), QColor(Qt::blue));
    EXPECT_TRUE(deep.covers(4, QRect(505, 102, 10, 5)));
    EXPECT_FALSE(deep.covers(4, QRect(490, 102, 10, 5)));
    EXPECT_FALSE(deep.covers(3.99, QRect(505, 102, 10, 5)));

    // Small scaled copies cover the whole image; large ones the visible part and half the
    // viewport around it. At a level's own scale the view is the visible part and a narrow
    // margin, on the level's pixel grid and within the image.
    const int m = CanvasView::copyMargin;
    struct Case {
        qreal scale;
        QRect visible;
        QRect expected;
    };
    const std::vector<Case> cases = {
        {0.3, QRect(100, 100, 50, 50), QRect(0, 0, 1024, 1024)},
        {8, QRect(400, 400, 100, 75), QRect(350, 362, 200, 151)},
        {1, QRect(101, 203, 50, 40), QRect(101 - m, 203 - m, 50 + 2 * m, 40 + 2 * m)},
        {1, QRect(3, 1000, 50, 24), QRect(0, 1000 - m, 53 + m, 24 + m)},
        {0.5, QRect(101, 203, 51, 40), QRect(100 - 2 * m, 202 - 2 * m, 52 + 4 * m, 42 + 4 * m)},
        {0.25, QRect(0, 0, 1024, 1024), QRect(0, 0, 1024, 1024)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CanvasView::regionFor(canvas, c.scale, c.visible, QSize(800, 600)), c.expected)
            << c.scale << " " << c.visible.x();
    }
    EXPECT_TRUE(canvas.isLevelScale(1));
    EXPECT_TRUE(canvas.isLevelScale(0.25));
    EXPECT_FALSE(canvas.isLevelScale(0.3));
    EXPECT_FALSE(canvas.isLevelScale(2));
    // An odd size halves into levels that are not exactly half as large.
    EXPECT_FALSE(CanvasImage(QImage(1001, 700, QImage::Format_RGB32)).isLevelScale(0.5));

    // A view at a level's scale is that level's own pixels, one for one.
    QImage noise(1024, 1024, QImage::Format_RGB32);
    for (int y = 0; y < noise.height(); ++y)
        for (int x = 0; x < noise.width(); ++x)
            noise.setPixel(x, y, qRgb((x * 7 + y * 13) & 255, (x * y) & 255, (x ^ y) & 255));
    const CanvasImage noisy(noise);
    for (qreal scale : {1.0, 0.5}) {
        const QRect region =
            CanvasView::regionFor(noisy, scale, QRect(301, 77, 400, 300), QSize(800, 600));
        const CanvasView view = CanvasView::render(noisy, scale, region);
        const QImage& level = noisy.level(noisy.levelFor(scale));
        const QRect inLevel(QPointF(region.topLeft() * scale).toPoint(),
                            QSizeF(region.size() * scale).toSize());
        EXPECT_EQ(view.pixels, level.copy(inLevel)) << scale;
    }
}

// ---- view geometry ------------------------------------------------------------------------------

TEST(CanvasGeometry, AnUpscaleOfEightThousandPixelsFitsWhole) {
    const QSizeF viewport(1200, 900);
    for (int side : {1024, 4096, 8192, 16384}) {
        const QSizeF image(side, side);
        const QSizeF board = CanvasGeometry::boardSize(image, {1024, 1024});
        const QRectF imageRect = CanvasGeometry::centred(board, image);
        // The board holds the whole image with room around it.
        EXPECT_TRUE(QRectF(QPointF(0, 0), board).contains(imageRect)) << side;
        const QRectF target =
            CanvasGeometry::fitTarget(CanvasGeometry::centred(board, {1024, 1024}), imageRect);
        const qreal floor =
            CanvasGeometry::zoomFloor(target, viewport, CanvasGeometry::contentInsets);
        const qreal zoom = std::max(
            floor, CanvasGeometry::fitZoom(target, viewport, CanvasGeometry::contentInsets));
        const QPointF origin = CanvasGeometry::clampOrigin(
            CanvasGeometry::originCentring(target, zoom, viewport, CanvasGeometry::contentInsets),
            zoom, board, viewport, CanvasGeometry::contentInsets);
        const QRectF shown((imageRect.topLeft() - origin) * zoom, imageRect.size() * zoom);
        EXPECT_GE(shown.top(), CanvasGeometry::contentInsets.top() - 1e-6) << side;
        EXPECT_LE(shown.bottom(), viewport.height() - CanvasGeometry::contentInsets.bottom() + 1e-6)
            << side;
        EXPECT_GE(shown.left(), -1e-6) << side;
        EXPECT_LE(shown.right(), viewport.width() + 1e-6) << side;
    }
    // The usual lower bound holds for ordinary images.
    EXPECT_EQ(CanvasGeometry::zoomFloor(QRectF(0, 0, 1200, 1200), viewport,
                                        CanvasGeometry::contentInsets),
              CanvasGeometry::minZoom);
}

TEST(CanvasGeometry, ABoardSmallerThanTheViewSitsInTheMiddleBetweenTheBars) {
    const QMarginsF insets = CanvasGeometry::contentInsets;
    const QPointF o =
        CanvasGeometry::clampOrigin({1234, -999}, 0.1, {5000, 5000}, {1200, 900}, insets);
    // 500 × 500 on screen.
    EXPECT_NEAR(-o.x() * 0.1, (1200 - 500) / 2.0, 1e-9);
    EXPECT_NEAR(-o.y() * 0.1, insets.top() + (900 - insets.top() - insets.bottom() - 500) / 2.0,
                1e-9);
    // A larger board slides under the bars and no further.
    const QPointF far =
        CanvasGeometry::clampOrigin({-5000, 99999}, 1, {5000, 5000}, {1200, 900}, insets);
    EXPECT_EQ(far, QPointF(0, 5000 - (900 - insets.bottom())));
    EXPECT_EQ(CanvasGeometry::clampOrigin({-5000, -5000}, 1, {5000, 5000}, {1200, 900}, insets),
              QPointF(0, -insets.top()));
}

// Framed below a card: a board smaller than the part between the bars stands centred in the part
// below the card; a larger one may also stand there (where a fit leaves it), but otherwise still
// slides under the bars and no further.
TEST(CanvasGeometry, TheBoardMayStandWhereAFitBelowTheCardLeavesIt) {
    const QMarginsF bars = CanvasGeometry::contentInsets;
    QMarginsF framed = bars;
    framed.setTop(300);
    const QSizeF view(600, 700);
    // The part below the card: 300 to 596, its middle at 448.
    const auto boardTop = [&](qreal zoom, QSizeF board, QPointF origin) {
        return -CanvasGeometry::clampOrigin(origin, zoom, board, view, bars, framed).y() * zoom;
    };
    struct Case {
        qreal zoom;
        qreal asked;     // the board's top on screen asked for
        qreal expected;  // where it stands
    };
    // 8192 board units: 401 on screen at 0.049 (under the 540 between the bars), 655 at 0.08,
    // 8192 at 1.
    const std::vector<Case> cases = {
        {0.049, -500, 448 - 8192 * 0.049 / 2},
        {0.049, 900, 448 - 8192 * 0.049 / 2},
        {0.08, 448 - 8192 * 0.08 / 2, 448 - 8192 * 0.08 / 2},
        {0.08, 200, 448 - 8192 * 0.08 / 2},
        {0.08, -300, 596 - 8192 * 0.08},
        {1, 56, 56},
        {1, 400, 56},
        {1, -99999, 596 - 8192},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(boardTop(c.zoom, {8192, 8192}, {0, -c.asked / c.zoom}), c.expected, 1e-6)
            << c.zoom << " " << c.asked;
    // Across, the card's width kept clear on both sides centres where the bars do.
    QMarginsF beside = bars;
    beside.setLeft(180);
    beside.setRight(180);
    EXPECT_NEAR(CanvasGeometry::clampOrigin({1234, 0}, 0.049, {8192, 8192}, view, bars, beside).x(),
                CanvasGeometry::clampOrigin({1234, 0}, 0.049, {8192, 8192}, view, bars).x(), 1e-6);
}

// A wide, tall column of cards (a failed job's card under running ones) leaves little room
// between two card-wide margins and little below it: the fit then frames the room left of the
// cards, off the middle, but only where that shows the target clearly larger.
TEST(CanvasGeometry, AFitFramesBesideTheCardsOnlyWhereThatShowsTheTargetClearlyLarger) {
    const QRectF target(0, 0, 1204, 1204);
    struct Case {
        QSizeF viewport;
        QMarginsF bars;
        QSizeF card;
        bool aside;
    };
    const std::vector<Case> cases = {
        // A narrow canvas and a tall column: 27 % beside it against 4 % centred.
        {{610, 675}, {0, 56, 0, 270}, {280, 350}, true},
        // A short card where the height limits: 22 % below it, 26 % beside it; centred.
        {{639, 675}, {0, 56, 0, 300}, {280, 111}, false},
        // A wide canvas keeps the card's width clear on both sides.
        {{1600, 1000}, CanvasGeometry::contentInsets, {300, 200}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewport.width() * 10000 + c.card.height());
        const QMarginsF insets = CanvasGeometry::fitInsets(target, c.viewport, c.bars, c.card);
        EXPECT_EQ(insets.left() == c.bars.left() && insets.right() == c.card.width(), c.aside);
        const qreal zoom = CanvasGeometry::fitZoom(target, c.viewport, insets);
        const QPointF origin = CanvasGeometry::originCentring(target, zoom, c.viewport, insets);
        const QRectF shown((target.topLeft() - origin) * zoom, target.size() * zoom);
        const QRectF cardOnScreen(c.viewport.width() - c.card.width(), 0, c.card.width(),
                                  c.card.height());
        EXPECT_FALSE(shown.adjusted(1, 1, -1, -1).intersects(cardOnScreen));
        const QRectF free(c.bars.left(), c.bars.top(),
                          c.viewport.width() - c.bars.left() - c.bars.right(),
                          c.viewport.height() - c.bars.top() - c.bars.bottom());
        EXPECT_TRUE(free.adjusted(-1e-6, -1e-6, 1e-6, 1e-6).contains(shown));
        if (c.aside) {
            EXPECT_GT(zoom, 0.25);
        }
    }
}

// A card in the top-right corner: a wide view keeps the card's width clear on both sides, a
// narrow one frames below the card; either way the framed target misses the card.
TEST(CanvasGeometry, AFitFramesClearOfTheCardInTheCorner) {
    const QMarginsF bars = CanvasGeometry::contentInsets;
    const QSizeF card(300, 200);
    const QRectF target(0, 0, 1200, 1200);
    struct Case {
        QSizeF viewport;
        bool beside;
    };
    for (const Case& c : {Case{{1600, 1000}, true}, Case{{400, 900}, false}}) {
        const QMarginsF insets = CanvasGeometry::fitInsets(target, c.viewport, bars, card);
        EXPECT_EQ(insets.left() == card.width(), c.beside) << c.viewport.width();
        EXPECT_EQ(insets.top() == card.height(), !c.beside) << c.viewport.width();
        EXPECT_EQ(insets.bottom(), bars.bottom());
        const qreal zoom = CanvasGeometry::fitZoom(target, c.viewport, insets);
        const QPointF origin = CanvasGeometry::originCentring(target, zoom, c.viewport, insets);
        const QRectF shown((target.topLeft() - origin) * zoom, target.size() * zoom);
        const QRectF cardOnScreen(c.viewport.width() - card.width(), 0, card.width(),
                                  card.height());
        EXPECT_FALSE(shown.adjusted(1, 1, -1, -1).intersects(cardOnScreen)) << c.viewport.width();
    }
    EXPECT_EQ(CanvasGeometry::fitInsets(target, {800, 800}, bars, QSizeF()), bars);
}

// Cards in both top corners (the run's information left, the job cards right): wherever the fit
// frames the target, it misses both, whichever of the two is the wider or the taller.
TEST(CanvasGeometry, AFitFramesClearOfCardsInBothTopCorners) {
    const QMarginsF bars = CanvasGeometry::contentInsets;
    const QRectF target(0, 0, 1024, 1024);
    struct Case {
        QSizeF viewport;
        QSizeF right;
        QSizeF left;
    };
    const std::vector<Case> cases = {
        // The smallest window with both panels: one job card, the taller information beside it.
        {{396, 672}, {180, 98}, {190, 226}},
        // The information below a column of cards on a narrow canvas.
        {{396, 672}, {240, 200}, {226, 380}},
        // A wide canvas: both widths clear on both sides.
        {{1400, 1000}, {260, 98}, {238, 226}},
        // The information alone (the cards gone).
        {{396, 672}, {}, {190, 226}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.viewport.width() * 10000 + c.left.height());
        const QMarginsF insets =
            CanvasGeometry::fitInsets(target, c.viewport, bars, c.right, c.left);
        const qreal zoom = CanvasGeometry::fitZoom(target, c.viewport, insets);
        const QPointF origin = CanvasGeometry::originCentring(target, zoom, c.viewport, insets);
        const QRectF shown((target.topLeft() - origin) * zoom, target.size() * zoom);
        const QRectF right(c.viewport.width() - c.right.width(), 0, c.right.width(),
                           c.right.height());
        const QRectF left(0, 0, c.left.width(), c.left.height());
        if (!c.right.isEmpty()) {
            EXPECT_FALSE(shown.adjusted(1, 1, -1, -1).intersects(right));
        }
        EXPECT_FALSE(shown.adjusted(1, 1, -1, -1).intersects(left));
        EXPECT_GT(zoom, 0.05);
    }
}
