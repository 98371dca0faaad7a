#pragma once
// The row of poster cards beside the home page's headline ("poster1", "poster2", "poster3",
// 14 px apart, side by side). A hovered card lifts and glows; a click shows it enlarged over the
// page.
//
// The deck takes the cards' own size in the layout, but the cards are drawn on a surface laid
// over `overflowHost` (the page's scrolled content), so their shadows, glow and lift may reach
// past the headline row without being cut off. The surface follows the deck wherever the
// layout moves it. When the row is narrow the deck shows fewer cards (setCardCount), so the
// headline keeps room to read.

#include <QList>
#include <QPointer>
#include <QWidget>

namespace kelmora {

class DeckCard;
class HomeState;

class PosterDeck : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 14;

    PosterDeck(HomeState& state, QWidget* overflowHost, QWidget* parent = nullptr);
    ~PosterDeck() override;

    // The width of `count` cards side by side.
    static int widthFor(int count);
    // How many cards show, from the left (0 to 3).
    void setCardCount(int count);
    int cardCount() const { return m_count; }

    // Where the cards are drawn.
    QWidget* surface() const { return m_surface; }
    const QList<DeckCard*>& cards() const { return m_cards; }
    // Every shown card has painted its picture (or has none to paint) and every hidden one has
    // its picture decoded.
    bool hasPicturesOnScreen() const;
    // The card's frame in the deck's coordinates.
    QRect frameOf(const DeckCard* card) const;
    // The shown card whose frame holds `point` (deck coordinates), if any.
    DeckCard* cardAt(const QPoint& point) const;
    // Ends every hover animation at its target.
    void settle();

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void leaveEvent(QEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void showEvent(QShowEvent*) override;
    void hideEvent(QHideEvent*) override;
    void moveEvent(QMoveEvent*) override;
    void resizeEvent(QResizeEvent*) override;

signals:
    // hasPicturesOnScreen() has just become true.
    void picturesOnScreen();

private:
    void followAncestors();
    void place();
    void syncHover();
    // The pointer is now over `card` (or none).
    void point(DeckCard* card);

    HomeState& m_state;
    QPointer<QWidget> m_host;
    QPointer<QWidget> m_surface;
    QList<DeckCard*> m_cards;
    bool m_picturesOnScreen = false;
    QList<QPointer<QWidget>> m_followed;
    int m_count = 3;
    QString m_pointed;
    DeckCard* m_pressed = nullptr;
};

}  // namespace kelmora
