#include "Glass.h"

#include <QCache>
#include <QDataStream>
#include <QIODevice>
#include <QImage>
#include <QLinearGradient>
#include <QMutex>
#include <QMutexLocker>
#include <QPaintEngine>
#include <QPainter>
#include <QSet>
#include <QWaitCondition>
#include <QtMath>
#include <array>
#include <atomic>
#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "DT.h"
#include "Icons.h"

namespace kelmora {
namespace {

// A cheap blur of an image's alpha: three box passes, of these radii, approximate a Gaussian.
void boxBlurAlpha(QImage& img, const std::array<int, 3>& radii) {
    const int w = img.width(), h = img.height();
    std::vector<int> line(size_t(qMax(w, h)));
    // One detach, then plain pointers: scanLine() checks for sharing on every call.
    uchar* const bits = img.bits();
    if (!bits) return;
    const qsizetype stride = img.bytesPerLine();
    int radius = 0;
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        const qsizetype step = horizontal ? 4 : stride;
        if (radius < 1) return;
        for (int o = 0; o < outer; ++o) {
            uchar* const first = bits + (horizontal ? o * stride : qsizetype(o) * 4) + 3;
            auto px = [&](int i) -> uchar* { return first + i * step; };
            for (int i = 0; i < inner; ++i) line[size_t(i)] = *px(i);
            int sum = 0;
            const int span = 2 * radius + 1;
            for (int i = -radius; i <= radius; ++i) sum += line[size_t(qBound(0, i, inner - 1))];
            for (int i = 0; i < inner; ++i) {
                *px(i) = uchar(sum / span);
                sum += line[size_t(qMin(i + radius + 1, inner - 1))];
                sum -= line[size_t(qMax(i - radius, 0))];
            }
        }
    };
    for (const int r : radii) {
        radius = r;
        pass(true);
        pass(false);
    }
}

}  // namespace

QColor Glass::materialTint() {
    // A smoky violet-grey a step above the window background; translucent so that what lies
    // behind still tints the surface.
    return QColor::fromRgbF(0.16f, 0.155f, 0.19f, 0.58f);
}

void Glass::paintMaterial(QPainter& painter, const QPainterPath& path) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(materialTint());
    painter.drawPath(path);
    painter.restore();
}

void Glass::paintFill(QPainter& painter, const QRectF& rect) {
    paintBG(painter, rect, Shape::rect());
}

namespace {

// A tall shape filled or outlined in one go is slow on the window's thread: Qt's raster engine
// hands every fill of more than a few dozen spans (one or more per row of a tall shape) to its
// thread pool in pieces and waits for them, and the hand-offs cost many times the thin outline
// itself. So a tall shape is put together from a small copy of it, drawn once and cached: its
// corners as they are, its top and bottom bands stretched from one column, its sides repeated
// from one row (a fill's straight rows are one plain rectangle). Away from its corners a shape
// is the same on every row and column, so the pixels are those of the shape drawn whole; the
// pieces are plain image copies or short fills, which Qt never hands off.

// Shorter shapes make too few spans for Qt to hand off.
constexpr int kSlicedMinHeight = 20;
// Rows blended in one call that Qt still blends on the calling thread, under a widget's clip of
// up to four rectangles across a row too.
constexpr int kRowsPerBlend = 24;
// Rows of a picture put together from a copy drawn in one call (see paintFromCopy).
constexpr int kPieceRows = 12;
// A shape with nothing straight in it is copied whole up to this size.
constexpr int kWholeCopyMaxPixels = 128 * 128;

std::atomic<quint64> picturesMadeCount{0};

// What makes the pictures the window's first screen paints from, noted while recording (see
// Glass::recordPictures): each picture once, by key, in the order first asked for.
struct PictureRecorder {
    QMutex mutex;
    bool on = false;
    QSet<QByteArray> keys;
    QByteArray recipes;
    quint32 count = 0;
};

PictureRecorder& recorder() {
    static PictureRecorder r;
    return r;
}

// The recipe (what makes a picture, see Glass::makePicturesAhead) of the picture under `key`,
// written by `write` only while recording and only the first time the key is asked for.
void noteRecipe(const QByteArray& key, const std::function<void(QDataStream&)>& write) {
    PictureRecorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    if (!r.on || r.count >= Glass::kMaxPicturesAhead || r.keys.contains(key)) return;
    r.keys.insert(key);
    QDataStream out(&r.recipes, QIODevice::WriteOnly | QIODevice::Append);
    out.setVersion(QDataStream::Qt_6_4);
    write(out);
    ++r.count;
}

// The pictures the studio paints from again and again, by key, up to a size in bytes; a picture
// larger than a quarter of it is made each time instead. Widgets may paint into images on other
// threads (the gallery, tests, the pictures made ahead at start-up), so every look-up holds a
// lock, and a picture being made on one thread is waited for by another that asks for it rather
// than made twice.
class PictureCache {
public:
    explicit PictureCache(qsizetype bytes) : m_cache(bytes) {}

