#include "ThumbnailGrid.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QToolTip>
#include <QtMath>
#include <algorithm>
#include <cmath>

#include <QFutureWatcher>
#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorotask.h>

#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/ImageCache.h"
#include "app/design/RowBands.h"
#include "app/design/Shape.h"
#include "app/design/Spring.h"
#include "app/design/Typography.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace {

const QString kTip = QStringLiteral("Click: enlarge · right-click: load settings / delete");

QFont headingFont() {
    return Typography::system(10, QFont::DemiBold);
}

// Space above a heading's text, and the heading's whole height.
constexpr qreal kHeadingTop = 2;
// Rows of a tile's picture drawn at a time, each band's fill too short for Qt to hand off.
constexpr int kRowsPerBand = 12;
qreal headingHeight() {
    return kHeadingTop + qCeil(QFontMetricsF(headingFont()).height());
}

QRectF lerp(const QRectF& a, const QRectF& b, qreal t) {
    auto mix = [t](qreal x, qreal y) { return x + (y - x) * t; };
    return QRectF(mix(a.x(), b.x()), mix(a.y(), b.y()), mix(a.width(), b.width()),
                  mix(a.height(), b.height()));
}

QRectF scaledAbout(const QRectF& r, qreal scale) {
    const QSizeF s = r.size() * scale;
    return QRectF(r.center() - QPointF(s.width() / 2, s.height() / 2), s);
}

// Distance from a rectangle to the visible band, for "nearest to what is seen first".
qreal distanceTo(const QRectF& cell, const QRect& visible) {
    if (cell.intersects(QRectF(visible))) return 0;
    if (cell.bottom() < visible.top()) return visible.top() - cell.bottom();
    return cell.top() - visible.bottom();
}

// The plain placeholder of a picture still loading or unreadable. Translucent and rounded, it is
// a fill of several spans a row: painted in bands (see Glass::paintInBands).
void paintPlaceholder(QPainter& p, const QRectF& rect) {
    const QPainterPath shape = Shape::rounded(ThumbnailGrid::cornerRadius).path(rect);
    Glass::paintInBands(p, rect.toAlignedRect(), kRowsPerBand,
                        [&] { p.fillPath(shape, DT::white(0.06)); });
}

// The picture filled into a tile of `device` pixels and clipped to its corners, at the
// window's pixel ratio. Made on any thread.
QImage tilePicture(const QImage& image, QSize device, qreal dpr) {
    QImage pm(device, QImage::Format_ARGB32_Premultiplied);
    if (pm.isNull()) return pm;
    pm.fill(Qt::transparent);
    QPainter q(&pm);
    q.setRenderHint(QPainter::Antialiasing);
    q.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF target(QPointF(0, 0), QSizeF(device));
    q.setClipPath(Shape::rounded(ThumbnailGrid::cornerRadius * dpr).path(target));
    const QSizeF crop = target.size().scaled(QSizeF(image.size()), Qt::KeepAspectRatio);
    const QRectF source(QPointF((image.width() - crop.width()) / 2,
                                (image.height() - crop.height()) / 2),
                        crop);
    // Scaled smoothly into a rounded clip, a tile's picture is a fill of several spans a row,
    // which Qt would hand to its shared pool and wait for (see Glass::paintInBands).
    Glass::paintInBands(q, pm.rect(), kRowsPerBand, [&] { q.drawImage(target, image, source); });
    q.end();
    pm.setDevicePixelRatio(dpr);
    return pm;
}

}  // namespace

ThumbnailGrid::ThumbnailGrid(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("thumbnailGrid"));
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover);
    m_motion = new SpringAnimation(0.35, 1.0, this);
    m_motion->jumpTo({1});
    m_feature = new SpringAnimation(0.5, 1.0, this);
    m_feature->jumpTo({1});
    m_press = new SpringAnimation(0.3, 0.6, this);
    m_press->jumpTo({1});
    for (SpringAnimation* a : {m_motion, m_press})
        connect(a, &SpringAnimation::frame, this, qOverload<>(&QWidget::update));
    connect(m_feature, &SpringAnimation::frame, this, &ThumbnailGrid::updateFeatured);
    connect(m_motion, &SpringAnimation::finished, this, [this] {
        m_ghosts.clear();
        for (Cell& cell : m_cells) cell.appearing = false;
        update();
    });
}

void ThumbnailGrid::setPathResolver(std::function<QString(const StoredGeneration&)> resolve) {
    m_resolve = std::move(resolve);
}

