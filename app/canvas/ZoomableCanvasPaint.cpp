// Painting the canvas. A frame copies prepared pixels and scales nothing: the dot pattern from
// a layer laid on the work pool for the magnification on screen (from its tile until then), the
// image from the view prepared off the window's thread, the area's label, a corner handle and
// the stage's corners from small images made when they change (the tile and label ahead of the
// frame, on the work pool). The area's frame is a few solid bands; each side (dark band and light
// line) is one prepared column, since every band down the view walks all its rows again. Only
// while the image's view for a new magnification is being prepared is the visible part of a
// level scaled on the fly.
#include <QPaintEngine>
#include <QPainter>
#include <QPainterPath>
#include <QtConcurrent>
#include <QtMath>
#include <algorithm>
#include <cstring>
#include <initializer_list>
#include <limits>

#include "CanvasGeometry.h"
#include "ZoomableCanvas.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Shape.h"
#include "app/design/Typography.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace geo = CanvasGeometry;

namespace {

// One cell of the dot pattern, in board units, and its dot.
constexpr qreal kCell = 26;
constexpr qreal kDotRadius = 1.35;
// A tile holds whole cells and at least this many device pixels a side, so rounding its size
// to whole pixels moves the dots by a fraction of a pixel per tile at most.
constexpr qreal kTileMinPixels = 256;
// The room the board's layer keeps past the view for its tile: a tile is kTileMinPixels and at
// most a cell more, a cell at the largest magnification (8) on a screen of pixel ratio 1 is 208.
constexpr int kBoardRoomPixels = 512;
// Rows of the board copied at a time (see paintBoard).
constexpr int kBoardRowsPerBand = 24;
// Past this many device pixels a side the label is drawn directly instead of prepared.
constexpr int kLabelMaxPixels = 8192;
// The corner patches reach past the radius: the continuous corner starts its curve early.
constexpr qreal kCornerReach = 1.6;

QColor grey(qreal level, qreal alpha = 1) {
    return QColor::fromRgbF(float(level), float(level), float(level), float(alpha));
}

qreal dprOf(const QPainter& painter) {
    return painter.device() ? painter.device()->devicePixelRatioF() : 1.0;
}

// A rectangle in device pixels (its edges already lie on whole pixels).
QRect toDevice(const QRectF& r, qreal dpr) {
    return QRect(qRound(r.left() * dpr), qRound(r.top() * dpr), qRound(r.width() * dpr),
                 qRound(r.height() * dpr));
}

QRectF fromDevice(const QRect& r, qreal dpr) {
    return QRectF(r.x() / dpr, r.y() / dpr, r.width() / dpr, r.height() / dpr);
}

// A rectangle with its edges on whole device pixels.
QRectF snapped(const QRectF& r, qreal dpr) {
    const qreal l = std::round(r.left() * dpr) / dpr, t = std::round(r.top() * dpr) / dpr;
    const qreal rt = std::round(r.right() * dpr) / dpr, b = std::round(r.bottom() * dpr) / dpr;
    return {l, t, rt - l, b - t};
}

// The parts of `outer` outside `hole`: the bands above and below it and the two beside it.
QList<QRect> around(const QRect& outer, const QRect& hole) {
    const QRect h = hole.intersected(outer);
    if (h.isEmpty()) return {outer};
    QList<QRect> out;
    if (h.top() > outer.top())
        out.append(QRect(outer.left(), outer.top(), outer.width(), h.top() - outer.top()));
    if (h.bottom() < outer.bottom())
        out.append(QRect(outer.left(), h.bottom() + 1, outer.width(), outer.bottom() - h.bottom()));
    if (h.left() > outer.left())
        out.append(QRect(outer.left(), h.top(), h.left() - outer.left(), h.height()));
    if (h.right() < outer.right())
        out.append(QRect(h.right() + 1, h.top(), outer.right() - h.right(), h.height()));
    return out;
}

// One colour across part of a column's width, in widget coordinates.
struct Stripe {
    qreal left;
    qreal width;
    QColor colour;
};

// A thin vertical band of translucent stripes side by side, copied from a prepared column with
// one drawImage. Filling it would hand its hundreds of rows to the raster engine's thread pool,
// which costs far more than the few pixels per row it blends; and each further band walks every
// row again, so stripes that touch are drawn as one. Each stripe covers the device pixels a
// fill of its own rectangle would cover.
void fillColumn(QPainter& painter, QHash<QByteArray, QImage>& columns,
                std::initializer_list<Stripe> stripes, qreal top, qreal height, qreal dpr) {
    const int y = qRound(top * dpr), h = qRound(height * dpr);
    if (h <= 0) return;
    int from = std::numeric_limits<int>::max(), to = std::numeric_limits<int>::min();
    for (const Stripe& s : stripes) {
        from = std::min(from, qRound(s.left * dpr));
        to = std::max(to, qRound(s.left * dpr) + qRound(s.width * dpr));
    }
    if (to <= from) return;
    // Keyed by each stripe's place in the column, width and colour.
    QByteArray key;
    for (const Stripe& s : stripes) {
        const qint32 parts[3] = {qRound(s.left * dpr) - from, qRound(s.width * dpr),
                                 qint32(s.colour.rgba())};
        key.append(reinterpret_cast<const char*>(parts), sizeof parts);
    }
    QImage& column = columns[key];
    if (column.height() < h) {
        // One row: the stripes laid over each other as separate fills would lay them.
        QImage row(to - from, 1, QImage::Format_ARGB32_Premultiplied);
        row.fill(Qt::transparent);
        {
            QPainter p(&row);
            for (const Stripe& s : stripes)
                p.fillRect(QRect(qRound(s.left * dpr) - from, 0, qRound(s.width * dpr), 1),
                           s.colour);
        }
        column = QImage(row.width(), std::max(h, 2048), QImage::Format_ARGB32_Premultiplied);
        for (int i = 0; i < column.height(); ++i)
            std::memcpy(column.scanLine(i), row.constBits(), size_t(row.width()) * 4);
    }
    painter.drawImage(fromDevice(QRect(from, y, column.width(), h), dpr), column,
                      QRectF(0, 0, column.width(), h));
}

int positiveModulo(int a, int n) {
    const int m = a % n;
    return m < 0 ? m + n : m;
}

}  // namespace