    // The picture under `key`, made by `make` (outside the lock) if it is not kept yet; a null
    // picture made is not kept.
    QImage get(const QByteArray& key, const std::function<QImage()>& make) {
        {
            QMutexLocker lock(&m_mutex);
            while (m_making.contains(key)) m_made.wait(&m_mutex);
            if (const QImage* hit = m_cache.object(key)) return *hit;
            m_making.insert(key);
        }
        QImage made = make();
        ++picturesMadeCount;
        const qsizetype cost = qMax<qsizetype>(1, made.sizeInBytes());
        QMutexLocker lock(&m_mutex);
        if (!made.isNull() && cost <= m_cache.maxCost() / 4)
            m_cache.insert(key, new QImage(made), cost);
        m_making.remove(key);
        m_made.wakeAll();
        return made;
    }

    void clear() {
        QMutexLocker lock(&m_mutex);
        m_cache.clear();
    }

private:
    QMutex m_mutex;
    QWaitCondition m_made;
    QSet<QByteArray> m_making;
    QCache<QByteArray, QImage> m_cache;
};

PictureCache& slices() {
    static PictureCache cache(4 * 1024 * 1024);
    return cache;
}

void strokeInnerBorder(QPainter& painter, const QPainterPath& path, const QColor& color,
                       qreal width) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(color, width));
    painter.drawPath(path);
    painter.restore();
}

// Paints `paint` into `area` a strip of two rows at a time. The antialiased edge of a curve
// breaks a row into many short spans; a few rows of them are still too few for Qt to hand off.
void inStrips(QPainter& painter, const QRect& area, const std::function<void()>& paint) {
    constexpr int rows = 2;
    for (int y = area.top(); y <= area.bottom(); y += rows) {
        painter.setClipRect(QRect(area.left(), y, area.width(), qMin(rows, area.bottom() + 1 - y)));
        paint();
    }
    painter.setClipping(false);
}

// One band of the nine slices along an axis: `length` pixels of the whole border from `to`,
// taken from the small copy at `from`; a middle band repeats the copy's one straight pixel.
struct Band {
    int from;
    int to;
    int length;
    bool middle;
};

// The bands of `whole` pixels painted from a copy `copy` long: its first `reach` as they are,
// its pixel `reach` repeated, then the copy's rest at the end.
std::vector<Band> bands(int whole, int copy, int reach) {
    if (copy == whole) return {{0, 0, whole, false}};
    const int tail = copy - reach - 1;
    return {{0, 0, reach, false},
            {reach, reach, whole - reach - tail, true},
            {reach + 1, whole - tail, tail, false}};
}

// Draws one piece of a picture put together from `copy` (see bands) at `at`: the copy's pixels
// as they are, or its one repeated column or row stretched along the piece. It goes a few rows a
// call: under a widget's clip of many rectangles a row is several spans, and Qt blends a few
// dozen spans on the calling thread.
void drawPiece(QPainter& painter, const QPointF& at, const QImage& copy, const Band& column,
               const Band& row) {
    const qreal dpr = copy.devicePixelRatio();
    for (int y = 0; y < row.length; y += kPieceRows) {
        const int rows = qMin(kPieceRows, row.length - y);
        painter.drawImage(QRectF(at + QPointF(0, y / dpr), QSizeF(column.length, rows) / dpr), copy,
                          QRectF(column.from, row.middle ? row.from : row.from + y,
                                 column.middle ? 1 : column.length, row.middle ? 1 : rows));
    }
}

// Paints the picture `whole` device pixels large at `origin` from `copy`, a smaller picture of it
// whose columns from `reachX` and rows from `reachY` repeat in the whole (see bands): exactly the
// picture the copy stands for.
void paintFromCopy(QPainter& painter, const QPointF& origin, const QImage& copy, const QSize& whole,
                   int reachX, int reachY) {
    const qreal dpr = copy.devicePixelRatio();
    painter.save();
    // Every piece lies on whole pixels: no edge to smooth.
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    for (const Band& row : bands(whole.height(), copy.height(), reachY)) {
        for (const Band& column : bands(whole.width(), copy.width(), reachX)) {
            if (row.length > 0 && column.length > 0)
                drawPiece(painter, origin + QPointF(column.to, row.to) / dpr, copy, column, row);
        }
    }
    painter.restore();
}

// The columns [first, last] of `image`'s row `y` within [from, from + length) that are not
// transparent; false when all are.
bool paintedColumns(const QImage& image, int y, int from, int length, int* first, int* last) {
    const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
    *first = -1;
    for (int x = from; x < from + length; ++x) {
        if (qAlpha(row[x]) == 0) continue;
        if (*first < 0) *first = x;
        *last = x;
    }
    return *first >= 0;
}