void ThumbnailGrid::setCache(ImageCache* cache) {
    m_cache = cache;
}

// ---- content and layout ------------------------------------------------------------------------

ThumbnailGrid::Layout ThumbnailGrid::layoutFor(int width) const {
    Layout out;
    const qreal w = qMax(0, width);
    const qreal column = qMax<qreal>(0, (w - spacing * (columns - 1)) / columns);
    const qreal heading = headingHeight();
    qreal y = 0;
    for (qsizetype b = 0; b < m_buckets.size(); ++b) {
        if (b > 0) y += spacing;
        out.headings.append({HistoryRules::dayTitle(m_buckets[b].day), QRectF(0, y, w, heading)});
        y += heading + spacing;
        const qsizetype n = m_buckets[b].entries.size();
        for (qsizetype i = 0; i < n; ++i) {
            const qsizetype row = i / columns, col = i % columns;
            out.cells.append(QRectF(col * (column + spacing), y + row * (cellHeight + spacing),
                                    column, cellHeight));
        }
        const qsizetype rows = (n + columns - 1) / columns;
        y += rows * cellHeight + qMax<qsizetype>(0, rows - 1) * spacing;
    }
    out.height = qCeil(y);
    return out;
}

int ThumbnailGrid::heightForWidth(int width) const {
    // Asked again and again as the column settles, and by every paint until the tiles in view
    // have shown: kept for each width until the content changes.
    for (const auto& [w, h] : m_heights)
        if (w == width) return h;
    const int height = layoutFor(width).height;
    if (m_heights.size() >= 8) m_heights.clear();
    m_heights.append({width, height});
    return height;
}

QSize ThumbnailGrid::sizeHint() const {
    const int w = width() > 0 ? width() : 252;
    return {w, heightForWidth(w)};
}

QRectF ThumbnailGrid::currentRect(const QRectF& from, const QRectF& to) const {
    return lerp(from, to, m_motion->value(0));
}

void ThumbnailGrid::setContent(const QList<HistoryRules::DayBucket>& buckets, bool animate) {
    // The same tiles again (a big history's first screen, shown ahead, as the whole history
    // lands): nothing to lay out, move or paint.
    if (showsAlready(buckets)) return;
    animate = animate && m_hasContent && isVisible();
    // Where everything is drawn right now: the starting points of the motion.
    QHash<QString, qsizetype> oldIndex;
    for (qsizetype i = 0; i < m_cells.size(); ++i) oldIndex.insert(m_cells[i].entry.id, i);
    QList<QRectF> oldRects;
    for (const Cell& c : m_cells) oldRects.append(currentRect(c.from, c.to));
    QHash<QString, QRectF> oldHeadings;
    for (const Heading& h : m_headings) oldHeadings.insert(h.title, currentRect(h.from, h.to));

    QList<Cell> cells;
    QSet<QString> kept;
    for (const auto& bucket : buckets) {
        for (const StoredGeneration& entry : bucket.entries) {
            Cell cell;
            cell.entry = entry;
            cell.path = m_resolve ? m_resolve(entry) : QString();
            const auto old = oldIndex.constFind(entry.id);
            if (old != oldIndex.constEnd()) {
                const Cell& before = m_cells[*old];
                if (before.path == cell.path) {
                    cell.image = before.image;
                    cell.pixmap = before.pixmap;
                }
                cell.from = oldRects[*old];
                kept.insert(entry.id);
            } else {
                cell.appearing = animate;
            }
            cells.append(cell);
        }
    }
    if (animate) {
        for (qsizetype i = 0; i < m_cells.size(); ++i)
            if (!kept.contains(m_cells[i].entry.id))
                m_ghosts.append({oldRects[i], m_cells[i].pixmap});
    } else {
        m_ghosts.clear();
    }
    m_cells = std::move(cells);
    m_buckets = buckets;
    m_heights.clear();
    m_hasContent = true;
    m_readyReported = false;
    m_decodeOrder.clear();

    const Layout layout = layoutFor(width());
    m_headings.clear();
    for (const auto& [title, rect] : layout.headings) {
        const QRectF from = animate ? oldHeadings.value(title, rect) : rect;
        m_headings.append({title, from, rect});
    }
    bool moving = !m_ghosts.isEmpty();
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        Cell& cell = m_cells[i];
        cell.to = layout.cells[i];
        if (!animate || cell.appearing || !kept.contains(cell.entry.id)) cell.from = cell.to;
        moving |= cell.appearing || cell.from != cell.to;
    }
    for (const Heading& h : m_headings) moving |= h.from != h.to;
    if (moving) {
        m_motion->jumpTo({0});
        m_motion->animateTo({1});
    } else {
        m_motion->jumpTo({1});
    }
    if (m_pressed >= m_cells.size()) m_pressed = -1;
    updateGeometry();
    update();
    schedulePump();
}

