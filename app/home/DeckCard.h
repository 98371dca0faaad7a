#pragma once
// One interactive poster card of the deck. While hovered it grows to 105 % around its centre,
// rises 8 px and glows in the accent colour, on a spring (response 0.3 s, damping 0.8). The deck
// decides which card the pointer is over; the card only draws itself.

#include <QImage>
#include <QWidget>

namespace kelmora {

class SpringAnimation;

class DeckCard : public QWidget {
    Q_OBJECT
public:
    // Room around the frame for the lift, the growth, the shadow and the glow.
    static constexpr int margin = 34;

    DeckCard(const QString& name, QWidget* parent = nullptr);

    const QString& name() const { return m_name; }
    // The card's frame in its own coordinates (without the margin).
    QRect frame() const;

    void setHovered(bool hovered);
    bool isHovered() const { return m_hovered; }
    // How far the hover has come (0 to 1).
    double hoverAmount() const;
    // Ends the hover animation at its target.
    void settle();
    // The poster is decoded.
    bool hasImage() const { return !m_image.isNull(); }
    // Its decode has ended (with a picture or without one).
    bool isLoaded() const { return m_loaded; }
    // Its picture has been painted, or there is none to paint (the file could not be read).
    bool isPictureShown() const { return m_pictureShown; }
    // The decoded poster's size in pixels (empty until it is decoded).
    QSize pictureSize() const { return m_image.size(); }
    // The longer side, in pixels, the poster is decoded at for a screen of `dpr` device pixels
    // per pixel: the size the card shows it at rest, so it is drawn pixel for pixel.
    static int pictureSide(qreal dpr);

signals:
    // The decode ended, or the picture was painted for the first time.
    void pictureProgressed();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // Decodes the poster for a screen of `dpr` unless that size is decoded or on its way.
    void load(qreal dpr);

    QString m_name;
    QImage m_image;
    // m_image in the card's rounded frame (see PosterCard::framed).
    QImage m_framed;
    bool m_loaded = false;
    bool m_pictureShown = false;
    bool m_hovered = false;
    // The side of the decode asked for last (0 before the first).
    int m_side = 0;
    SpringAnimation* m_hover;
};

}  // namespace kelmora