// True when `v` is a whole number of pixels, but for rounding.
bool isWhole(qreal v) {
    return std::abs(v - std::round(v)) < 1e-6;
}

// True when `rect` lies on whole device pixels of a raster device, painted over what is there.
// Only the raster engine hands fills off; other devices (a picture, a vector file) keep the
// shape whole.
bool onWholeRasterPixels(const QPainter& painter, const QRectF& rect) {
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const QTransform& device = painter.deviceTransform();
    if (device.type() > QTransform::TxTranslate ||
        painter.compositionMode() != QPainter::CompositionMode_SourceOver)
        return false;
    const QRectF onDevice = rect.translated(device.dx(), device.dy());
    return isWhole(onDevice.x()) && isWhole(onDevice.y()) && isWhole(onDevice.width()) &&
           isWhole(onDevice.height());
}

// Antialiasing can reach a pixel past the shape's edge: a slice's copy keeps a margin of one.
constexpr int kSliceMargin = 1;

// The kinds of picture a recipe makes (see Glass::makePicturesAhead).
enum class RecipeKind : quint8 { slice = 1, sheen = 2, shadow = 3, side = 4 };

QByteArray sliceKey(const Shape& shape, const QColor& color, qreal width, int copyW, int copyH) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    // The colour to 16 bits a channel: two colours alike in 8 bits may still fill differently.
    out << qint32(shape.kind) << shape.radius << width << quint64(color.rgba64()) << qint32(copyW)
        << qint32(copyH);
    return key;
}

// The small copy of `shape` filled with `color` (`width` 0) or outlined `width` wide inside its
// edge, `copyW` × `copyH` with a margin all round, that a sliced shape is put together from.
QImage makeSlice(const Shape& shape, const QColor& color, qreal width, int copyW, int copyH) {
    const bool filled = width <= 0;
    const int margin = kSliceMargin;
    QImage image(copyW + 2 * margin, copyH + 2 * margin, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    const QRectF at(margin, margin, copyW, copyH);
    const QPainterPath path = filled ? shape.path(at) : shape.insetPath(at, width / 2);
    inStrips(p, image.rect(), [&] {
        if (filled) {
            p.setRenderHint(QPainter::Antialiasing);
            p.fillPath(path, color);
        } else {
            strokeInnerBorder(p, path, color, width);
        }
    });
    return image;
}

QByteArray sliceSideKey(const QByteArray& sliceKey, int first, int last, int length) {
    return sliceKey + "side" + QByteArray::number(first) + ':' + QByteArray::number(last) + ':' +
           QByteArray::number(length);
}

// A side of a sliced shape: the columns [first, last] of the copy's straight row `row`, `length`
// rows down.
QImage makeSliceSide(const QImage& copy, int row, int first, int last, int length) {
    QImage image(last - first + 1, length, QImage::Format_ARGB32_Premultiplied);
    const uchar* source = copy.constScanLine(row) + first * 4;
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), source, size_t(image.width()) * 4);
    return image;
}

