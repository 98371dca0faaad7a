#pragma once
// One clip of the video studio's gallery: the clip's first frame (a still view, made only while
// the tile is in or near view; it holds no player, as nothing plays in a tile), the "NEW" badge
// of the newest clip, and in select mode the pick circle with the clip's pick number. A click
// plays the clip in the player sheet or, in select mode, picks it; a right click asks for the
// clip menu.

#include <QAbstractButton>
#include <QString>

namespace kelmora {

class MenulessPlayerView;
class VideoStudio;

class VideoClipTile : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int tileHeight = 150;
    static constexpr qreal radius = 14;

    VideoClipTile(VideoStudio& studio, const QString& path, bool newest, QWidget* parent = nullptr);

    QString path() const { return m_path; }
    bool newest() const { return m_newest; }
    // Whether the NEW badge shows (the newest clip outside select mode).
    // Loads the fonts and glyphs a tile's face draws (the play symbol, the "NEW" badge), which
    // the first paint of a tile would load otherwise.
    static void prepareFace();
    bool showsBadge() const;
    // Makes the tile's still view while the tile is in or near view and drops it when it leaves.
    void setLive(bool live);
    MenulessPlayerView* player() const { return m_player; }

    QSize sizeHint() const override { return {300, tileHeight}; }

signals:
    void menuRequested(const QString& path, const QPoint& globalPos);
    // The tile's picture has changed (its still view came or went, or its poster landed).
    void pictureChanged();

protected:
    // Takes nothing from the style (see app/design/Unstyled.h).
    bool event(QEvent* e) override;
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void contextMenuEvent(QContextMenuEvent*) override;

private:
    void clickTile();

    VideoStudio& m_studio;
    QString m_path;
    bool m_newest;
    MenulessPlayerView* m_player = nullptr;
    // Paints the badge, the pick marks and the border above the player.
    QWidget* m_face = nullptr;
};

}  // namespace kelmora
