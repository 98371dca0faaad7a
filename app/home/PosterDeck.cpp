#include "PosterDeck.h"

#include <QEvent>
#include <QMouseEvent>
#include <QToolTip>

#include "DeckCard.h"
#include "HomeState.h"
#include "PosterCard.h"
#include "Posters.h"

namespace kelmora {

namespace {

// Follows the pointer over the cards: which card it is over, and the click that enlarges one.
class DeckSurface : public QWidget {
public:
    DeckSurface(PosterDeck& deck, HomeState& state, QWidget* host)
        : QWidget(host), m_deck(deck), m_state(state) {
        setObjectName(QStringLiteral("posterDeckSurface"));
        setMouseTracking(true);
        setAttribute(Qt::WA_NoSystemBackground);
    }

protected:
    void mouseMoveEvent(QMouseEvent* event) override {
        point(m_deck.cardAt(event->position().toPoint()));
    }
    void leaveEvent(QEvent*) override { point(nullptr); }
    void mousePressEvent(QMouseEvent* event) override {
        m_pressed = event->button() == Qt::LeftButton ? m_deck.cardAt(event->position().toPoint())
                                                      : nullptr;
        if (!m_pressed) event->ignore();
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        DeckCard* card = m_deck.cardAt(event->position().toPoint());
        if (event->button() == Qt::LeftButton && card && card == m_pressed)
            m_state.setEnlargedPoster(card->name());
        m_pressed = nullptr;
    }
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            const auto* help = static_cast<QHelpEvent*>(event);
            if (m_deck.cardAt(help->pos()))
                QToolTip::showText(help->globalPos(), QStringLiteral("Click to enlarge"), this);
            else
                QToolTip::hideText();
            return true;
        }
        return QWidget::event(event);
    }

private:
    // The pointer is now over `card` (or none): the old card's leave, then the new one's enter.
    void point(DeckCard* card) {
        const QString name = card ? card->name() : QString();
        if (name == m_current) return;
        if (!m_current.isEmpty()) m_state.posterLeft(m_current);
        m_current = name;
        if (card) m_state.posterEntered(name);
        setCursor(card ? Qt::PointingHandCursor : Qt::ArrowCursor);
    }

    PosterDeck& m_deck;
    HomeState& m_state;
    QString m_current;
    DeckCard* m_pressed = nullptr;
};

}  // namespace

PosterDeck::PosterDeck(HomeState& state, QWidget* overflowHost, QWidget* parent)
    : QWidget(parent), m_state(state), m_host(overflowHost) {
    setObjectName(QStringLiteral("heroPosterDeck"));
    m_surface = new DeckSurface(*this, state, overflowHost);
    for (int i = 0; i < posters::names().size(); ++i) {
        auto* card = new DeckCard(posters::names().at(i), m_surface);
        card->move(i * (PosterCard::size.width() + spacing), 0);
        m_cards.append(card);
    }
    m_surface->resize(widthFor(int(m_cards.size())) + 2 * DeckCard::margin,
                      PosterCard::size.height() + 2 * DeckCard::margin);
    m_surface->hide();
    connect(&state, &HomeState::hoveredPosterChanged, this, &PosterDeck::syncHover);
    setCardCount(int(m_cards.size()));
    syncHover();
}

PosterDeck::~PosterDeck() {
    delete m_surface.data();
}

int PosterDeck::widthFor(int count) {
    if (count <= 0) return 0;
    return count * PosterCard::size.width() + (count - 1) * spacing;
}

void PosterDeck::setCardCount(int count) {
    count = std::clamp(count, 0, int(m_cards.size()));
    m_count = count;
    for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setVisible(i < count);
    setFixedSize(widthFor(count), count > 0 ? PosterCard::size.height() : 0);
    place();
}

QRect PosterDeck::frameOf(const DeckCard* card) const {
    return card->frame().translated(card->pos());
}

DeckCard* PosterDeck::cardAt(const QPoint& point) const {
    for (DeckCard* card : m_cards)
        if (card->isVisibleTo(m_surface) && frameOf(card).contains(point)) return card;
    return nullptr;
}

void PosterDeck::settle() {
    for (DeckCard* card : m_cards) card->settle();
}

void PosterDeck::syncHover() {
    // The hovered card is drawn over its neighbours' shadows.
    for (DeckCard* card : m_cards) {
        const bool hovered = card->name() == m_state.hoveredPoster();
        card->setHovered(hovered);
        if (hovered) card->raise();
    }
}

void PosterDeck::followAncestors() {
    for (const auto& w : m_followed)
        if (w) w->removeEventFilter(this);
    m_followed.clear();
    for (QWidget* w = parentWidget(); w && w != m_host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_followed.append(w);
    }
}

void PosterDeck::place() {
    if (!m_surface || !m_host) return;
    const bool shown = m_count > 0 && isVisibleTo(m_host) && m_host->isAncestorOf(this);
    if (shown) {
        const QPoint at = mapTo(m_host, QPoint(0, 0));
        m_surface->move(at - QPoint(DeckCard::margin, DeckCard::margin));
        m_surface->raise();
    }
    m_surface->setVisible(shown);
}

bool PosterDeck::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::Move:
        case QEvent::Resize:
        case QEvent::Show:
        case QEvent::Hide:
            place();
            break;
        default:
            break;
    }
    return QWidget::eventFilter(watched, event);
}

void PosterDeck::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    followAncestors();
    place();
}

void PosterDeck::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    place();
}

void PosterDeck::moveEvent(QMoveEvent* event) {
    QWidget::moveEvent(event);
    place();
}

void PosterDeck::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

}  // namespace kelmora