// `width` is the border's; 0 paints the shape filled instead.
bool paintSliced(QPainter& painter, const QRectF& rect, const Shape& shape, const QColor& color,
                 qreal width) {
    if (shape.kind == Shape::Kind::circle || !onWholeRasterPixels(painter, rect)) return false;
    const QTransform& device = painter.deviceTransform();
    const QRectF onDevice = rect.translated(device.dx(), device.dy());
    const int w = qRound(onDevice.width()), h = qRound(onDevice.height());
    if (h < kSlicedMinHeight) return false;
    const bool filled = width <= 0;
    // Past the bend, the stroke's own width and a pixel of antialiasing, every row is the same.
    const QSizeF reach = shape.cornerReach(QRectF(0, 0, w, h), width / 2);
    const int reachX = qMin(w, int(std::ceil(reach.width() + width)) + 1);
    const int reachY = qMin(h, int(std::ceil(reach.height() + width)) + 1);
    const int copyW = qMin(w, 2 * reachX + 1), copyH = qMin(h, 2 * reachY + 1);
    if (copyW == w && copyH == h && w * h > kWholeCopyMaxPixels) return false;
    constexpr int margin = kSliceMargin;
    const QByteArray key = sliceKey(shape, color, width, copyW, copyH);
    noteRecipe(key, [&](QDataStream& out) {
        out << quint8(RecipeKind::slice) << qint32(shape.kind) << shape.radius << color << width
            << qint32(copyW) << qint32(copyH);
    });
    const QImage copy =
        slices().get(key, [&] { return makeSlice(shape, color, width, copyW, copyH); });
    if (copyH < h) {
        // The straight rows must be what the pieces take them for: a border clear in its middle,
        // a fill of the colour all across with sharp sides.
        const auto* row = reinterpret_cast<const QRgb*>(copy.constScanLine(margin + reachY));
        if (filled) {
            // Qt's own rounding of the colour, as its fills write it.
            const QRgb inside = row[margin + copyW / 2];
            if (qAlpha(inside) == 0) return false;
            for (int x = 0; x < copy.width(); ++x) {
                const bool in = x >= margin && x < margin + copyW;
                if (row[x] != (in ? inside : 0)) return false;
            }
        } else if (copyW < w && qAlpha(row[margin + reachX]) != 0) {
            return false;
        }
    }

    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    const QPointF origin = rect.topLeft() - QPointF(margin, margin);
    for (const Band& row : bands(h + 2 * margin, copyH + 2 * margin, reachY + margin)) {
        if (row.middle && filled) {
            // Sides and middle alike: plain rectangles of the colour. A translucent one is
            // blended row by row, which Qt hands off from 96 rows on: a few dozen at a time.
            for (int y = 0; y < row.length; y += kRowsPerBlend)
                painter.fillRect(QRectF(rect.left(), origin.y() + row.to + y, w,
                                        qMin(kRowsPerBlend, row.length - y)),
                                 color);
            continue;
        }
        for (const Band& column : bands(w + 2 * margin, copyW + 2 * margin, reachX + margin)) {
            if (row.middle && column.middle) continue;
            const QPointF at = origin + QPointF(column.to, row.to);
            if (!row.middle) {
                // A corner, or a top or bottom band: a few rows, one column stretched along them.
                drawPiece(painter, at, copy, column, row);
            } else {
                // A side: its painted columns of the straight row, repeated down the side as one
                // picture (a stretched one would go through the slow fill again).
                int first = 0, last = 0;
                if (!paintedColumns(copy, row.from, column.from, column.length, &first, &last))
                    continue;
                const QByteArray sideKey = sliceSideKey(key, first, last, row.length);
                noteRecipe(sideKey, [&](QDataStream& out) {
                    out << quint8(RecipeKind::side) << qint32(shape.kind) << shape.radius << color
                        << width << qint32(copyW) << qint32(copyH) << qint32(row.from)
                        << qint32(first) << qint32(last) << qint32(row.length);
                });
                const QImage side = slices().get(sideKey, [&] {
                    return makeSliceSide(copy, row.from, first, last, row.length);
                });
                for (int y = 0; y < side.height(); y += kRowsPerBlend) {
                    const int rows = qMin(kRowsPerBlend, side.height() - y);
                    painter.drawImage(at + QPointF(first - column.from, y), side,
                                      QRectF(0, y, side.width(), rows));
                }
            }
        }
    }
    painter.restore();
    return true;
}

}  // namespace

namespace {

// The sheen's light reaches this far down from the top of a surface.
constexpr qreal kSheenDepth = 220;

QLinearGradient sheenGradient(const QRectF& box) {
    QLinearGradient sheen(box.topLeft(),
                          QPointF(box.left(), box.top() + qMin(box.height(), kSheenDepth)));
    sheen.setColorAt(0, DT::white(0.055));
    sheen.setColorAt(0.5, DT::white(0.018));
    sheen.setColorAt(1, DT::white(0.0));
    return sheen;
}

// The sheens of surfaces, by shape and size: a band the surface's width and the sheen's depth.
PictureCache& sheens() {
    static PictureCache cache(16 * 1024 * 1024);
    return cache;
}

QByteArray sheenKey(const Shape& shape, int bandW, int h) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << qint32(shape.kind) << shape.radius << qint32(bandW) << qint32(h);
    return key;
}

// The sheen of a surface `h` tall in `shape`, as a band `bandW` wide and the sheen's depth.
QImage makeSheen(const Shape& shape, int bandW, int h) {
    QImage image(bandW, qMin(h, int(kSheenDepth)), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF whole(0, 0, bandW, h);
    const QPainterPath path = shape.path(whole);
    inStrips(p, image.rect(), [&] { p.fillPath(path, sheenGradient(whole)); });
    return image;
}

// The glass as the pieces the raster engine paints without handing them to its thread pool:
// the material as sliced fills, the sheen as a copy of its band made once. False when the
// surface is not on whole device pixels of a raster image or window.
bool paintSlicedBG(QPainter& painter, const QRectF& rect, const Shape& shape) {
    if (shape.kind == Shape::Kind::circle || !onWholeRasterPixels(painter, rect)) return false;
    const int w = qRound(rect.width()), h = qRound(rect.height());
    const int depth = qMin(h, int(kSheenDepth));
    if (h < kSlicedMinHeight) return false;
    if (!paintSliced(painter, rect, shape, Glass::materialTint(), 0)) return false;
    // The sheen only changes downwards: past the bend (and a pixel of antialiasing) every column
    // is the same, so a surface of any width is painted from a band just wide enough for its
    // two ends, and one whose width is animated doesn't make a band for every frame. The band
    // keeps the shorter side, on which the corners depend.
    const int reach = qMin(w, int(std::ceil(shape.cornerReach(QRectF(0, 0, w, h), 0).width())) + 2);
    const int bandW = qMin(w, qMax(2 * reach + 1, qMin(w, h)));
    const QByteArray key = sheenKey(shape, bandW, h);
    noteRecipe(key, [&](QDataStream& out) {
        out << quint8(RecipeKind::sheen) << qint32(shape.kind) << shape.radius << qint32(bandW)
            << qint32(h);
    });
    const QImage band = sheens().get(key, [&] { return makeSheen(shape, bandW, h); });
    paintFromCopy(painter, rect.topLeft(), band, QSize(w, depth), reach, 0);
    return true;
}

}  // namespace