bool ThumbnailGrid::showsAlready(const QList<HistoryRules::DayBucket>& buckets) const {
    if (!m_hasContent || buckets != m_buckets) return false;
    qsizetype i = 0;
    for (const auto& bucket : buckets)
        for (const StoredGeneration& entry : bucket.entries) {
            const Cell& cell = m_cells[i++];
            if (cell.failed || cell.path != (m_resolve ? m_resolve(entry) : QString()))
                return false;
        }
    return true;
}

void ThumbnailGrid::relayout(bool animate) {
    Q_UNUSED(animate);
    const Layout layout = layoutFor(width());
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        m_cells[i].to = m_cells[i].from = layout.cells[i];
    }
    for (qsizetype i = 0; i < m_headings.size(); ++i)
        m_headings[i].to = m_headings[i].from = layout.headings[i].second;
    m_ghosts.clear();
    m_motion->jumpTo({1});
    update();
}

void ThumbnailGrid::setFeaturedID(const std::optional<QString>& id) {
    if (id == m_featuredID) return;
    m_previousFeatured = m_featuredID;
    m_featuredID = id;
    if (isVisible()) {
        m_feature->jumpTo({0});
        m_feature->animateTo({1});
    } else {
        m_feature->jumpTo({1});
    }
    updateFeatured();
}

