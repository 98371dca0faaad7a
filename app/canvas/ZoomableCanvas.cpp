#include "ZoomableCanvas.h"

#include <QFile>
#include <QImageIOHandler>
#include <QImageReader>
#include <QMouseEvent>
#include <QNativeGestureEvent>
#include <QShortcut>
#include <QWheelEvent>
#include <QtConcurrent>
#include <QtMath>
#include <algorithm>
#include <cmath>
#include <utility>

#include "CanvasGeometry.h"
#include "kit/WorkPool.h"

namespace kelmora {

namespace geo = CanvasGeometry;

namespace {

// Four wheel notches double or halve the magnification; a shortcut press is two notches.
constexpr qreal kNotchesPerDoubling = 4;
constexpr qreal kReportThreshold = 0.005;
// No image file read ahead is larger than the engine's largest reply.
constexpr qint64 kMostBytesReadAhead = 64ll * 1024 * 1024;

// The pixel size of an image file as it will be shown (turned upright), without decoding it.
std::optional<QSize> headerSize(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid() || size.isEmpty()) return std::nullopt;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90) size.transpose();
    return size;
}

}  // namespace

ZoomableCanvas::ZoomableCanvas(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("zoomableCanvas"));
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    // A click on the picture takes the keyboard from the prompt: the image commands' keys
    // (Ctrl+Backspace deletes the image) then reach them rather than editing the prompt's text.
    setFocusPolicy(Qt::ClickFocus);
    const auto zoomKeys = [this](QList<QKeySequence> keys, qreal notches) {
        for (const QKeySequence& key : keys) {
            auto* shortcut = new QShortcut(key, this);
            shortcut->setContext(Qt::WindowShortcut);
            connect(shortcut, &QShortcut::activated, this,
                    [this, notches] { zoomBy(std::pow(2.0, notches / kNotchesPerDoubling)); });
        }
    };
    zoomKeys({QKeySequence(Qt::CTRL | Qt::Key_Equal), QKeySequence(Qt::CTRL | Qt::Key_Plus)}, 2);
    zoomKeys({QKeySequence(Qt::CTRL | Qt::Key_Minus)}, -2);
}

ZoomableCanvas::~ZoomableCanvas() {
    stopWatching();
}

// ---- inputs -----------------------------------------------------------------------------------

void ZoomableCanvas::apply(const Inputs& inputs) {
    const QString key = inputs.imagePath.value_or(QString());
    if (key != m_loadedKey) {
        const std::optional<QRect> before = imageOnScreen();
        m_loadedKey = key;
        startLoad(key, inputs.imageSize);
        // An image taking the place of one of its size changes only the pixels of that place:
        // the views above the rest of the canvas (its bars, cards and buttons) stay as they are.
        const std::optional<QRect> after = imageOnScreen();
        if (before && after && *before == *after)
            update(*after);
        else
            update();
        reportRegion();
    }
    if (inputs.genSize != m_genSize) {
        m_genSize = inputs.genSize;
        makeAhead();
        update();
        reportRegion();
        noteShown();
    }
    if (!m_didFit || inputs.fitToken != m_lastFitToken || inputs.centerToken != m_lastCenterToken) {
        m_didFit = true;
        m_lastFitToken = inputs.fitToken;
        m_lastCenterToken = inputs.centerToken;
        // After the owner's update is done, so the fit sees every new value.
        m_fitPending = true;
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (m_fitPending) fitToGenArea();
            },
            Qt::QueuedConnection);
    }
}