void Glass::paintBG(QPainter& painter, const QRectF& rect, const Shape& shape) {
    if (paintSlicedBG(painter, rect, shape)) return;
    const QPainterPath path = shape.path(rect);
    if (path.isEmpty()) return;
    paintMaterial(painter, path);
    // The faint sheen: light from above, gone by the middle.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(sheenGradient(path.boundingRect()));
    painter.drawPath(path);
    painter.restore();
}

void Glass::fillShape(QPainter& painter, const QRectF& rect, const Shape& shape,
                      const QColor& color) {
    if (color.alpha() == 0) return;
    if (paintSliced(painter, rect, shape, color, 0)) return;
    const QPainterPath path = shape.path(rect);
    if (path.isEmpty()) return;
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.fillPath(path, color);
    painter.restore();
}

void Glass::paintInnerBorder(QPainter& painter, const QRectF& rect, const Shape& shape,
                             const QColor& color, qreal width) {
    if (width <= 0 || color.alpha() == 0) return;
    if (paintSliced(painter, rect, shape, color, width)) return;
    const QPainterPath path = shape.insetPath(rect, width / 2);
    if (path.isEmpty()) return;
    strokeInnerBorder(painter, path, color, width);
}

namespace {

// Blurred shadows are cached: the same card, button or panel repaints its shadow on every frame
// (hover, scrolling, resizing the window), and the blur is far dearer than drawing the result.
// The key is the shape moved to the origin, so a card that only moves reuses its shadow.
QByteArray shadowKey(const QPainterPath& local, const QColor& color, qreal radius, qreal dpr) {
    QByteArray key;
    QDataStream out(&key, QIODevice::WriteOnly);
    out << color << radius << dpr << qint32(local.fillRule()) << qint32(local.elementCount());
    for (int i = 0; i < local.elementCount(); ++i) {
        const QPainterPath::Element e = local.elementAt(i);
        out << qint32(e.type) << e.x << e.y;
    }
    return key;
}

// A soft shadow's blur erases all detail finer than its radius, so a wide one is blurred at a
// fraction of the size and enlarged: at half size the blur costs a quarter, at a quarter a
// sixteenth.
int shadowReduction(int boxRadius) {
    int reduction = 1;
    while (reduction < 4 && boxRadius / (reduction * 2) >= 3) reduction *= 2;
    return reduction;
}

// The radii of three box passes at 1/`reduction` of the size that spread as far as three passes
// of `boxRadius` at full size (a box of width w spreads by a variance of (w² − 1) / 12), so a
// reduced shadow keeps its softness within a level or two of alpha.
std::array<int, 3> reducedRadii(int boxRadius, int reduction) {
    if (reduction == 1) return {boxRadius, boxRadius, boxRadius};
    const auto spread = [](int r) { return ((2.0 * r + 1) * (2.0 * r + 1) - 1) / 12; };
    const double target = 3 * spread(boxRadius) / (reduction * reduction);
    const int low = qMax(1, int((std::sqrt(12 * target / 3 + 1) - 1) / 2));
    std::array<int, 3> best{low, low, low};
    double bestMiss = std::abs(3 * spread(low) - target);
    for (int wider = 1; wider <= 3; ++wider) {
        const double miss = std::abs((3 - wider) * spread(low) + wider * spread(low + 1) - target);
        if (miss < bestMiss) {
            bestMiss = miss;
            best = {low, wider >= 2 ? low + 1 : low, low + 1};
            if (wider == 3) best[0] = low + 1;
        }
    }
    return best;
}

// Rows of a shadow's picture filled at a time: one span each.
constexpr int kShadowRowsPerBand = 64;

QImage renderShadow(const QPainterPath& local, const QSizeF& size, const QColor& color,
                    qreal radius, qreal dpr) {
    const QSize full = (size * dpr).toSize();
    if (full.isEmpty()) return {};
    // The shadow's radius is its softness; a third of it per box pass.
    const int boxRadius = qMax(1, qRound(radius * dpr / 2));
    const int reduction = shadowReduction(boxRadius);
    const QSize small((full.width() + reduction - 1) / reduction,
                      (full.height() + reduction - 1) / reduction);
    QImage img(small, QImage::Format_ARGB32_Premultiplied);
    if (img.isNull()) return img;
    img.fill(Qt::transparent);
    {
        QPainter p(&img);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr / reduction, dpr / reduction);
        p.fillPath(local, Qt::black);
    }
    boxBlurAlpha(img, reducedRadii(boxRadius, reduction));
    // Tint: keep the blurred alpha, take the colour. Both steps go in bands of rows, which Qt
    // draws inline (see Glass::paintInBands).
    {
        QPainter p(&img);
        p.setCompositionMode(QPainter::CompositionMode_SourceIn);
        Glass::paintInBands(p, img.rect(), kShadowRowsPerBand,
                            [&] { p.fillRect(img.rect(), color); });
    }
    if (reduction > 1) {
        QImage enlarged(full, QImage::Format_ARGB32_Premultiplied);
        if (enlarged.isNull()) return enlarged;
        QPainter p(&enlarged);
        p.setCompositionMode(QPainter::CompositionMode_Source);
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        p.scale(reduction, reduction);
        Glass::paintInBands(p, enlarged.rect(), kShadowRowsPerBand,
                            [&] { p.drawImage(QPointF(0, 0), img); });
        p.end();
        img = std::move(enlarged);
    }
    img.setDevicePixelRatio(dpr);
    return img;
}