void ThumbnailGrid::updateFeatured() {
    // The outline fades on two tiles, the one featured and the one before: only they repaint,
    // unless the tiles are moving anyway.
    if (m_motion->isRunning()) return update();
    for (const Cell& cell : m_cells) {
        const QString& id = cell.entry.id;
        if ((m_featuredID && id == *m_featuredID) ||
            (m_previousFeatured && id == *m_previousFeatured))
            update(currentRect(cell.from, cell.to).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
}

void ThumbnailGrid::settle() {
    if (m_motion->isRunning()) m_motion->advance(10);
    if (m_feature->isRunning()) m_feature->advance(10);
    if (m_press->isRunning()) m_press->advance(10);
    m_motion->jumpTo({1});
    m_feature->jumpTo({1});
    m_ghosts.clear();
    for (Cell& cell : m_cells) {
        cell.appearing = false;
        cell.from = cell.to;
    }
    for (Heading& h : m_headings) h.from = h.to;
    update();
}

// ---- queries -----------------------------------------------------------------------------------

QStringList ThumbnailGrid::ids() const {
    QStringList out;
    for (const Cell& cell : m_cells) out.append(cell.entry.id);
    return out;
}

QStringList ThumbnailGrid::headings() const {
    QStringList out;
    for (const Heading& h : m_headings) out.append(h.title);
    return out;
}

QRect ThumbnailGrid::cellRect(const QString& id) const {
    for (const Cell& cell : m_cells)
        if (cell.entry.id == id) return cell.to.toAlignedRect();
    return {};
}

QRect ThumbnailGrid::headingRect(const QString& title) const {
    for (const Heading& h : m_headings)
        if (h.title == title) return h.to.toAlignedRect();
    return {};
}

int ThumbnailGrid::cellIndexAt(const QPoint& pos) const {
    for (qsizetype i = 0; i < m_cells.size(); ++i)
        if (currentRect(m_cells[i].from, m_cells[i].to).contains(pos)) return int(i);
    return -1;
}

std::optional<StoredGeneration> ThumbnailGrid::entryAt(const QPoint& pos) const {
    const int i = cellIndexAt(pos);
    if (i < 0) return std::nullopt;
    return m_cells[i].entry;
}

bool ThumbnailGrid::hasImage(const QString& id) const {
    for (const Cell& cell : m_cells)
        if (cell.entry.id == id) return !cell.image.isNull();
    return false;
}

QRect ThumbnailGrid::visibleRect() const {
    if (!isVisible()) return {};
    return visibleRegion().boundingRect();
}

bool ThumbnailGrid::visibleReady() const {
    const QRect visible = visibleRect();
    for (const Cell& cell : m_cells)
        if (cell.to.intersects(QRectF(visible)) && cell.image.isNull() && !cell.failed)
            return false;
    return true;
}

// ---- decoding ----------------------------------------------------------------------------------

int ThumbnailGrid::decodeSide() const {
    const qreal column = qMax<qreal>(0, (width() - spacing * (columns - 1)) / qreal(columns));
    return ImageCache::bucketFor(qCeil(qMax<qreal>(column, cellHeight) * devicePixelRatioF()));
}

void ThumbnailGrid::schedulePump() {
    if (m_pumpQueued) return;
    m_pumpQueued = true;
    QTimer::singleShot(0, this, [this] { pump(); });
}

void ThumbnailGrid::pump() {
    m_pumpQueued = false;
    const QRect visible = visibleRect();
    // Hidden (the other tab, a collapsed panel): nothing is decoded until it shows.
    if (visible.isEmpty() || m_cells.isEmpty() || width() <= 0) return;
    const int side = decodeSide();
    ImageCache& cache = m_cache ? *m_cache : ImageCache::shared();
    QList<qsizetype> waiting;
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        const Cell& cell = m_cells[i];
        if (!cell.image.isNull() || cell.failed || m_loading.contains(cell.entry.id)) continue;
        waiting.append(i);
    }
    std::stable_sort(waiting.begin(), waiting.end(), [&](qsizetype a, qsizetype b) {
        return distanceTo(m_cells[a].to, visible) < distanceTo(m_cells[b].to, visible);
    });
    for (qsizetype i : waiting) {
        if (m_loading.size() >= decodesAtOnce) break;
        Cell& cell = m_cells[i];
        if (cell.path.isEmpty()) {
            cell.failed = true;
            continue;
        }
        // Already decoded for another view or an earlier content: only the tile's picture is
        // made, as for a decode just done.
        if (auto hit = cache.cached(cell.path, side)) {
            m_loading.insert(cell.entry.id);
            finishLoad(cell.entry.id, cell.path, *hit);
            continue;
        }
        startLoad(cell, side);
    }
}

void ThumbnailGrid::startLoad(const Cell& cell, int side) {
    m_loading.insert(cell.entry.id);
    m_decodeOrder.append(cell.entry.id);
    ImageCache* cache = m_cache ? m_cache : &ImageCache::shared();
    auto task = [](QPointer<ThumbnailGrid> self, ImageCache* cache, QString id, QString path,
                   int side) -> QCoro::Task<> {
        const QImage image = co_await cache->load(path, side);
        if (self) self->finishLoad(id, path, image);
    };
    task(this, cache, cell.entry.id, cell.path, side);
}

void ThumbnailGrid::finishLoad(const QString& id, const QString& path, const QImage& image) {
    auto cell = std::find_if(m_cells.cbegin(), m_cells.cend(), [&](const Cell& c) {
        return c.entry.id == id && c.path == path;
    });
    if (image.isNull() || cell == m_cells.cend() || cell->to.isEmpty()) {
        showLoaded(id, path, image, QImage());
        return;
    }
    // The picture filled into the tile is made on the work pool, for the tile's size now, and
    // the tile shows with it: the window's thread only copies it (made in the paint, a screen of
    // tiles arriving cost the grid's paints a millisecond and more).
    const qreal dpr = devicePixelRatioF();
    const QSize device = (cell->to.size() * dpr).toSize();
    auto* making = new QFutureWatcher<QImage>(this);
    connect(making, &QFutureWatcherBase::finished, this, [this, making, id, path, image] {
        making->deleteLater();
        showLoaded(id, path, image, making->result());
    });
    making->setFuture(QtConcurrent::run(
        &workPool(), [image, device, dpr] { return tilePicture(image, device, dpr); }));
}

void ThumbnailGrid::showLoaded(const QString& id, const QString& path, const QImage& image,
                               const QImage& picture) {
    m_loading.remove(id);
    for (Cell& cell : m_cells) {
        if (cell.entry.id != id || cell.path != path) continue;
        cell.image = image;
        cell.failed = image.isNull();
        // Kept while it is the tile's size (the grid may have been resized meanwhile).
        cell.pixmap = picture.isNull() ? QPixmap() : QPixmap::fromImage(picture);
        update(currentRect(cell.from, cell.to).toAlignedRect().adjusted(-2, -2, 2, 2));
    }
    schedulePump();
}

// ---- painting ----------------------------------------------------------------------------------

void ThumbnailGrid::paintCell(QPainter& p, Cell& cell, const QRectF& rect, qreal opacity) {
    p.setOpacity(opacity);
    if (cell.image.isNull()) {
        // A tile at rest copies the placeholder's picture; one growing in is filled.
        if (rect.size() != cell.to.size() || !copyPlaceholder(p, rect)) paintPlaceholder(p, rect);
    } else {
        const qreal dpr = devicePixelRatioF();
        const QSize device = (cell.to.size() * dpr).toSize();
        if (cell.pixmap.isNull() || cell.pixmap.size() != device ||
            cell.pixmap.devicePixelRatio() != dpr) {
            // The picture filled into the tile and clipped to its corners, made once (a tile
            // whose picture came before the grid's last resize).
            cell.pixmap = QPixmap::fromImage(tilePicture(cell.image, device, dpr));
            ++m_picturesPainted;
        }
        p.drawPixmap(rect, cell.pixmap, QRectF(QPointF(0, 0), QSizeF(cell.pixmap.size())));
    }

    // The outline: the accent on the image on the canvas, fading between images.
    qreal accent = 0;
    const qreal f = m_feature->value(0);
    if (m_featuredID && cell.entry.id == *m_featuredID)
        accent = f;
    else if (m_previousFeatured && cell.entry.id == *m_previousFeatured)
        accent = 1 - f;
    const Shape rounded = Shape::rounded(cornerRadius);
    if (accent == 0 && opacity == 1 && rect.size() == cell.to.size()) {
        // The plain outline of a tile at rest, copied.
        if (!copyLook(p, rect, Look::outline))
            Glass::paintInnerBorder(p, rect, rounded, DT::stroke, 1);
    } else if (accent < 1) {
        p.setOpacity(opacity * (1 - accent));
        Glass::paintInnerBorder(p, rect, rounded, DT::stroke, 1);
    }
    if (accent > 0) {
        p.setOpacity(opacity * accent);
        Glass::paintInnerBorder(p, rect, rounded, DT::accent, 2);
    }
    p.setOpacity(1);
}

bool ThumbnailGrid::copyPlaceholder(QPainter& p, const QRectF& rect) {
    return copyLook(p, rect, Look::placeholder);
}

bool ThumbnailGrid::copyLook(QPainter& p, const QRectF& rect, Look look) {
    // A screen of tiles still loading is a screen of the same translucent rounded fill, each of
    // many spans a row, and every tile at rest has the same outline, drawn in pieces: each is
    // made once as a picture at device pixels, at the tile's place within a pixel so its edges
    // are the fill's or the outline's own, and copied.
    if (!p.paintEngine() || p.paintEngine()->type() != QPaintEngine::Raster) return false;
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const QTransform& device = p.deviceTransform();
    if (dpr != std::floor(dpr) || device.type() > QTransform::TxScale || device.m11() != dpr ||
        device.m22() != dpr)
        return false;
    const QPointF at = device.map(rect.topLeft());
    const QPointF whole(std::floor(at.x()), std::floor(at.y()));
    const QPointF phase = at - whole;
    // The outline is drawn in pieces of one picture only on whole pixels; elsewhere it is a
    // stroke, whose blend over the tile a copy would not give to the last bit.
    const QSizeF size = rect.size() * dpr;
    if (look == Look::outline && (!phase.isNull() || size.width() != std::floor(size.width()) ||
                                  size.height() != std::floor(size.height())))
        return false;
    const QSize pixels(qCeil(phase.x() + rect.width() * dpr),
                       qCeil(phase.y() + rect.height() * dpr));
    const LookKey key{look, rect.size(), dpr, phase};
    auto found = m_looks.constFind(key);
    if (found == m_looks.constEnd()) {
        if (m_looks.size() >= 16) m_looks.clear();
        QImage picture(pixels, QImage::Format_ARGB32_Premultiplied);
        picture.fill(Qt::transparent);
        picture.setDevicePixelRatio(dpr);
        {
            QPainter q(&picture);
            q.setRenderHint(QPainter::Antialiasing);
            const QRectF place(phase / dpr, rect.size());
            if (look == Look::placeholder) {
                paintPlaceholder(q, place);
                ++m_placeholderPictures;
            } else {
                Glass::paintInnerBorder(q, place, Shape::rounded(cornerRadius), DT::stroke, 1);
                ++m_outlinePictures;
            }
        }
        found = m_looks.insert(key, picture);
    }
    // A picture copied as it is is one span a row: in bands of 64 device rows (one band at a
    // pixel ratio of 1), fewer than Qt hands to its pool.
    const QPointF target = device.inverted().map(whole);
    Glass::paintInBands(p, rect.toAlignedRect(), qMax(1, int(pictureBandHeight / dpr)),
                        [&] { p.drawImage(target, *found); });
    return true;
}

void ThumbnailGrid::paintEvent(QPaintEvent* event) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::SmoothPixmapTransform);
    const QRectF dirty = QRectF(event->rect()).adjusted(-4, -4, 4, 4);
    const qreal t = m_motion->value(0);

    for (const Ghost& ghost : m_ghosts) {
        if (!ghost.rect.intersects(dirty)) continue;
        p.setOpacity(1 - t);
        if (ghost.pixmap.isNull())
            paintPlaceholder(p, ghost.rect);
        else
            p.drawPixmap(ghost.rect, ghost.pixmap,
                         QRectF(QPointF(0, 0), QSizeF(ghost.pixmap.size())));
    }
    p.setOpacity(1);

    p.setFont(headingFont());
    p.setPen(DT::textDim);
    for (const Heading& h : m_headings) {
        const QRectF r = currentRect(h.from, h.to);
        if (!r.intersects(dirty)) continue;
        p.drawText(r.adjusted(0, kHeadingTop, 0, 0), Qt::AlignLeft | Qt::AlignVCenter, h.title);
    }

    const qreal pressed = m_press->value(0);
    for (qsizetype i = 0; i < m_cells.size(); ++i) {
        Cell& cell = m_cells[i];
        QRectF r = currentRect(cell.from, cell.to);
        if (!r.adjusted(-2, -2, 2, 2).intersects(dirty)) continue;
        qreal opacity = 1;
        if (cell.appearing) {
            r = scaledAbout(r, 0.85 + 0.15 * t);
            opacity = qBound(0.0, t, 1.0);
        }
        if (i == m_pressed) r = scaledAbout(r, pressed);
        paintCell(p, cell, r, opacity);
    }

    // Pictures may be wanted for what has just come into view.
    schedulePump();
    // Only a paint at the content's own height counts: until the layout gives the grid that
    // height, tiles about to come into view are not seen yet.
    if (!m_readyReported && !m_cells.isEmpty() && height() >= heightForWidth(width()) &&
        visibleReady()) {
        m_readyReported = true;
        emit visibleThumbnailsPainted();
    }
}