void ZoomableCanvas::startLoad(const QString& path, const std::optional<QSize>& known) {
    const QSizeF boardBefore = boardSize();
    m_image = CanvasImage();
    m_view = CanvasView();
    // An image noted while hidden is replaced too, by none as much as by another.
    m_deferredPath.clear();
    // The image replaced ends its load here.
    if (std::exchange(m_loadEndPending, false)) emit loadEnded();
    if (path.isEmpty())
        m_imageSize.reset();
    else if (known && !known->isEmpty())
        m_imageSize = *known;
    else
        m_imageSize = headerSize(path);
    ++m_loadJob;
    m_loadWatcher = nullptr;
    // A view still being made is of the image replaced.
    ++m_viewJob;
    m_viewWatcher = nullptr;
    // A larger or smaller board keeps the point at the centre of the view where it was.
    m_origin += QPointF((boardSize().width() - boardBefore.width()) / 2,
                        (boardSize().height() - boardBefore.height()) / 2);
    setView(m_zoom, m_origin);
    noteShown();
    if (!m_imageSize) return;
    // A hidden canvas (another studio is showing) decodes nothing until it is shown again.
    if (!isVisible()) {
        m_deferredPath = path;
        return;
    }
    auto* watcher = new QFutureWatcher<Decoded>(this);
    m_loadWatcher = watcher;
    const quint64 job = m_loadJob;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        if (watcher == m_loadWatcher) finishLoad(job);
        watcher->deleteLater();
    });
    // A file read ahead whose bytes were never checked is not shown: the path is read again.
    QFuture<Decoded> decoding = path == m_prefetchPath && m_prefetchChecked
                                    ? m_prefetch
                                    : QtConcurrent::run(&workPool(), [path] {
                                          return Decoded{CanvasImage::load(path), {}, {}};
                                      });
    m_prefetch = {};
    m_prefetchPath.clear();
    m_prefetchChecked = false;
    watcher->setFuture(decoding);
    // A decode made ahead and done already is taken before the paints and layouts waiting in
    // the queue, so the next frame shows it.
    if (decoding.isFinished())
        QCoreApplication::postEvent(this, new QEvent(loadReadyEvent()), Qt::HighEventPriority);
}

ZoomableCanvas::Shown ZoomableCanvas::shownNow() const {
    // A run's image is mostly the size of the one on screen, so the board stays as it is: its
    // view is made with it, and the image paints as soon as it is decoded.
    return {m_imageSize, deviceScale(), visibleImagePixels(), size() * devicePixelRatioF()};
}

CanvasView ZoomableCanvas::viewAhead(const CanvasImage& image, const Shown& shown) {
    if (image.isNull() || image.size() != shown.size || shown.visible.isEmpty()) return {};
    return CanvasView::render(
        image, shown.scale,
        CanvasView::regionFor(image, shown.scale, shown.visible, shown.viewport));
}

ZoomableCanvas::Decoded ZoomableCanvas::decodeAhead(const QByteArray& bytes, const Shown& shown) {
    Decoded decoded{CanvasImage::fromBytes(bytes), {}, {}};
    decoded.view = viewAhead(decoded.image, shown);
    return decoded;
}

void ZoomableCanvas::prefetch(const QString& path, const QByteArray& bytes) {
    // The bytes are here: a file landing now is of no more use.
    stopWatching();
    if (!isVisible() || path.isEmpty() || path == m_loadedKey) return;
    const Shown shown = shownNow();
    if (path == m_prefetchPath && !m_prefetchChecked) {
        // The file was read ahead: its decode serves when it read these very bytes, else these
        // bytes are decoded as they came.
        const auto checked = [bytes, shown](Decoded decoded) {
            if (decoded.image.isNull() || decoded.bytes != bytes) return decodeAhead(bytes, shown);
            decoded.bytes.clear();
            return decoded;
        };
        if (!m_prefetch.isFinished()) {
            m_prefetch = m_prefetch.then(&workPool(), checked);
        } else {
            // Comparing the bytes is quick; only a decode goes to the pool.
            Decoded decoded = m_prefetch.result();
            if (!decoded.image.isNull() && decoded.bytes == bytes) {
                decoded.bytes.clear();
                m_prefetch = QtFuture::makeReadyFuture(std::move(decoded));
            } else {
                m_prefetch =
                    QtConcurrent::run(&workPool(), [checked] { return checked(Decoded{}); });
            }
        }
    } else {
        m_prefetchPath = path;
        m_prefetch =
            QtConcurrent::run(&workPool(), [bytes, shown] { return decodeAhead(bytes, shown); });
    }
    m_prefetchChecked = true;
}

QByteArray ZoomableCanvas::fileBytesAhead(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() > kMostBytesReadAhead) return {};
    return file.readAll();
}

ZoomableCanvas::Decoded ZoomableCanvas::readAhead(const QString& path, const Shown& shown) {
    QByteArray bytes = fileBytesAhead(path);
    Decoded decoded = decodeAhead(bytes, shown);
    decoded.bytes = std::move(bytes);
    return decoded;
}