// Up to 48 MB of shadows.
PictureCache& shadows() {
    static PictureCache cache(48 * 1024 * 1024);
    return cache;
}

// The shadow of `local` in a picture `size` large, from the cache or made now.
QImage shadow(const QPainterPath& local, const QSizeF& size, const QColor& color, qreal radius,
              qreal dpr) {
    const QByteArray key = shadowKey(local, color, radius, dpr);
    noteRecipe(key, [&](QDataStream& out) {
        out << quint8(RecipeKind::shadow) << local << size << color << radius << dpr;
    });
    return shadows().get(key, [&] { return renderShadow(local, size, color, radius, dpr); });
}

// True when `painter` paints into a raster picture whose device pixels are its own pixels scaled
// by a whole pixel ratio: nothing rotated, sheared or scaled otherwise.
bool onWholeDevicePixels(const QPainter& painter) {
    if (!painter.paintEngine() || painter.paintEngine()->type() != QPaintEngine::Raster)
        return false;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (dpr < 1 || dpr != std::floor(dpr)) return false;
    const QTransform& device = painter.deviceTransform();
    return device.type() <= QTransform::TxScale && device.m11() == dpr && device.m22() == dpr;
}

// A shape's shadow put together from the shadow of a smaller rectangle of the same shape (see
// paintFromCopy). The blur, the reduction and the enlargement only depend on how far a pixel lies
// from the picture's edges, so past the corners' reach and the blur every column (and row) is the
// same, and the far side is the near copy's moved by whole reduced pixels: the pixels are those of
// the whole shadow. A panel whose width is animated then blurs one small copy, not a picture of
// every frame's width. False where the whole shadow is painted instead: off whole device pixels,
// at a fractional pixel ratio, on a device other than a raster one, or when the copy would be as
// large.
bool paintSlicedShadow(QPainter& painter, const QRectF& rect, const Shape& shape,
                       const QColor& color, qreal radius, QPointF offset) {
    if (shape.kind == Shape::Kind::circle || !onWholeDevicePixels(painter)) return false;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const QTransform& device = painter.deviceTransform();
    const QPainterPath path = shape.path(rect);
    if (path.isEmpty() || path.boundingRect() != rect) return false;
    const int pad = qCeil(radius * 2) + 2;
    const QRectF box = rect.adjusted(-pad, -pad, pad, pad);
    const QRectF onDevice = device.mapRect(box.translated(offset));
    if (!isWhole(onDevice.x()) || !isWhole(onDevice.y()) || !isWhole(onDevice.width()) ||
        !isWhole(onDevice.height()))
        return false;
    const QSize full(qRound(onDevice.width()), qRound(onDevice.height()));

    const int boxRadius = qMax(1, qRound(radius * dpr / 2));
    const int reduction = shadowReduction(boxRadius);
    const std::array<int, 3> radii = reducedRadii(boxRadius, reduction);
    const int blur = (radii[0] + radii[1] + radii[2]) * reduction;
    const QSizeF corner = shape.cornerReach(QRectF(QPointF(), rect.size()), 0);
    // Past the shape's bend, the blur, a pixel of antialiasing, one of enlarging and the last
    // reduced pixel's overhang, every column (row) is the same.
    const int reachX = qCeil((pad + corner.width()) * dpr) + blur + 3 * reduction;
    const int reachY = qCeil((pad + corner.height()) * dpr) + blur + 3 * reduction;
    // The copy keeps both ends and the shorter side (on which the corners depend), and is as long
    // as the whole modulo the reduction, so its far end falls on the same reduced pixels.
    const int shortest = qRound((qMin(rect.width(), rect.height()) + 2 * pad) * dpr);
    const auto copyLength = [&](int length, int reach) {
        int copy = qMax(2 * reach + 1, shortest);
        copy += ((length - copy) % reduction + reduction) % reduction;
        return qMin(length, copy);
    };
    const QSize copySize(copyLength(full.width(), reachX), copyLength(full.height(), reachY));
    if (copySize == full) return false;
    const QSizeF copyBox = QSizeF(copySize) / dpr;
    const QPainterPath local =
        shape.path(QRectF(QPointF(pad, pad), copyBox - QSizeF(2 * pad, 2 * pad)));
    const QImage copy = shadow(local, copyBox, color, radius, dpr);
    if (copy.size() != copySize) return false;
    paintFromCopy(painter, box.topLeft() + offset, copy, full, reachX, reachY);
    return true;
}

}  // namespace

