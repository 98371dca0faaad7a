#pragma once
// The home page's "Blueprints" section: a header ("Blueprints" and a one-line hint) over one
// row of the six blueprint cards, which scrolls sideways without a scroll bar when the column is
// narrower than the row. A row that scrolls says so: the edge fades and a round arrow on each side
// with more cards beyond it. It moves with the arrows, a sideways swipe, the vertical wheel (until
// its end, then the page scrolls on) and by dragging the cards. A card turns the composer's text into the blueprint's full prompt and
// settings and opens the canvas (applyBlueprint).

#include <QAbstractButton>
#include <QWidget>
#include <optional>

#include "kit/Blueprint.h"

class QScrollArea;

namespace kelmora {

struct WindowContext;

// One card, 180 px wide: an accent symbol in a tinted 42 px box over the name and a subtitle of
// at most two lines; it lifts under the pointer and shrinks while pressed.
class BlueprintCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int cardWidth = 180;

    explicit BlueprintCard(const Blueprint& blueprint, QWidget* parent = nullptr);
    const Blueprint& blueprint() const { return m_blueprint; }

    // The height the card needs for its own subtitle.
    int naturalHeight() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent*) override;

private:
    // The subtitle wrapped into its lines: worked out once, as layouts ask for the card's size
    // again and again and each working-out shapes the text several times.
    const QStringList& subtitleLines() const;

    Blueprint m_blueprint;
    mutable std::optional<QStringList> m_subtitleLines;
};

class BlueprintCards : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;

    explicit BlueprintCards(WindowContext& context, QWidget* parent = nullptr);

    QList<BlueprintCard*> cards() const { return m_cards; }
    QScrollArea* row() const { return m_scroll; }
    QAbstractButton* backArrow() const { return m_back; }
    QAbstractButton* forwardArrow() const { return m_forward; }
    // How far one arrow press moves the row: two cards.
    static constexpr int arrowStep = 2 * (BlueprintCard::cardWidth + spacing);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFades();
    // Moves the row by `dx` pixels; false when it was already at that end.
    bool scrollBy(int dx);
    bool dragFilter(QObject* watched, QEvent* event);

    QScrollArea* m_scroll;
    QWidget* m_fadeLeft;
    QWidget* m_fadeRight;
    QAbstractButton* m_back;
    QAbstractButton* m_forward;
    QList<BlueprintCard*> m_cards;
    // A press on a card that may turn into a drag of the row.
    QPoint m_pressAt;
    int m_pressValue = 0;
    bool m_pressed = false;
    bool m_dragging = false;
};

}  // namespace kelmora