void ZoomableCanvas::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    paintFrame(painter);
}

void ZoomableCanvas::paintFrame(QPainter& painter) {
    const qreal dpr = dprOf(painter);
    const QRectF board = snapped(QRectF(fromBoard({0, 0}), boardSize() * m_zoom), dpr);
    std::optional<QRectF> image;
    if (const auto r = imageRect())
        image = snapped(QRectF(fromBoard(r->topLeft()), r->size() * m_zoom), dpr);
    paintBoard(painter, board, image);
    if (image) paintImage(painter, *image);
    paintFrameAndLabel(painter);
    if (m_cornerRadius > 0) paintStageCorners(painter);
}

// ---- board --------------------------------------------------------------------------------------

ZoomableCanvas::Tile ZoomableCanvas::makeTile(qreal scale) {
    const qreal cellPixels = kCell * scale;
    const int cells = std::max(1, qCeil(kTileMinPixels / cellPixels));
    const int side = std::max(1, qRound(cells * cellPixels));
    QImage tile(side, side, QImage::Format_RGB32);
    tile.fill(grey(0.082));
    {
        QPainter p(&tile);
        p.setRenderHint(QPainter::Antialiasing);
        p.setPen(Qt::NoPen);
        p.setBrush(grey(0.26));
        const qreal unit = side / (cells * kCell);
        for (int i = 0; i < cells; ++i)
            for (int j = 0; j < cells; ++j)
                p.drawEllipse(QPointF((i + 0.5) * kCell * unit, (j + 0.5) * kCell * unit),
                              kDotRadius * unit, kDotRadius * unit);
    }
    return {std::move(tile), cells};
}

