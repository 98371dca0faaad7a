/*
 * Draws one clip tile as three stacked layers: the tile paints its rounded card ground, setLive
 * adds a MenulessPlayerView masked to that rounded shape, and a TileFace raised above both draws
 * the badge, the pick marks and the border. Face pictures are rendered once per look into
 * QPixmapCache and copied on each paint. The studio's selectionChanged repaints the face and
 * re-emits as pictureChanged. The player and the face both let mouse events through, so every
 * click and right click lands on the tile, which either asks the studio to play the clip or
 * toggles its pick.
 */
#include "VideoClipTile.h"

#include <QContextMenuEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>

#include "PlayerView.h"
#include "VideoStudio.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/RowBands.h"
#include "app/design/Typography.h"
#include "app/design/Unstyled.h"

namespace kelmora {

namespace {

QPainterPath tileShape(const QRectF& r) {
    QPainterPath path;
    path.addRoundedRect(r, VideoClipTile::radius, VideoClipTile::radius);
    return path;
}

// The still view's mask, the tile's rounded shape. Every tile of a gallery has the same size, so
// the region is made once per size and shared (a region made from the rounded outline costs
// about as much as the rest of a tile's making).
QRegion stillMask(const QSize& size) {
    // Only the last size asked for is kept, so tiles of two different sizes would rebuild the
    // region on every switch between them.
    static QSize madeFor;
    static QRegion mask;
    if (size != madeFor) {
        // The rounded outline is flattened to an integer polygon, so the mask's corners are a
        // stepped approximation of the drawn curve.
        mask = QRegion(tileShape(QRectF(QPointF(0, 0), size)).toFillPolygon().toPolygon());
        madeFor = size;
    }
    return mask;
}

// The layer above the player: it lets every mouse event through to the tile.
class TileFace : public QWidget {
public:
    TileFace(VideoClipTile* tile, VideoStudio& studio)
        : QWidget(tile), m_tile(tile), m_studio(studio) {
        // Clicks and right clicks pass through the face to the tile beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_TranslucentBackground);
    }

protected:
    bool event(QEvent* e) override { return skipsStylePolish(this, e) || QWidget::event(e); }
    // The face is drawn once per look (size, badge, picking) and copied from then on: a page
    // fading in paints every tile in every frame, and most tiles of a gallery look alike.
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        const QPixmap face = picture(p.device()->devicePixelRatioF());
        inRowBands(p, rect(), [&] { p.drawPixmap(QPointF(0, 0), face); }, pictureBandHeight);
    }

private:
    QPixmap picture(qreal dpr) const {
        const bool selecting = m_studio.selecting();
        const std::optional<int> pick = m_studio.pickNumber(m_tile->path());
        // The key must cover every input paintFace reads; an input left out of it would bring back
        // a stale face. A tile with no pick is keyed as 0.
        const QString key = QStringLiteral("videoTileFace/%1x%2@%3/%4/%5/%6")
                                .arg(width())
                                .arg(height())
                                .arg(dpr)
                                .arg(m_tile->showsBadge())
                                .arg(selecting)
                                .arg(pick.value_or(0));
        QPixmap face;
        if (QPixmapCache::find(key, &face)) return face;
        // The image is sized in device pixels but painted in logical ones, e.g. a 300×150 face at
        // ratio 1.5 becomes a 450×225 image.
        QImage image((QSizeF(size()) * dpr).toSize(), QImage::Format_ARGB32_Premultiplied);
        image.setDevicePixelRatio(dpr);
        image.fill(Qt::transparent);
        {
            QPainter p(&image);
            paintFace(p);
        }
        face = QPixmap::fromImage(std::move(image));
        QPixmapCache::insert(key, face);
        return face;
    }

    void paintFace(QPainter& p) const {
        p.setRenderHint(QPainter::Antialiasing);
        // The half-pixel inset puts the 1-pixel border stroke on pixel centres, so it stays sharp
        // and inside the widget.
        const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        const QPainterPath shape = tileShape(r);
        const bool selecting = m_studio.selecting();
        const std::optional<int> pick = m_studio.pickNumber(m_tile->path());
        if (m_tile->showsBadge()) {
            const QFont font = Typography::system(9, QFont::Black);
            const QString text = QStringLiteral("NEW");
            // The badge is a pill with 6 px of padding on each side and 2 px above and below, its
            // corner radius half its height.
            const int w = QFontMetrics(font).horizontalAdvance(text) + 12;
            const int h = QFontMetrics(font).height() + 4;
            const QRectF badge(8, 8, w, h);
            p.setPen(Qt::NoPen);
            p.setBrush(DT::accent);
            p.drawRoundedRect(badge, h / 2.0, h / 2.0);
            p.setPen(Qt::white);
            p.setFont(font);
            p.drawText(badge, Qt::AlignCenter, text);
        }
        if (selecting) {
            // A picked tile is dimmed with black at 64/255, about a quarter.
            if (pick) p.fillPath(shape, QColor(0, 0, 0, 64));
            // A 24 px circle 8 px in from the top-right corner.
            const QRectF circle(width() - 8 - 24, 8, 24, 24);
            p.setPen(Qt::NoPen);
            p.setBrush(pick ? DT::accent : QColor(0, 0, 0, 102));
            p.drawEllipse(circle);
            if (pick) {
                p.setPen(Qt::white);
                p.setFont(Typography::system(12, QFont::Bold));
                p.drawText(circle, Qt::AlignCenter, QString::number(*pick));
            } else {
                Icons::paint(p, circle, QStringLiteral("circle"), QColor(255, 255, 255, 204), 14);
            }
        } else {
            // Outside select mode the play symbol is centred, drawn first as a darker copy 2 px
            // lower as its shadow.
            const QRectF icon(width() / 2.0 - 20, height() / 2.0 - 20, 40, 40);
            Icons::paint(p, icon.translated(0, 2), QStringLiteral("play.circle.fill"),
                         QColor(0, 0, 0, 84), 34);
            Icons::paint(p, icon, QStringLiteral("play.circle.fill"), QColor(255, 255, 255, 217),
                         34);
        }
        p.setBrush(Qt::NoBrush);
        // The outline runs the tile's whole height (see RowBands.h).
        if (pick) {
            p.setPen(QPen(DT::accent, 2));
            // The 2 px pick outline is inset by 1 so the whole stroke falls inside the widget.
            const QPainterPath outline = tileShape(QRectF(rect()).adjusted(1, 1, -1, -1));
            inRowBands(p, rect(), [&] { p.drawPath(outline); });
        } else {
            p.setPen(QPen(QColor(255, 255, 255, 26), 1));
            inRowBands(p, rect(), [&] { p.drawPath(shape); });
        }
    }