// ---- events ------------------------------------------------------------------------------------

void ThumbnailGrid::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    relayout(false);
    schedulePump();
}

void ThumbnailGrid::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    schedulePump();
}

void ThumbnailGrid::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
    m_pressed = cellIndexAt(event->position().toPoint());
    if (m_pressed >= 0) m_press->animateTo({pressedScale});
}

void ThumbnailGrid::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
    const int pressed = m_pressed;
    m_press->animateTo({1});
    if (pressed < 0) return;
    const int released = cellIndexAt(event->position().toPoint());
    if (released == pressed) {
        const StoredGeneration entry = m_cells[pressed].entry;
        emit activated(entry);
    }
}

void ThumbnailGrid::mouseMoveEvent(QMouseEvent* event) {
    const int over = cellIndexAt(event->position().toPoint());
    if (over != m_hovered) {
        m_hovered = over;
        setCursor(over >= 0 ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }
    QWidget::mouseMoveEvent(event);
}

void ThumbnailGrid::leaveEvent(QEvent* event) {
    m_hovered = -1;
    unsetCursor();
    QWidget::leaveEvent(event);
}

void ThumbnailGrid::contextMenuEvent(QContextMenuEvent* event) {
    const int i = cellIndexAt(event->pos());
    if (i < 0) return QWidget::contextMenuEvent(event);
    const StoredGeneration entry = m_cells[i].entry;
    emit menuRequested(entry, event->globalPos());
}

bool ThumbnailGrid::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        auto* help = static_cast<QHelpEvent*>(event);
        const int i = cellIndexAt(help->pos());
        if (i >= 0)
            QToolTip::showText(help->globalPos(), kTip, this, m_cells[i].to.toAlignedRect());
        else
            QToolTip::hideText();
        return true;
    }
    return QWidget::event(event);
}

}  // namespace kelmora