template <class T, class Make>
void ZoomableCanvas::startAhead(Ahead<T>& ahead, const QVariantList& key, Make make) {
    if (ahead.future.isValid() && ahead.key == key) return;
    auto begun = std::make_shared<std::atomic_bool>(false);
    ahead.begun = begun;
    ahead.key = key;
    ahead.future = QtConcurrent::run(&workPool(), [begun, make] {
        begun->store(true);
        return make();
    });
}

void ZoomableCanvas::makeAhead() {
    // A new magnification (a fit after another project's history arrived, a zoom) or area is
    // painted in the next frame; its dots (a few hundred antialiased ones) and its label are
    // drawn meanwhile on the pool.
    if (!isVisible()) return;
    const qreal scale = deviceScale();
    if (scale != m_tileScale) startAhead(m_tileAhead, {scale}, [scale] { return makeTile(scale); });
    if (scale != m_labelScale || m_genSize != m_labelGenSize) {
        const QSizeF genSize = m_genSize;
        const QFont font = Typography::system(11, QFont::DemiBold);
        startAhead(m_labelAhead, {genSize, scale},
                   [genSize, scale, font] { return makeLabel(genSize, scale, font); });
    }
}

void ZoomableCanvas::prepareBoard(qreal dpr) {
    const qreal scale = m_zoom * dpr;
    const QSize viewport(qCeil(width() * dpr), qCeil(height() * dpr));
    if (m_tileScale != scale) {
        Tile tile = m_tileAhead.take({scale}, [scale] { return makeTile(scale); });
        m_tilePixels = tile.image.width();
        m_tilePeriod = tile.cells * kCell;
        m_tile = std::move(tile.image);
        m_tileScale = scale;
    }
    if (!boardLaid(viewport)) layBoard(viewport);
}

bool ZoomableCanvas::boardLaid(const QSize& viewport) const {
    return !m_boardWatcher && !m_board.isNull() && m_boardScale == m_tileScale &&
           m_boardFilled.width() >= viewport.width() + m_tilePixels &&
           m_boardFilled.height() >= viewport.height() + m_tilePixels;
}

void ZoomableCanvas::layBoard(const QSize& viewport) {
    // One layer at a time: the one being laid comes back with the memory, and the next paint
    // lays it again should the magnification or the view have moved on meanwhile.
    if (m_boardWatcher) return;
    auto* watcher = new QFutureWatcher<LaidBoard>(this);
    m_boardWatcher = watcher;
    m_boardJobScale = m_tileScale;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher] {
        if (watcher == m_boardWatcher) finishBoard();
        watcher->deleteLater();
    });
    // The layer keeps its pixels' memory from one magnification to the next: a new one of
    // several megabytes costs more in the kernel's first touch of its pages than in its dots.
    // It is made with room for the largest tile, so every magnification fits the same layer, and
    // taken here, where the window's other pictures are, so memory the window gave back serves
    // it. Laying it is a few megabytes of copies: off the window's thread, which meanwhile
    // copies the same pixels from the tile itself.
    QImage board = std::exchange(m_board, QImage());
    const int side = m_tilePixels;
    const QSize least(viewport.width() + side, viewport.height() + side);
    if (board.width() < least.width() || board.height() < least.height() ||
        board.format() != QImage::Format_RGB32) {
        board = QImage();  // its memory goes before the larger layer's is taken
        const int room = std::max(side, kBoardRoomPixels);
        board = QImage(viewport.width() + room, viewport.height() + room, QImage::Format_RGB32);
    }
    watcher->setFuture(
        QtConcurrent::run(&workPool(), [board = std::move(board), tile = m_tile, least]() mutable {
            if (board.isNull()) return LaidBoard{};
            // The tile's rows across its first band, then that band copied down, doubling, as
            // plain row copies; only the rows the view can reach.
            const int side = tile.width();
            const int tall = least.height();
            const int band = std::min(side, tall);
            const qsizetype line = board.bytesPerLine();
            uchar* bits = board.bits();
            for (int y = 0; y < band; ++y) {
                const uchar* from = tile.constScanLine(y);
                uchar* row = bits + y * line;
                for (int x = 0; x < board.width(); x += side)
                    std::memcpy(row + x * 4, from, size_t(std::min(side, board.width() - x)) * 4);
            }
            for (int filled = band; filled < tall;) {
                const int rows = std::min(filled, tall - filled);
                std::memcpy(bits + filled * line, bits, size_t(rows) * size_t(line));
                filled += rows;
            }
            const QSize filled(board.width(), tall);
            return LaidBoard{std::move(board), filled};
        }));
}

