#pragma once
// The hero of the home page: the headline row (the product label, "What do you want to
// create?" and the poster deck) and, below it, the composer once one is placed.

#include <QWidget>

class QLabel;
class QVBoxLayout;

namespace kelmora {

class HomeState;
class PosterDeck;

class HomeHero : public QWidget {
    Q_OBJECT
public:
    // The headline keeps at least this much room before the deck gives up cards.
    static int headlineMinimumWidth();

    HomeHero(HomeState& state, QWidget* overflowHost, QWidget* parent = nullptr);

    PosterDeck* deck() const { return m_deck; }
    QLabel* headline() const { return m_headline; }
    // Places the composer under the headline row (6 px of extra room above it).
    void setComposer(QWidget* composer);
    QWidget* composer() const { return m_composer; }

    // How many poster cards fit beside the headline in a row `width` wide.
    static int cardsFitting(int width);

protected:
    void resizeEvent(QResizeEvent*) override;

private:
    QVBoxLayout* m_column;
    QLabel* m_headline;
    PosterDeck* m_deck;
    QWidget* m_composer = nullptr;
};

}  // namespace kelmora
