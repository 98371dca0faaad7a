#pragma once
// The home page's "Blueprints" section: a header ("Blueprints" and a one-line hint) over one
// row of the six blueprint cards, which scrolls sideways without a scroll bar when the column is
// narrower than the row. A card turns the composer's text into the blueprint's full prompt and
// settings and opens the canvas (applyBlueprint).

#include <QAbstractButton>
#include <QWidget>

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
    Blueprint m_blueprint;
};

class BlueprintCards : public QWidget {
    Q_OBJECT
public:
    static constexpr int spacing = 12;

    explicit BlueprintCards(WindowContext& context, QWidget* parent = nullptr);

    QList<BlueprintCard*> cards() const { return m_cards; }
    QScrollArea* row() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void syncFades();

    QScrollArea* m_scroll;
    QWidget* m_fadeLeft;
    QWidget* m_fadeRight;
    QList<BlueprintCard*> m_cards;
};

}  // namespace kelmora