void ZoomableCanvas::finishLoad(quint64 job) {
    if (job != m_loadJob || !m_loadWatcher) return;
    Decoded decoded = m_loadWatcher->result();
    m_loadWatcher = nullptr;
    const std::optional<QRect> before = imageOnScreen();
    m_image = decoded.image;
    m_view = CanvasView();
    if (m_image.isNull()) {
        // An unreadable file shows as no image.
        m_imageSize.reset();
        reportRegion();
    } else if (m_image.size() != m_imageSize) {
        m_imageSize = m_image.size();
        reportRegion();
    }
    // A view made with the decode serves while the board shows what it was made for.
    if (!decoded.view.isNull() && decoded.view.covers(deviceScale(), visibleImagePixels()))
        m_view = std::move(decoded.view);
    requestView();
    // With its view, the image paints now, ahead of work queued meanwhile (a run's history
    // being published): it is on screen as soon as it can be.
    // Only the image's own place, when it is where the image before it was.
    const std::optional<QRect> after = imageOnScreen();
    const bool samePlace = before && after && *before == *after;
    const QRect changed = samePlace ? *after : rect();
    // An image whose view is still being made paints once it is made (finishView()), not first
    // scaled on the fly and then again from its view; its place shows its ground meanwhile.
    const bool viewComing = m_view.isNull() && m_viewWatcher && !m_image.isNull();
    if (!m_view.isNull() && isVisible())
        repaint(changed);
    else if (!viewComing || !samePlace)
        update(changed);
    // Ready unless its view is still being made (finishView() then ends the load).
    if (m_view.isNull() && m_viewWatcher && !m_image.isNull())
        m_loadEndPending = true;
    else
        emit loadEnded();
}

// ---- view -------------------------------------------------------------------------------------

QSizeF ZoomableCanvas::boardSize() const {
    std::optional<QSizeF> image;
    if (m_imageSize) image = QSizeF(*m_imageSize);
    return geo::boardSize(image, m_genSize);
}

QRectF ZoomableCanvas::genRect() const {
    return geo::centred(boardSize(), m_genSize);
}

std::optional<QRect> ZoomableCanvas::imageOnScreen() const {
    const std::optional<QRectF> image = imageRect();
    if (!image) return std::nullopt;
    // Its edges are snapped to whole device pixels when painted: a pixel more on each side.
    return QRectF(fromBoard(image->topLeft()), image->size() * m_zoom)
        .toAlignedRect()
        .adjusted(-1, -1, 1, 1)
        .intersected(rect());
}

std::optional<QRectF> ZoomableCanvas::imageRect() const {
    if (!m_imageSize) return std::nullopt;
    return geo::centred(boardSize(), QSizeF(*m_imageSize));
}

QPointF ZoomableCanvas::toBoard(const QPointF& widgetPoint) const {
    return m_origin + widgetPoint / m_zoom;
}

QPointF ZoomableCanvas::fromBoard(const QPointF& boardPoint) const {
    return (boardPoint - m_origin) * m_zoom;
}

QMarginsF ZoomableCanvas::framedInsets() const {
    return geo::fitInsets(geo::fitTarget(genRect(), imageRect()), size(), m_bars, m_corner,
                          m_leftCorner);
}

qreal ZoomableCanvas::zoomFloor() const {
    // Low enough for a fit clear of the job cards too, however large the image.
    return geo::zoomFloor(geo::fitTarget(genRect(), imageRect()), size(), framedInsets());
}

qreal ZoomableCanvas::deviceScale() const {
    return m_zoom * devicePixelRatioF();
}

void ZoomableCanvas::setView(qreal zoom, const QPointF& origin) {
    zoom = std::clamp(zoom, zoomFloor(), geo::maxZoom);
    const QPointF o = geo::clampOrigin(origin, zoom, boardSize(), size(), m_bars, framedInsets());
    if (zoom == m_zoom && o == m_origin) return;
    m_zoom = zoom;
    m_origin = o;
    makeAhead();
    requestView();
    update();
    reportZoom();
    noteShown();
}

void ZoomableCanvas::zoomTo(qreal zoom, std::optional<QPointF> anchor) {
    m_fitted = false;
    const QPointF at = anchor.value_or(QPointF(width() / 2.0, height() / 2.0));
    zoom = std::clamp(zoom, zoomFloor(), geo::maxZoom);
    setView(zoom, geo::originZoomedAt(m_origin, m_zoom, zoom, at));
}

void ZoomableCanvas::zoomBy(qreal factor, std::optional<QPointF> anchor) {
    zoomTo(m_zoom * factor, anchor);
}

void ZoomableCanvas::setCover(const QMarginsF& bars, const QSizeF& corner,
                              const QSizeF& leftCorner) {
    if (bars == m_bars && corner == m_corner && leftCorner == m_leftCorner) return;
    m_bars = bars;
    m_corner = corner;
    m_leftCorner = leftCorner;
    if (m_fitted && isVisible() && !size().isEmpty()) return fitToGenArea();
    setView(m_zoom, m_origin);
}