    VideoClipTile* m_tile;
    VideoStudio& m_studio;
};

}  // namespace

void VideoClipTile::prepareFace() {
    // This runs once per process; the scratch picture is thrown away, since only the loading of
    // fonts and glyphs counts.
    static bool prepared = false;
    if (prepared) return;
    prepared = true;
    QImage scratch(48, 48, QImage::Format_ARGB32_Premultiplied);
    scratch.fill(Qt::transparent);
    QPainter p(&scratch);
    p.setRenderHint(QPainter::Antialiasing);
    p.setFont(Typography::system(9, QFont::Black));
    p.drawText(QRectF(scratch.rect()), Qt::AlignCenter, QStringLiteral("NEW"));
    Icons::paint(p, QRectF(4, 4, 40, 40), QStringLiteral("play.circle.fill"), Qt::white, 34);
}

VideoClipTile::VideoClipTile(VideoStudio& studio, const QString& path, bool newest,
                             QWidget* parent)
    : QAbstractButton(parent), m_studio(studio), m_path(path), m_newest(newest) {
    setObjectName(QStringLiteral("videoClipTile"));
    setCursor(Qt::PointingHandCursor);
    setFixedHeight(tileHeight);
    setMinimumWidth(240);
    m_face = new TileFace(this, studio);
    connect(this, &QAbstractButton::clicked, this, &VideoClipTile::clickTile);
    connect(&studio, &VideoStudio::selectionChanged, m_face, qOverload<>(&QWidget::update));
    connect(&studio, &VideoStudio::selectionChanged, this, &VideoClipTile::pictureChanged);
}

bool VideoClipTile::showsBadge() const { return m_newest && !m_studio.selecting(); }

void VideoClipTile::setLive(bool live) {
    // Whether a player exists is the live state, so repeated calls with the same value do nothing.
    if (live == bool(m_player)) return;
    if (live) {
        m_player = new MenulessPlayerView(m_path, this);
        // The still view must not take clicks, or the tile would never see them.
        m_player->setAttribute(Qt::WA_TransparentForMouseEvents);
        m_player->setGeometry(rect());
        // The picture is clipped to the tile's rounded shape.
        m_player->setMask(stillMask(size()));
        m_player->show();
        // The player is made after the face, so the face has to be raised again to stay on top.
        m_face->raise();
        connect(m_player, &PlayerView::posterLoaded, this, &VideoClipTile::pictureChanged);
    } else {
        m_player->hide();
        // m_player is cleared at once so a later setLive(true) makes a fresh view while this one
        // is removed from the event loop.
        m_player->deleteLater();
        m_player = nullptr;
    }
    // Emitted whether the still view came or went, so listeners can refresh the picture either
    // way.
    emit pictureChanged();
}

void VideoClipTile::clickTile() {
    if (!m_studio.selecting())
        m_studio.setPlaying(m_path);
    else
        m_studio.togglePick(m_path);
}

bool VideoClipTile::event(QEvent* e) {
    return skipsStylePolish(this, e) || QAbstractButton::event(e);
}

void VideoClipTile::paintEvent(QPaintEvent*) {
    // The tile's ground, seen before the player has a picture and while it is out of view.
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillPath(tileShape(QRectF(rect())), DT::card);
}

void VideoClipTile::resizeEvent(QResizeEvent* event) {
    QAbstractButton::resizeEvent(event);
    m_face->setGeometry(rect());
    if (m_player) {
        m_player->setGeometry(rect());
        // The mask has to follow the new size; stillMask remakes it only when the size differs
        // from the last one.
        m_player->setMask(stillMask(size()));
    }
}

void VideoClipTile::contextMenuEvent(QContextMenuEvent* event) {
    // The global position lets the clip menu open at the pointer; accepting the event keeps it
    // from reaching the parent.
    emit menuRequested(m_path, event->globalPos());
    event->accept();
}

}  // namespace kelmora