void Glass::paintShadow(QPainter& painter, const QRectF& rect, const Shape& shape,
                        const QColor& color, qreal radius, QPointF offset) {
    if (rect.isEmpty() || color.alpha() == 0) return;
    if (paintSlicedShadow(painter, rect, shape, color, radius, offset)) return;
    paintShadow(painter, shape.path(rect), color, radius, offset);
}

void Glass::paintShadow(QPainter& painter, const QPainterPath& path, const QColor& color,
                        qreal radius, QPointF offset) {
    if (path.isEmpty() || color.alpha() == 0) return;
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    const int pad = qCeil(radius * 2) + 2;
    const QRectF box = path.boundingRect().adjusted(-pad, -pad, pad, pad);
    const QPainterPath local = path.translated(-box.topLeft());
    const QImage img = shadow(local, box.size(), color, radius, dpr);
    if (img.isNull()) return;
    // On whole device pixels a tall shadow goes a few rows a call, as the pieces of a copy do;
    // anywhere else (a half pixel, a rotation) it is drawn at once.
    const QPointF at = painter.deviceTransform().map(box.topLeft() + offset);
    if (onWholeDevicePixels(painter) && isWhole(at.x()) && isWhole(at.y()))
        paintFromCopy(painter, box.topLeft() + offset, img, img.size(), 0, 0);
    else
        painter.drawImage(box.topLeft() + offset, img);
}

void Glass::paintInBands(QPainter& painter, const QRect& area, int rows,
                         const std::function<void()>& paint) {
    const qreal dpr = painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
    if (rows <= 0 || area.height() <= rows || dpr != std::floor(dpr)) {
        paint();
        return;
    }
    const QTransform world = painter.worldTransform();
    for (int top = area.top(); top <= area.bottom(); top += rows) {
        painter.save();
        painter.resetTransform();
        painter.setClipRect(
            QRect(area.left(), top, area.width(), qMin(rows, area.bottom() + 1 - top)),
            Qt::IntersectClip);
        painter.setWorldTransform(world);
        paint();
        painter.restore();
    }
}

void Glass::paintToolChip(QPainter& painter, const QRectF& chip, const QString& symbol,
                          const QColor& iconColor) {
    const Shape shape = Shape::rounded(9);
    fillShape(painter, chip, shape, DT::white(0.06));
    paintInnerBorder(painter, chip, shape, DT::white(0.08), 1);
    Icons::paint(painter, chip, symbol, iconColor, 13);
}

namespace {

// The notes' first field, then their version.
constexpr quint32 kRecipesMagic = 0x4b475041;  // "KGPA"
constexpr quint32 kRecipesVersion = 1;
// No picture the studio paints from is larger along a side.
constexpr int kLargestSide = 8192;

// All the pictures of one set of notes together: a first screen's take a few million pixels.
constexpr qint64 kPixelsAhead = qint64(16) << 20;

bool likelySide(qint64 side) {
    return side > 0 && side <= kLargestSide;
}

// A side of `length` (possibly fractional, or not a number) device pixels that is likely.
bool likelySide(qreal length) {
    return std::isfinite(length) && length > 0 && length <= kLargestSide;
}

// Takes a picture of `w` × `h` pixels from what is left of `*budget`; false when it is used up.
bool withinBudget(qint64 w, qint64 h, qint64* budget) {
    if (w * h > *budget) return false;
    *budget -= w * h;
    return true;
}

bool slicedKind(qint32 kind) {
    return kind >= qint32(Shape::Kind::rectangle) && kind <= qint32(Shape::Kind::capsule);
}

}  // namespace