void ZoomableCanvas::panBy(const QPointF& screenDelta) {
    m_fitted = false;
    setView(m_zoom, m_origin - screenDelta / m_zoom);
}

void ZoomableCanvas::fitToGenArea() {
    if (!isVisible() || size().isEmpty()) {
        // Fits as soon as the canvas is on screen with its size.
        m_fitPending = true;
        return;
    }
    m_fitPending = false;
    const QRectF target = geo::fitTarget(genRect(), imageRect());
    const QMarginsF insets = framedInsets();
    const qreal zoom = std::clamp(geo::fitZoom(target, size(), insets), zoomFloor(), geo::maxZoom);
    setView(zoom, geo::originCentring(target, zoom, size(), insets));
    m_fitted = true;
    reportZoom();
}

void ZoomableCanvas::reportZoom() {
    if (qAbs(m_zoom - m_lastZoom) <= kReportThreshold) return;
    m_lastZoom = m_zoom;
    emit zoomed(m_zoom);
}

void ZoomableCanvas::reportRegion() {
    emit regionChanged(geo::regionReport(genRect(), imageRect()));
}

// ---- prepared views ---------------------------------------------------------------------------

QRect ZoomableCanvas::visibleImagePixels() const {
    const auto image = imageRect();
    if (!image) return {};
    const QRectF shown = QRectF(m_origin, QSizeF(size()) / m_zoom).intersected(*image);
    if (shown.isEmpty()) return {};
    return shown.translated(-image->topLeft())
        .toAlignedRect()
        .intersected(QRect(QPoint(0, 0), *m_imageSize));
}

void ZoomableCanvas::requestView() {
    if (m_image.isNull() || m_viewWatcher) return;
    const qreal scale = deviceScale();
    const QRect visible = visibleImagePixels();
    if (visible.isEmpty() || m_view.covers(scale, visible)) return;
    const QRect region =
        CanvasView::regionFor(m_image, scale, visible, size() * devicePixelRatioF());
    auto* watcher = new QFutureWatcher<CanvasView>(this);
    m_viewWatcher = watcher;
    const quint64 job = ++m_viewJob;
    m_viewJobScale = scale;
    m_viewJobRegion = region;
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, job] {
        if (watcher == m_viewWatcher) finishView(job);
        watcher->deleteLater();
    });
    const CanvasImage image = m_image;
    watcher->setFuture(QtConcurrent::run(
        &workPool(), [image, scale, region] { return CanvasView::render(image, scale, region); }));
}

void ZoomableCanvas::finishView(quint64 job) {
    if (job != m_viewJob || !m_viewWatcher) return;
    CanvasView view = m_viewWatcher->result();
    m_viewWatcher = nullptr;
    // A view made for an image since replaced, or for a magnification since left, is dropped.
    if (view.scale == deviceScale() && !m_image.isNull()) {
        m_view = std::move(view);
        // A view changes the image's own place only. An image waiting only for this view paints
        // now, as finishLoad() would have.
        const QRect place = imageOnScreen().value_or(rect());
        if (m_loadEndPending && isVisible())
            repaint(place);
        else
            update(place);
    }
    requestView();
    if (m_loadEndPending && (!m_view.isNull() || !m_viewWatcher)) {
        m_loadEndPending = false;
        emit loadEnded();
    }
}

bool ZoomableCanvas::isSettled() const {
    if (m_loadWatcher || m_viewWatcher || m_boardWatcher) return false;
    if (m_image.isNull()) return true;
    const QRect visible = visibleImagePixels();
    return visible.isEmpty() || m_view.covers(deviceScale(), visible);
}

void ZoomableCanvas::settle() {
    for (int round = 0; round < 4 && !isSettled(); ++round) {
        if (m_loadWatcher) {
            m_loadWatcher->waitForFinished();
            finishLoad(m_loadJob);
        }
        requestView();
        if (m_viewWatcher) {
            m_viewWatcher->waitForFinished();
            finishView(m_viewJob);
        }
        if (m_boardWatcher) {
            m_boardWatcher->waitForFinished();
            finishBoard();
        }
    }
}

// ---- events -----------------------------------------------------------------------------------

