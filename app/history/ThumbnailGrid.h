#pragma once
// The version history's thumbnails: the day headings and, under each, two columns of 78-pixel
// tiles, drawn by this one widget. A tile shows its image filled and clipped to rounded
// corners, outlined in the accent when it is the image on the canvas; a click features it and
// a right-click asks for its menu.
//
// Pictures are decoded on the worker pool into the shared ImageCache at the tiles' size, a few
// at a time, the tiles nearest to what can be seen first, so opening a big project shows its
// first screen quickly and scrolling never decodes on the window's thread; each is filled into
// its tile's rounded shape on the work pool too. Painting only copies pictures (the loading
// placeholder's as well) and never touches the disk.
//
// Tiles that arrive grow from 85 % while fading in, tiles that leave fade out, and the others
// slide to their new places, all on one critically damped spring.

#include <QHash>
#include <QImage>
#include <QPixmap>
#include <QSet>
#include <QWidget>
#include <functional>
#include <optional>

#include "HistoryRules.h"

namespace kelmora {

class ImageCache;
class SpringAnimation;

class ThumbnailGrid : public QWidget {
    Q_OBJECT
public:
    static constexpr int columns = 2;
    static constexpr int spacing = 6;
    static constexpr int cellHeight = 78;
    static constexpr qreal cornerRadius = 8;
    static constexpr qreal pressedScale = 0.94;
    // Decodes running at once.
    static constexpr int decodesAtOnce = 4;

    explicit ThumbnailGrid(QWidget* parent = nullptr);

    // Where an entry's picture lies ("" when it has none).
    void setPathResolver(std::function<QString(const StoredGeneration&)> resolve);
    // Another cache than the shared one (tests, benchmarks).
    void setCache(ImageCache* cache);

    // Shows these headings and tiles; `animate` lets tiles arrive, leave and move on the
    // spring (the first content always appears at once).
    void setContent(const QList<HistoryRules::DayBucket>& buckets, bool animate);
    // The tile drawn with the accent outline.
    void setFeaturedID(const std::optional<QString>& id);
    std::optional<QString> featuredID() const { return m_featuredID; }

    // The tiles' ids, in the order shown.
    QStringList ids() const;
    // The headings shown, in order.
    QStringList headings() const;
    // Where a tile or heading lies once the motion has settled; empty when absent.
    QRect cellRect(const QString& id) const;
    QRect headingRect(const QString& title) const;
    std::optional<StoredGeneration> entryAt(const QPoint& pos) const;
    // The tile's picture has been decoded (false while it loads and for an unreadable file).
    bool hasImage(const QString& id) const;
    // Every tile that can be seen now has its picture, or is known to have none.
    bool visibleReady() const;
    // The tiles whose pictures are being decoded now, and the order decodes were started in
    // since the content was last set.
    QStringList decoding() const { return QStringList(m_loading.cbegin(), m_loading.cend()); }
    const QStringList& decodeOrder() const { return m_decodeOrder; }

    // Ends the motion at once (tests, offscreen pictures).
    void settle();
    // Pictures of the loading placeholder made so far: one for each size and place within a
    // device pixel the tiles have, however many tiles show it (tests).
    int placeholderPictures() const { return m_placeholderPictures; }
    // Pictures of the plain outline of a tile at rest made so far, likewise (tests).
    int outlinePictures() const { return m_outlinePictures; }
    // Tiles' pictures (filled into the tile and clipped to its corners) made while painting,
    // not beside their decode: only after the grid was resized (tests).
    int picturesMadeInPaint() const { return m_picturesPainted; }
    SpringAnimation* motion() const { return m_motion; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

signals:
    // A tile was clicked.
    void activated(const kelmora::StoredGeneration& entry);
    // A tile asks for its menu at `globalPos`.
    void menuRequested(const kelmora::StoredGeneration& entry, const QPoint& globalPos);
    // A paint has just shown every visible tile with its picture (once per content).
    void visibleThumbnailsPainted();

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void showEvent(QShowEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;
    bool event(QEvent*) override;

private:
    struct Cell {
        StoredGeneration entry;
        QString path;
        QRectF from, to;
        bool appearing = false;
        QImage image;
        bool failed = false;
        // The picture filled into the tile at device size, made when first drawn.
        QPixmap pixmap;
    };
    struct Ghost {
        QRectF rect;
        QPixmap pixmap;
    };
    struct Heading {
        QString title;
        QRectF from, to;
    };

    // Tile and heading rectangles for a width.
    struct Layout {
        QList<QRectF> cells;
        QList<std::pair<QString, QRectF>> headings;
        int height = 0;
    };
    Layout layoutFor(int width) const;
    void relayout(bool animate);
    QRectF currentRect(const QRectF& from, const QRectF& to) const;
    int cellIndexAt(const QPoint& pos) const;
    QRect visibleRect() const;
    int decodeSide() const;
    void schedulePump();
    void pump();
    void startLoad(const Cell& cell, int side);
    void finishLoad(const QString& id, const QString& path, const QImage& image);
    // The decoded picture shown on its tile, with the tile's picture made for it (none: made
    // when painted).
    void showLoaded(const QString& id, const QString& path, const QImage& image,
                    const QImage& picture);
    void paintCell(QPainter& p, Cell& cell, const QRectF& rect, qreal opacity);
    // The placeholder of a tile at rest, copied from its picture (false when the painter does
    // not map the tile to whole device pixels of its picture: painted as a fill instead).
    bool copyPlaceholder(QPainter& p, const QRectF& rect);
    // What a tile at rest looks like, the same on every tile of a size and place within a pixel:
    // made once as a picture and copied (false as for copyPlaceholder).
    enum class Look { placeholder, outline };
    bool copyLook(QPainter& p, const QRectF& rect, Look look);
    // Repaints the tiles whose outline the featured tile's change fades.
    void updateFeatured();
    // Whether the tiles shown are these, with the same files, none of them failing to load.
    bool showsAlready(const QList<HistoryRules::DayBucket>& buckets) const;

    std::function<QString(const StoredGeneration&)> m_resolve;
    ImageCache* m_cache = nullptr;
    QList<HistoryRules::DayBucket> m_buckets;
    QList<Cell> m_cells;
    QList<Heading> m_headings;
    QList<Ghost> m_ghosts;
    std::optional<QString> m_featuredID;
    std::optional<QString> m_previousFeatured;
    bool m_hasContent = false;

    SpringAnimation* m_motion;
    SpringAnimation* m_feature;
    SpringAnimation* m_press;
    int m_pressed = -1;
    int m_hovered = -1;

    QSet<QString> m_loading;
    QStringList m_decodeOrder;
    bool m_pumpQueued = false;
    bool m_readyReported = false;
    // The placeholder's and the outline's pictures, by size and place within a device pixel.
    struct LookKey {
        Look look;
        QSizeF size;
        qreal dpr = 1;
        QPointF phase;
        bool operator==(const LookKey&) const = default;
        friend size_t qHash(const LookKey& k, size_t seed = 0) {
            return qHashMulti(seed, int(k.look), k.size.width(), k.size.height(), k.dpr,
                              k.phase.x(), k.phase.y());
        }
    };
    QHash<LookKey, QImage> m_looks;
    int m_placeholderPictures = 0;
    int m_outlinePictures = 0;
    // Heights for widths asked since the content was last set.
    mutable QList<std::pair<int, int>> m_heights;
    int m_picturesPainted = 0;
};

}  // namespace kelmora
