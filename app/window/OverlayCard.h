#pragma once
// The building blocks of the window's full-window layers: a layer that dims the window behind
// a card (a click on the dimmed part can close it) and the glass card itself.

#include <QWidget>
#include <functional>

#include "app/design/Shape.h"

namespace kelmora {

// A full-window layer: black at `dim` over everything below it, holding one card. A press on
// the backdrop (outside every child) calls `onBackdrop`, when given.
class DimmedLayer : public QWidget {
    Q_OBJECT
public:
    DimmedLayer(qreal dim, QWidget* parent);
    void setOnBackdrop(std::function<void()> onBackdrop) { m_onBackdrop = std::move(onBackdrop); }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    qreal m_dim;
    std::function<void()> m_onBackdrop;
};

// A card on the glass surface (or a solid fill) with a hairline and a soft shadow. Its shadow
// is painted in its own margins, so give it `shadowMargin` of room around the card.
class OverlayCard : public QWidget {
    Q_OBJECT
public:
    static constexpr int shadowMargin = 36;

    struct Look {
        qreal radius = 16;
        // Solid fill under the glass (the onboarding card is plain DT::card).
        QColor fill = Qt::transparent;
        bool glass = true;
        QColor shadow;
        qreal shadowRadius = 30;
        QPointF shadowOffset{0, 12};
    };
    OverlayCard(Look look, QWidget* parent);

    // The card's own rectangle inside the widget.
    QRect cardRect() const;

protected:
    void paintEvent(QPaintEvent*) override;
    // A press on the card stays with it; one in its shadow margin falls through to the layer.
    void mousePressEvent(QMouseEvent* event) override;

private:
    Look m_look;
};

}  // namespace kelmora
