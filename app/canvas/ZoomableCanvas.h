#pragma once
// The canvas at the centre of the photo workspace: the featured image on a large dotted board
// that zooms (0.1, or less to fit a very large image whole, to 8; the wheel, a pinch, Ctrl+= and
// Ctrl+-) and pans (dragging the board), with the generation area centred on the same board.
// Dragging the area's edges and corners resizes it in steps of 64 pixels; an area that covers
// only part of the image selects that region for a region edit.
//
// The owner hands it its inputs with apply() on every change and listens to three signals.
// Every frame is copied from views prepared off the window's thread (CanvasImage): panning and
// zooming never scale the full image while painting.
//
//     canvas->apply({.imagePath = path, .genSize = {1024, 1024}, .fitToken = 3});
//     connect(canvas, &ZoomableCanvas::resized, this, [](QSizeF s) { ... });

#include <QByteArray>
#include <QFutureWatcher>
#include <QHash>
#include <QImage>
#include <QMarginsF>
#include <QPainterPath>
#include <QPointer>
#include <QVariantList>
#include <QWidget>
#include <atomic>
#include <limits>
#include <memory>
#include <optional>

#include "CanvasGeometry.h"
#include "CanvasImage.h"
#include "kit/GenerationAreaResize.h"

namespace kelmora {

class ZoomableCanvas : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        // The featured image's file; none when nothing is featured.
        std::optional<QString> imagePath;
        // Its pixel size as its history entry records it: the image is laid out at that size
        // at once, its file left unread on the window's thread; the decoded picture's own size
        // wins should the two differ. Without it the file's header is read for the size.
        std::optional<QSize> imageSize;
        // The generation area, in pixels.
        QSizeF genSize{1024, 1024};
        // Bumping either one fits the generation area into view.
        int fitToken = 0;
        int centerToken = 0;
    };

    explicit ZoomableCanvas(QWidget* parent = nullptr);
    ~ZoomableCanvas() override;

    // Takes the owner's values, in this order: a new image path loads that image (a path seen
    // before is not read again), a new size redraws the area, and the first call or a changed
    // token fits the area into view once the current event is done.
    void apply(const Inputs& inputs);

    // The bytes of an image the canvas is about to be handed by its path (a run's result as
    // it arrived): decoded at once on the worker pool, so that showing the path takes that
    // decode instead of reading the file. A hidden canvas, or one already showing the path,
    // ignores it; the next prefetch replaces it.
    void prefetch(const QString& path, const QByteArray& bytes);
    // The file of such an image, named before its bytes arrive: read and decoded at once on the
    // worker pool. What was read serves only once prefetch() hands over the same path with the
    // same bytes; a file that could not be read or holds other bytes gives way to the bytes'
    // own decode, and without them the path is read again when it is shown.
    void prefetchFile(const QString& path);
    // A run is about to store its image in `folder`: the first PNG that lands there complete
    // (moved or linked in, or written and closed) is read and decoded as it lands, on a thread
    // of its own, so that prefetchFile() naming it takes that decode; a file named that did not
    // land (or another that did) is read there when named. Like a file read ahead, the decode
    // serves only for the bytes prefetch() hands over. Ends with prefetchFile(), the next watch,
    // or stopWatching(); a hidden canvas watches nothing.
    void watchFolder(const QString& folder);
    void stopWatching();
    // Whether a file has landed in the watched folder and been decoded, and whether the image
    // decoded ahead is ready (tests).
    bool hasLandedImage() const;
    bool isDecodedAhead() const { return m_prefetch.isValid() && m_prefetch.isFinished(); }

    // ---- view ------------------------------------------------------------------------------
    qreal zoom() const { return m_zoom; }
    QPointF origin() const { return m_origin; }
    // Magnifies to `zoom` (within the bounds) keeping the board point under `anchor` (a point
    // of this widget; its centre when none) in place.
    void zoomTo(qreal zoom, std::optional<QPointF> anchor = std::nullopt);
    void zoomBy(qreal factor, std::optional<QPointF> anchor = std::nullopt);
    // Frames the generation area (and the image) between the bars.
    void fitToGenArea();
    // What the canvas area lays over the view: the bars along the top and bottom (`bars`) and
    // cards in the top-right and top-left corners (`corner`, `leftCorner`, each measured from
    // its corner; empty for none). A fit frames the generation area clear of them; a view still
    // as fitted is fitted again.
    void setCover(const QMarginsF& bars, const QSizeF& corner, const QSizeF& leftCorner = {});
    QMarginsF bars() const { return m_bars; }
    // Moves the view by a distance on screen.
    void panBy(const QPointF& screenDelta);
    // The lowest magnification: minZoom, or what a fit of the image clear of the bars and the
    // card needs.
    qreal zoomFloor() const;

    // The image file handed over last (empty for none), whether or not it is decoded yet.
    const QString& imagePath() const { return m_loadedKey; }
    // Whether the image handed over last is not ready to paint yet: its decode runs (or, done,
    // is still to be taken) or the view of it for the board as shown is being made.
    // loadEnded() follows.
    bool isLoading() const { return m_loadWatcher != nullptr || m_loadEndPending; }

    // ---- board -----------------------------------------------------------------------------
    QSizeF genSize() const { return m_genSize; }
    // The image's pixel size, known from its file before its pixels are decoded.
    std::optional<QSize> imageSize() const { return m_imageSize; }
    QSizeF boardSize() const;
    QRectF genRect() const;
    std::optional<QRectF> imageRect() const;
    // The image's place in the widget, whole pixels, clipped to the widget.
    std::optional<QRect> imageOnScreen() const;
    QPointF toBoard(const QPointF& widgetPoint) const;
    QPointF fromBoard(const QPointF& boardPoint) const;
    // The stage's rounded outline, drawn over the board's corners.
    void setStageCorners(qreal radius) {
        m_cornerRadius = radius;
        m_cornersScale = 0;
    }

    // ---- work off the window's thread ------------------------------------------------------
    // Whether the image is decoded and a view for the magnification on screen is ready, and no
    // layer of the board's dots is still being laid.
    bool isSettled() const;
    // Waits for the image's decode and the view for the magnification on screen (tests, the
    // gallery and the benchmark; the studio never waits).
    void settle();
    // Paints one frame (what paintEvent paints) into any painter of this widget's size.
    void paintFrame(QPainter& painter);
    // The view now used for the image, for the benchmark's comparison.
    const CanvasView& preparedView() const { return m_view; }