void ZoomableCanvas::finishBoard() {
    LaidBoard laid = m_boardWatcher->future().takeResult();
    m_boardWatcher = nullptr;
    m_board = std::move(laid.board);
    m_boardFilled = laid.filled;
    m_boardScale = m_boardJobScale;
    // Nothing changes on screen: the frames painted meanwhile copied the same dots from the
    // tile.
}

void ZoomableCanvas::paintDots(QPainter& painter, const QRect& device, const QPoint& layerAt,
                               qreal dpr) {
    if (device.isEmpty()) return;
    const QSize viewport(qCeil(width() * dpr), qCeil(height() * dpr));
    if (boardLaid(viewport)) {
        painter.drawImage(fromDevice(device, dpr), m_board, device.translated(-layerAt));
        return;
    }
    // The layer's pixel at (x, y) is the tile's at (x mod side, y mod side): the tiles side by
    // side from the layer's corner, each cut to `device`, and only those within the clip.
    QRect reach = device;
    if (painter.hasClipping())
        reach &= toDevice(painter.clipBoundingRect(), dpr).adjusted(-1, -1, 1, 1);
    if (reach.isEmpty()) return;
    const int side = m_tilePixels;
    const int left = reach.left() - positiveModulo(reach.left() - layerAt.x(), side);
    const int top = reach.top() - positiveModulo(reach.top() - layerAt.y(), side);
    for (int y = top; y <= reach.bottom(); y += side)
        for (int x = left; x <= reach.right(); x += side) {
            const QRect cell = QRect(x, y, side, side).intersected(reach);
            if (!cell.isEmpty())
                painter.drawImage(fromDevice(cell, dpr), m_tile, cell.translated(-x, -y));
        }
}

void ZoomableCanvas::paintBoard(QPainter& painter, const QRectF& boardOnScreen,
                                const std::optional<QRectF>& imageOnScreen) {
    const qreal dpr = dprOf(painter);
    const QRect view = toDevice(rect(), dpr);
    const QRect board = toDevice(boardOnScreen, dpr);
    // Around the board: the scroll view's own grey.
    for (const QRect& r : around(view, board)) painter.fillRect(fromDevice(r, dpr), grey(0.07));

    prepareBoard(dpr);
    // The pattern is anchored at a tile corner of the board, on a whole device pixel; the
    // layer starts one tile or less before the view.
    const QPointF anchorBoard(std::floor(m_origin.x() / m_tilePeriod) * m_tilePeriod,
                              std::floor(m_origin.y() / m_tilePeriod) * m_tilePeriod);
    const QPointF anchor = fromBoard(anchorBoard) * dpr;
    const QPoint layerAt(positiveModulo(qRound(anchor.x()), m_tilePixels) - m_tilePixels,
                         positiveModulo(qRound(anchor.y()), m_tilePixels) - m_tilePixels);
    const QRect shown = board.intersected(view);
    const QList<QRect> parts =
        imageOnScreen ? around(shown, toDevice(*imageOnScreen, dpr)) : QList<QRect>{shown};
    const auto copyParts = [&] {
        for (const QRect& r : parts) paintDots(painter, r, layerAt, dpr);
    };
    // Within a clip of one rectangle Qt copies the board's rows itself. Under a widget's clip of
    // many rectangles each row is several spans, which it would hand to its shared pool and wait
    // for: there the board goes a few dozen rows at a time (see Glass::paintInBands).
    const QPaintEngine* engine = painter.paintEngine();
    const bool oneRectangle = (!engine || engine->systemClip().rectCount() <= 1) &&
                              (!painter.hasClipping() || painter.clipRegion().rectCount() <= 1);
    if (oneRectangle)
        copyParts();
    else
        Glass::paintInBands(painter, rect(), kBoardRowsPerBand, copyParts);
}