void ZoomableCanvas::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    noteShown();
    if (m_fitPending) {
        fitToGenArea();
        return;
    }
    // A view the user has not moved since it was fitted stays fitted; otherwise what was in the
    // middle stays in the middle. Either way a panel opening beside the canvas never pushes the
    // generation area off its far side.
    if (m_fitted) {
        fitToGenArea();
        return;
    }
    QPointF origin = m_origin;
    if (event->oldSize().isValid() && !event->oldSize().isEmpty())
        origin -= QPointF(event->size().width() - event->oldSize().width(),
                          event->size().height() - event->oldSize().height()) /
                  (2.0 * m_zoom);
    setView(m_zoom, origin);
    requestView();
}

void ZoomableCanvas::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The size found when the image was handed over still holds.
    if (!m_deferredPath.isEmpty()) startLoad(std::exchange(m_deferredPath, QString()), m_imageSize);
    if (m_fitPending) fitToGenArea();
}

void ZoomableCanvas::mousePressEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (event->button() == Qt::LeftButton) {
        // The handles work in y-up coordinates; the area is centred, so its rectangle is the
        // same in both.
        const QPointF b = toBoard(p);
        const QPointF up(b.x(), boardSize().height() - b.y());
        m_dragHandle = GenerationAreaResize::handle(up, genRect(), geo::handleTolerance(m_zoom));
        if (m_dragHandle) {
            m_dragStartSize = m_genSize;
            m_dragStartPoint = up;
            event->accept();
            return;
        }
    }
    if (event->button() == Qt::LeftButton || event->button() == Qt::MiddleButton) {
        m_panFrom = p;
        setCursor(Qt::ClosedHandCursor);
        event->accept();
        return;
    }
    QWidget::mousePressEvent(event);
}

void ZoomableCanvas::mouseMoveEvent(QMouseEvent* event) {
    const QPointF p = event->position();
    if (m_dragHandle) {
        const QPointF b = toBoard(p);
        const QPointF up(b.x(), boardSize().height() - b.y());
        const QSizeF next =
            GenerationAreaResize::resized(m_dragStartSize, *m_dragHandle, up - m_dragStartPoint);
        if (next == m_genSize) return;
        m_genSize = next;
        update();
        reportRegion();
        emit resized(next);
        return;
    }
    if (m_panFrom) {
        panBy(p - *m_panFrom);
        m_panFrom = p;
        return;
    }
    updateCursor(p);
}

void ZoomableCanvas::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragHandle || m_panFrom) {
        // A drag reports each step as it goes; its end adds nothing.
        m_dragHandle.reset();
        m_panFrom.reset();
        updateCursor(event->position());
        event->accept();
        return;
    }
    QWidget::mouseReleaseEvent(event);
}

void ZoomableCanvas::wheelEvent(QWheelEvent* event) {
    const QPoint angle = event->angleDelta();
    if (angle.y() != 0) {
        zoomBy(std::pow(2.0, angle.y() / 120.0 / kNotchesPerDoubling), event->position());
    } else if (angle.x() != 0) {
        const QPoint pixels = event->pixelDelta();
        panBy(QPointF(pixels.isNull() ? angle.x() / 120.0 * 48 : pixels.x(), 0));
    }
    event->accept();
}

QEvent::Type ZoomableCanvas::loadReadyEvent() {
    static const auto type = QEvent::Type(QEvent::registerEventType());
    return type;
}

bool ZoomableCanvas::event(QEvent* event) {
    if (event->type() == loadReadyEvent()) {
        if (m_loadWatcher && m_loadWatcher->future().isFinished()) finishLoad(m_loadJob);
        return true;
    }
    if (event->type() == QEvent::NativeGesture) {
        auto* gesture = static_cast<QNativeGestureEvent*>(event);
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            zoomBy(1 + gesture->value(), gesture->position());
            return true;
        }
    }
    return QWidget::event(event);
}

void ZoomableCanvas::updateCursor(const QPointF& widgetPoint) {
    const QPointF b = toBoard(widgetPoint);
    const QRectF g = genRect();
    const qreal d = geo::cursorBand(m_zoom);
    const bool withinHeight = b.y() >= g.top() && b.y() <= g.bottom();
    const bool withinWidth = b.x() >= g.left() && b.x() <= g.right();
    if (withinHeight && (qAbs(b.x() - g.left()) <= d || qAbs(b.x() - g.right()) <= d))
        setCursor(Qt::SizeHorCursor);
    else if (withinWidth && (qAbs(b.y() - g.top()) <= d || qAbs(b.y() - g.bottom()) <= d))
        setCursor(Qt::SizeVerCursor);
    else
        unsetCursor();
}

}  // namespace kelmora