signals:
    // The image handed over is ready to paint (decoded, with a view for the board as shown),
    // and painted already where that could be done at once; or it could not be read, or another
    // image was handed over before it was ready.
    void loadEnded();
    // The user resized the area by dragging, to this snapped size.
    void resized(QSizeF size);
    // The part of the image the area selects, in image pixels, or none.
    void regionChanged(std::optional<QRectF> region);
    // The magnification moved by more than 0.005 since the last report.
    void zoomed(qreal zoom);

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;
    bool event(QEvent*) override;

private:
    void startLoad(const QString& path, const std::optional<QSize>& known);
    void finishLoad(quint64 job);
    static QEvent::Type loadReadyEvent();
    void setView(qreal zoom, const QPointF& origin);
    // What a fit frames the generation area (and the image) between: the bars, and the card in
    // the corner beside or above it.
    QMarginsF framedInsets() const;
    void reportZoom();
    void reportRegion();
    void requestView();
    void finishView(quint64 job);
    QRect visibleImagePixels() const;
    qreal deviceScale() const;
    void updateCursor(const QPointF& widgetPoint);
    void paintBoard(QPainter& painter, const QRectF& boardOnScreen,
                    const std::optional<QRectF>& imageOnScreen);
    void paintImage(QPainter& painter, const QRectF& imageOnScreen);
    void paintFrameAndLabel(QPainter& painter);
    void paintStageCorners(QPainter& painter);
    void prepareBoard(qreal dpr);
    // Whether the board's layer holds the pattern at the tile's magnification over `viewport`.
    bool boardLaid(const QSize& viewport) const;
    void layBoard(const QSize& viewport);
    void finishBoard();
    // Copies the pattern into `device` (device pixels), whose top-left pixel shows the tile's
    // pixel at `layerAt` from it.
    void paintDots(QPainter& painter, const QRect& device, const QPoint& layerAt, qreal dpr);
    void prepareLabel(qreal dpr);
    void prepareHandle(qreal dpr);
    void prepareCorners(qreal dpr);

    // Inputs.
    QString m_loadedKey;
    QString m_deferredPath;  // the image to decode once the canvas shows
    // A decoded image and, when it was decoded ahead, the view it would show on a board that
    // stayed as it was; decoded ahead from a file, the bytes read until they are checked.
    struct Decoded {
        CanvasImage image;
        CanvasView view;
        QByteArray bytes;
    };
    // How the board showed the image when a decode ahead started.
    struct Shown {
        std::optional<QSize> size;
        qreal scale = 1;
        QRect visible;
        QSize viewport;
    };
    Shown shownNow() const;
    static CanvasView viewAhead(const CanvasImage& image, const Shown& shown);
    static Decoded decodeAhead(const QByteArray& bytes, const Shown& shown);
    // The file's bytes (within the read-ahead limit; none when unreadable) and their decode.
    static Decoded readAhead(const QString& path, const Shown& shown);
    // A file's bytes to decode ahead: none when it is unreadable or larger than any reply.
    static QByteArray fileBytesAhead(const QString& path);
    struct Landing;
    static void watchForLanding(std::shared_ptr<Landing> landing);
    static Decoded decodeLanded(QByteArray bytes, Landing& landing);
    // Tells a watch how the board shows the image now.
    void noteShown();
    std::shared_ptr<Landing> m_landing;
    // An image decoded ahead, and its path (empty for none: a continuation's future reads as not
    // valid until it starts); checked once it is from the bytes prefetch() was handed (a file
    // read ahead is not until they are found the same).
    QString m_prefetchPath;
    QFuture<Decoded> m_prefetch;
    bool m_prefetchChecked = false;
    QSizeF m_genSize{1024, 1024};
    int m_lastFitToken = std::numeric_limits<int>::min();
    int m_lastCenterToken = std::numeric_limits<int>::min();
    bool m_didFit = false;
    bool m_fitPending = false;
    // The view is as the last fit left it (no zoom or pan since).
    bool m_fitted = false;
    QMarginsF m_bars = CanvasGeometry::contentInsets;
    QSizeF m_corner;
    QSizeF m_leftCorner;

    // The image: its size from the file header at once, its pixels when decoded.
    std::optional<QSize> m_imageSize;
    CanvasImage m_image;
    quint64 m_loadJob = 0;
    QPointer<QFutureWatcher<Decoded>> m_loadWatcher;
    // The image is decoded but its view is still being made: loadEnded() is owed.
    bool m_loadEndPending = false;

    // The view onto the board.
    qreal m_zoom = 1;
    QPointF m_origin;
    qreal m_lastZoom = -1;

    // The image at the magnification on screen, and the one being prepared.
    CanvasView m_view;
    quint64 m_viewJob = 0;
    qreal m_viewJobScale = 0;
    QRect m_viewJobRegion;
    QPointer<QFutureWatcher<CanvasView>> m_viewWatcher;

    // Prepared for the magnification on screen: a tile of the dot pattern (whole device pixels
    // a side) and, laid on the work pool from it, the pattern over the whole viewport and one
    // tile more; the area's label, a corner handle, the stage's four corners.
    QImage m_tile;
    qreal m_tileScale = 0;
    struct Tile {
        QImage image;
        int cells = 0;
    };
    static Tile makeTile(qreal scale);
    // What a frame still to come needs for a magnification or area just taken (the dots' tile,
    // the area's label), made ahead on the work pool for `key`; `begun` once a worker has started
    // on it. The frame takes it once done, makes it itself when no worker has started on it yet
    // (waiting for it then runs it on the window's thread), and makes it afresh rather than wait
    // while a worker, below the window's priority, is on it.
    template <class T>
    struct Ahead {
        QFuture<T> future;
        std::shared_ptr<std::atomic_bool> begun;
        QVariantList key;
        template <class Make>
        T take(const QVariantList& wanted, Make make) {
            const bool usable =
                future.isValid() && key == wanted && (future.isFinished() || !begun->load());
            T out = usable ? future.result() : make();
            future = {};
            key.clear();
            return out;
        }
    };
    template <class T, class Make>
    static void startAhead(Ahead<T>& ahead, const QVariantList& key, Make make);
    void makeAhead();
    Ahead<Tile> m_tileAhead;
    int m_tilePixels = 0;
    qreal m_tilePeriod = 0;
    QImage m_board;
    // The part of m_board the pattern fills (the layer may be larger).
    QSize m_boardFilled;
    qreal m_boardScale = 0;
    // The layer while it is laid for another magnification or a larger view (it then holds
    // m_board's memory), and what it is laid for.
    struct LaidBoard {
        QImage board;
        QSize filled;
    };
    QPointer<QFutureWatcher<LaidBoard>> m_boardWatcher;
    qreal m_boardJobScale = 0;
    struct Label {
        QImage image;
        QRectF box;
        QString text;
    };
    static Label makeLabel(QSizeF genSize, qreal scale, const QFont& font);
    Ahead<Label> m_labelAhead;
    QImage m_label;
    QString m_labelText;
    QSizeF m_labelGenSize;
    qreal m_labelScale = 0;
    QRectF m_labelBox;
    QImage m_handle;
    int m_handleAt = 0;
    qreal m_handleZoom = 0;
    qreal m_handleDpr = 0;
    QImage m_corners[4];
    qreal m_cornersScale = 0;
    QHash<QByteArray, QImage> m_columns;

    // Dragging a handle or the board.
    std::optional<GenAreaHandle> m_dragHandle;
    QSizeF m_dragStartSize;
    QPointF m_dragStartPoint;
    std::optional<QPointF> m_panFrom;

    qreal m_cornerRadius = 0;
};

}  // namespace kelmora