void Glass::recordPictures(bool on) {
    PictureRecorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    if (on && !r.on) {
        r.keys.clear();
        r.recipes.clear();
        r.count = 0;
    }
    r.on = on;
}

QByteArray Glass::picturesRecorded() {
    PictureRecorder& r = recorder();
    QMutexLocker lock(&r.mutex);
    QByteArray notes;
    QDataStream out(&notes, QIODevice::WriteOnly);
    out.setVersion(QDataStream::Qt_6_4);
    out << kRecipesMagic << kRecipesVersion << r.count;
    notes += r.recipes;
    return notes;
}

int Glass::makePicturesAhead(const QByteArray& recipes) {
    QDataStream in(recipes);
    in.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0, version = 0, count = 0;
    in >> magic >> version >> count;
    if (in.status() != QDataStream::Ok || magic != kRecipesMagic || version != kRecipesVersion)
        return 0;
    int made = 0;
    qint64 budget = kPixelsAhead;
    for (quint32 i = 0; i < qMin(count, kMaxPicturesAhead); ++i) {
        quint8 kind = 0;
        in >> kind;
        if (kind == quint8(RecipeKind::slice) || kind == quint8(RecipeKind::side)) {
            qint32 shapeKind = 0, copyW = 0, copyH = 0, row = 0, first = 0, last = 0, length = 0;
            qreal radius = 0, width = 0;
            // The colour as painted, to the 16 bits a channel it may have: a fill rounds it from
            // those.
            QColor color;
            in >> shapeKind >> radius >> color >> width >> copyW >> copyH;
            if (kind == quint8(RecipeKind::side)) in >> row >> first >> last >> length;
            if (in.status() != QDataStream::Ok) break;
            if (!slicedKind(shapeKind) || !likelySide(qint64(copyW)) ||
                !likelySide(qint64(copyH)) || !(radius >= 0 && radius <= kLargestSide) ||
                !(width >= 0 && width <= 64) ||
                !withinBudget(copyW + 2 * kSliceMargin, copyH + 2 * kSliceMargin, &budget))
                continue;
            const Shape shape{Shape::Kind(shapeKind), radius};
            const QByteArray key = sliceKey(shape, color, width, copyW, copyH);
            const QImage copy =
                slices().get(key, [&] { return makeSlice(shape, color, width, copyW, copyH); });
            if (kind == quint8(RecipeKind::side)) {
                // Within the copy (with its margin), as the paint takes it.
                if (row < 0 || row >= copy.height() || first < 0 || last < first ||
                    last >= copy.width() || !likelySide(qint64(length)) ||
                    !withinBudget(last - first + 1, length, &budget))
                    continue;
                slices().get(sliceSideKey(key, first, last, length),
                             [&] { return makeSliceSide(copy, row, first, last, length); });
            }
        } else if (kind == quint8(RecipeKind::sheen)) {
            qint32 shapeKind = 0, bandW = 0, h = 0;
            qreal radius = 0;
            in >> shapeKind >> radius >> bandW >> h;
            if (in.status() != QDataStream::Ok) break;
            if (!slicedKind(shapeKind) || !likelySide(qint64(bandW)) || !likelySide(qint64(h)) ||
                !(radius >= 0 && radius <= kLargestSide) ||
                !withinBudget(bandW, qMin(h, int(kSheenDepth)), &budget))
                continue;
            const Shape shape{Shape::Kind(shapeKind), radius};
            sheens().get(sheenKey(shape, bandW, h), [&] { return makeSheen(shape, bandW, h); });
        } else if (kind == quint8(RecipeKind::shadow)) {
            QPainterPath local;
            QSizeF size;
            QColor color;
            qreal radius = 0, dpr = 0;
            in >> local >> size >> color >> radius >> dpr;
            if (in.status() != QDataStream::Ok) break;
            if (!(dpr >= 1 && dpr <= 8) || !(radius >= 0 && radius <= 256) ||
                !likelySide(qreal(size.width() * dpr)) || !likelySide(qreal(size.height() * dpr)) ||
                local.elementCount() > 4096 ||
                !withinBudget(qint64(std::ceil(size.width() * dpr)),
                              qint64(std::ceil(size.height() * dpr)), &budget))
                continue;
            shadows().get(shadowKey(local, color, radius, dpr),
                          [&] { return renderShadow(local, size, color, radius, dpr); });
        } else {
            break;
        }
        ++made;
    }
    return made;
}

quint64 Glass::picturesMade() {
    return picturesMadeCount.load();
}

void Glass::dropPictures() {
    slices().clear();
    sheens().clear();
    shadows().clear();
}

}  // namespace kelmora
