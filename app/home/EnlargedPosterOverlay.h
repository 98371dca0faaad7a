#pragma once
// A poster shown large over the whole home page: the page dimmed under it, the picture whole
// (at most 620 px wide, 40 px clear of every edge), rounded, with a deep shadow. It grows in
// from 96 % while it fades in, and a click anywhere closes it.

#include <QImage>
#include <QPixmap>
#include <QWidget>

namespace kelmora {

class HomeState;
class SpringAnimation;

class EnlargedPosterOverlay : public QWidget {
    Q_OBJECT
public:
    static constexpr int maxPictureWidth = 620;
    static constexpr int clearance = 40;

    EnlargedPosterOverlay(HomeState& state, QWidget* parent = nullptr);

    // How far the overlay has come in (0 hidden, 1 shown).
    double presence() const;
    // Ends the animation at once.
    void settle();
    // Where the picture is drawn at full presence; empty until the poster is decoded.
    QRectF pictureRect() const;
    bool hasImage() const { return !m_image.isNull(); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;

private:
    void sync();
    void load(const QString& name);
    void onFrame();

    HomeState& m_state;
    QString m_shown;
    QImage m_image;
    // Opening on a soft spring, closing quicker, like an ease-out.
    SpringAnimation* m_open;
    SpringAnimation* m_close;
    SpringAnimation* m_active;
    QPixmap m_shadow;
    QSize m_shadowFor;
    bool m_pressed = false;
};

}  // namespace kelmora