// ---- image --------------------------------------------------------------------------------------

void ZoomableCanvas::paintImage(QPainter& painter, const QRectF& imageOnScreen) {
    const QRectF shown = imageOnScreen.intersected(rect());
    if (shown.isEmpty()) return;
    if (m_image.isNull()) {
        // Still decoding: the image's ground stands in for it.
        painter.fillRect(shown, CanvasImage::ground());
        return;
    }
    const qreal dpr = dprOf(painter);
    const qreal scale = m_zoom * dpr;
    const QRect visible = visibleImagePixels();
    if (m_view.covers(scale, visible)) {
        // The view's pixels are device pixels: placed on a whole pixel, they are copied.
        const QPointF at = imageOnScreen.topLeft() + QPointF(m_view.region.topLeft()) * m_zoom;
        const QPointF atDevice(std::round(at.x() * dpr), std::round(at.y() * dpr));
        const QRectF target(atDevice / dpr, QSizeF(m_view.pixels.size()) / dpr);
        painter.drawImage(target, m_view.pixels, QRectF(m_view.pixels.rect()));
        return;
    }
    // Until the view for this magnification is ready: the visible part of the nearest level,
    // scaled while painting.
    const QImage& level = m_image.level(m_image.levelFor(scale));
    const qreal rx = qreal(level.width()) / m_image.size().width();
    const qreal ry = qreal(level.height()) / m_image.size().height();
    const QRectF source(visible.x() * rx, visible.y() * ry, visible.width() * rx,
                        visible.height() * ry);
    const QRectF target(imageOnScreen.topLeft() + QPointF(visible.topLeft()) * m_zoom,
                        QSizeF(visible.size()) * m_zoom);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(target, level, source);
    painter.restore();
}

// ---- generation area ----------------------------------------------------------------------------

ZoomableCanvas::Label ZoomableCanvas::makeLabel(QSizeF genSize, qreal scale, const QFont& font) {
    Label label;
    label.text = QStringLiteral("Generation Area  ·  %1×%2")
                     .arg(qint64(genSize.width()))
                     .arg(qint64(genSize.height()));
    const QSizeF t = QFontMetricsF(font).size(Qt::TextSingleLine, label.text);
    // In board units from the area's top-left corner: the label sits on the area's top edge.
    const QRectF box(0, -t.height() - 10, t.width() + 18, t.height() + 10);
    label.box = box.adjusted(-1, -1, 1, 1);
    const QSize pixels(qCeil(label.box.width() * scale), qCeil(label.box.height() * scale));
    if (pixels.width() > kLabelMaxPixels || pixels.height() > kLabelMaxPixels) return label;
    label.image = QImage(pixels, QImage::Format_ARGB32_Premultiplied);
    label.image.fill(Qt::transparent);
    QPainter p(&label.image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.scale(scale, scale);
    p.translate(-label.box.topLeft());
    p.setPen(QPen(DT::white(0.14), 1));
    p.setBrush(grey(0.1, 0.62));
    p.drawRoundedRect(box, 8, 8);
    p.setFont(font);
    p.setPen(grey(0.96, 0.96));
    p.drawText(QRectF(box.left() + 9, box.top() + 5, t.width() + 1, t.height()),
               Qt::AlignLeft | Qt::AlignTop, label.text);
    return label;
}

void ZoomableCanvas::prepareLabel(qreal dpr) {
    const qreal scale = m_zoom * dpr;
    if (m_genSize == m_labelGenSize && scale == m_labelScale) return;
    const QSizeF genSize = m_genSize;
    Label label = m_labelAhead.take({genSize, scale}, [genSize, scale] {
        return makeLabel(genSize, scale, Typography::system(11, QFont::DemiBold));
    });
    m_labelGenSize = genSize;
    m_labelScale = scale;
    m_label = std::move(label.image);
    m_labelBox = label.box;
    m_labelText = std::move(label.text);
}

void ZoomableCanvas::prepareHandle(qreal dpr) {
    if (m_handleZoom == m_zoom && m_handleDpr == dpr) return;
    m_handleZoom = m_zoom;
    m_handleDpr = dpr;
    // In device pixels. The handle's top-left corner lies half its side before a whole pixel
    // (the area's corner), `phase` into the pixel it falls in.
    const qreal side = geo::handleSide(m_zoom) * m_zoom * dpr;
    const qreal stroke = geo::handleStroke(m_zoom) * m_zoom * dpr;
    const qreal phase = std::ceil(side / 2) - side / 2;
    const int pad = qCeil(stroke / 2) + 1;
    const int pixels = qCeil(phase + side) + 2 * pad;
    m_handle = QImage(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    m_handle.fill(Qt::transparent);
    // From the area's corner to the image's top-left pixel.
    m_handleAt = -qCeil(side / 2) - pad;
    // Drawn the way a frame would draw it, in widget units on a scaled painter.
    QPainter p(&m_handle);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(dpr, dpr);
    p.setPen(QPen(DT::black(0.45), stroke / dpr));
    p.setBrush(DT::white(0.92));
    const qreal at = (pad + phase) / dpr;
    p.drawRoundedRect(QRectF(at, at, side / dpr, side / dpr), side / dpr / 4, side / dpr / 4);
}

void ZoomableCanvas::paintFrameAndLabel(QPainter& painter) {
    const qreal dpr = dprOf(painter);
    const QRectF g = snapped(QRectF(fromBoard(genRect().topLeft()), m_genSize * m_zoom), dpr);
    // The frame keeps its width on screen at every magnification: a dark band just outside
    // the area and a light line on its edge.
    const QColor dark = DT::black(0.3), light = DT::white(0.55);
    painter.fillRect(QRectF(g.left() - 2, g.top() - 2, g.width() + 4, 2), dark);
    painter.fillRect(QRectF(g.left() - 2, g.bottom(), g.width() + 4, 2), dark);
    // The light line's top and bottom rows stop one pixel short of each side: the sides' own
    // columns (the dark band and the light line beside it) cover those pixels.
    painter.fillRect(QRectF(g.left() + 1, g.top(), g.width() - 2, 1), light);
    painter.fillRect(QRectF(g.left() + 1, g.bottom() - 1, g.width() - 2, 1), light);
    const qreal sideTop = std::max<qreal>(g.top(), 0);
    const qreal sideHeight = std::min<qreal>(g.bottom(), height()) - sideTop;
    fillColumn(painter, m_columns, {{g.left() - 2, 2, dark}, {g.left(), 1, light}}, sideTop,
               sideHeight, dpr);
    fillColumn(painter, m_columns, {{g.right() - 1, 1, light}, {g.right(), 2, dark}}, sideTop,
               sideHeight, dpr);

    // Corner handles: a constant size on screen within bounds, copied from a prepared image.
    // The corners lie on whole device pixels, so every handle sits the same way on the pixel
    // grid as the one prepared.
    const qreal side = geo::handleSide(m_zoom) * m_zoom;
    for (const QPointF& c : {g.topLeft(), g.topRight(), g.bottomLeft(), g.bottomRight()}) {
        if (!QRectF(c.x() - side / 2, c.y() - side / 2, side, side).intersects(rect())) continue;
        prepareHandle(dpr);
        const QPoint at(qRound(c.x() * dpr) + m_handleAt, qRound(c.y() * dpr) + m_handleAt);
        painter.drawImage(fromDevice(QRect(at, m_handle.size()), dpr), m_handle,
                          QRectF(m_handle.rect()));
    }

    // The label has its size in board units, so it scales with the magnification.
    prepareLabel(dpr);
    const QPointF at = g.topLeft() + m_labelBox.topLeft() * m_zoom;
    if (!m_label.isNull()) {
        const QPointF atDevice(std::round(at.x() * dpr), std::round(at.y() * dpr));
        painter.drawImage(QRectF(atDevice / dpr, QSizeF(m_label.size()) / dpr), m_label,
                          QRectF(m_label.rect()));
        return;
    }
    // A label too large to prepare (deep zoom on a large screen) is drawn directly.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.translate(at);
    painter.scale(m_zoom, m_zoom);
    painter.translate(-m_labelBox.topLeft());
    const QRectF box = m_labelBox.adjusted(1, 1, -1, -1);
    painter.setPen(QPen(DT::white(0.14), 1));
    painter.setBrush(grey(0.1, 0.62));
    painter.drawRoundedRect(box, 8, 8);
    painter.setFont(Typography::system(11, QFont::DemiBold));
    painter.setPen(grey(0.96, 0.96));
    painter.drawText(box.adjusted(9, 5, 0, 0), Qt::AlignLeft | Qt::AlignTop, m_labelText);
    painter.restore();
}

// ---- stage corners ------------------------------------------------------------------------------

void ZoomableCanvas::prepareCorners(qreal dpr) {
    if (m_cornersScale == dpr && !m_corners[0].isNull()) return;
    m_cornersScale = dpr;
    const qreal reach = std::ceil(m_cornerRadius * kCornerReach);
    const int pixels = qCeil(reach * dpr);
    QImage topLeft(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    topLeft.fill(Qt::transparent);
    {
        QPainter p(&topLeft);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(dpr, dpr);
        // The top-left corner of a stage large enough that its other corners lie far away.
        const QRectF stage(0, 0, reach * 4, reach * 4);
        const Shape shape = Shape::rounded(m_cornerRadius);
        QPainterPath patch;
        patch.addRect(QRectF(0, 0, reach, reach));
        p.fillPath(patch.subtracted(shape.path(stage)), DT::bg);
        Glass::paintInnerBorder(p, stage, shape, DT::white(0.1), 1);
    }
    m_corners[0] = topLeft;
    m_corners[1] = topLeft.mirrored(true, false);
    m_corners[2] = topLeft.mirrored(false, true);
    m_corners[3] = topLeft.mirrored(true, true);
}

void ZoomableCanvas::paintStageCorners(QPainter& painter) {
    const qreal dpr = dprOf(painter);
    prepareCorners(dpr);
    const QRect view = toDevice(rect(), dpr);
    const int p = m_corners[0].width();
    const QPoint at[4] = {{0, 0},
                          {view.width() - p, 0},
                          {0, view.height() - p},
                          {view.width() - p, view.height() - p}};
    for (int i = 0; i < 4; ++i)
        painter.drawImage(fromDevice(QRect(at[i], m_corners[i].size()), dpr), m_corners[i],
                          QRectF(m_corners[i].rect()));
    // The outline's straight edges between the corners.
    const QColor line = DT::white(0.1);
    const int w = qRound(dpr);
    painter.fillRect(fromDevice(QRect(p, 0, view.width() - 2 * p, w), dpr), line);
    painter.fillRect(fromDevice(QRect(p, view.height() - w, view.width() - 2 * p, w), dpr), line);
    const QRectF left = fromDevice(QRect(0, p, w, view.height() - 2 * p), dpr);
    const QRectF right = fromDevice(QRect(view.width() - w, p, w, view.height() - 2 * p), dpr);
    fillColumn(painter, m_columns, {{left.left(), left.width(), line}}, left.top(), left.height(),
               dpr);
    fillColumn(painter, m_columns, {{right.left(), right.width(), line}}, right.top(),
               right.height(), dpr);
}

}  // namespace kelmora
