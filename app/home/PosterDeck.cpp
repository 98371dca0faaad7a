/*
 * Lays out a row of poster cards in the hero but paints them on a separate surface that is a child
 * of the overflow host, so the cards' shadows are not clipped by the deck's own bounds. The deck
 * widget keeps a fixed size in its layout and handles the pointer. It hit-tests the card frames,
 * reports enter and leave to HomeState, and asks HomeState to enlarge a poster when a left press
 * and release land on the same card. HomeState's hovered poster then decides which card is drawn
 * hovered and raised. Because the surface has a different parent, place() moves it to follow the
 * deck after the deck's own show, hide, move and resize, and after the same events on each
 * ancestor up to the host.
 */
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

// Where the cards are drawn: above the page's content, so nothing cuts their shadows off. It
// takes no input: the pointer is followed by the deck itself, over the cards' own frames, so
// the room the shadows need never covers what lies beside the deck.
class DeckSurface : public QWidget {
public:
    explicit DeckSurface(QWidget* host) : QWidget(host) {
        setObjectName(QStringLiteral("posterDeckSurface"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
    }
};

}  // namespace

PosterDeck::PosterDeck(HomeState& state, QWidget* overflowHost, QWidget* parent)
    : QWidget(parent), m_state(state), m_host(overflowHost) {
    setObjectName(QStringLiteral("heroPosterDeck"));
    setMouseTracking(true);
    m_surface = new DeckSurface(overflowHost);
    for (int i = 0; i < posters::names().size(); ++i) {
        auto* card = new DeckCard(posters::names().at(i), m_surface);
        // Card i's frame lies at the same place in the deck as the card in the surface.
        card->move(i * (PosterCard::size.width() + spacing), 0);
        m_cards.append(card);
        connect(card, &DeckCard::pictureProgressed, this, [this] {
            // The flag makes picturesOnScreen fire only once, the first time every card qualifies;
            // later progress does not emit it again.
            if (!m_picturesOnScreen && hasPicturesOnScreen()) {
                m_picturesOnScreen = true;
                emit picturesOnScreen();
            }
        });
    }
    // The surface is sized for all cards, plus a margin on each side for shadows, even when
    // setCardCount shows fewer.
    m_surface->resize(widthFor(int(m_cards.size())) + 2 * DeckCard::margin,
                      PosterCard::size.height() + 2 * DeckCard::margin);
    // The surface stays hidden until place() finds the deck shown inside the host.
    m_surface->hide();
    connect(&state, &HomeState::hoveredPosterChanged, this, &PosterDeck::syncHover);
    setCardCount(int(m_cards.size()));
    syncHover();
}

PosterDeck::~PosterDeck() {
    // The surface belongs to the host rather than to the deck, so the deck deletes it here; the
    // QPointer is null if the host already destroyed it.
    delete m_surface.data();
}

bool PosterDeck::hasPicturesOnScreen() const {
    for (const DeckCard* card : m_cards)
        if (card->isHidden() ? !card->isLoaded() : !card->isPictureShown()) return false;
    return true;
}

int PosterDeck::widthFor(int count) {
    if (count <= 0) return 0;
    return count * PosterCard::size.width() + (count - 1) * spacing;
}

void PosterDeck::setCardCount(int count) {
    // Cards past the count are hidden, and a count of 0 gives the deck zero width and zero height.
    count = std::clamp(count, 0, int(m_cards.size()));
    m_count = count;
    for (int i = 0; i < m_cards.size(); ++i) m_cards[i]->setVisible(i < count);
    setFixedSize(widthFor(count), count > 0 ? PosterCard::size.height() : 0);
    place();
}

QRect PosterDeck::frameOf(const DeckCard* card) const {
    return QRect(card->pos(), PosterCard::size);
}

DeckCard* PosterDeck::cardAt(const QPoint& point) const {
    for (DeckCard* card : m_cards)
        if (card->isVisibleTo(m_surface) && frameOf(card).contains(point)) return card;
    return nullptr;
}

void PosterDeck::point(DeckCard* card) {
    const QString name = card ? card->name() : QString();
    // An unchanged name returns early, so moving within one card does not repeat its enter.
    if (name == m_pointed) return;
    // The old card's leave, then the new one's enter.
    if (!m_pointed.isEmpty()) m_state.posterLeft(m_pointed);
    m_pointed = name;
    if (card) m_state.posterEntered(name);
    setCursor(card ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void PosterDeck::mouseMoveEvent(QMouseEvent* event) {
    point(cardAt(event->position().toPoint()));
}

void PosterDeck::leaveEvent(QEvent*) {
    point(nullptr);
}

void PosterDeck::mousePressEvent(QMouseEvent* event) {
    m_pressed = event->button() == Qt::LeftButton ? cardAt(event->position().toPoint()) : nullptr;
    // Ignoring a press off the cards lets it pass on to the deck's parent.
    if (!m_pressed) event->ignore();
}

void PosterDeck::mouseReleaseEvent(QMouseEvent* event) {
    DeckCard* card = cardAt(event->position().toPoint());
    // A click counts only when the release lands on the same card that was pressed.
    if (event->button() == Qt::LeftButton && card && card == m_pressed)
        m_state.setEnlargedPoster(card->name());
    m_pressed = nullptr;
}

bool PosterDeck::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        if (cardAt(help->pos()))
            QToolTip::showText(help->globalPos(), QStringLiteral("Click to enlarge"), this);
        else
            QToolTip::hideText();
        // The tooltip event is consumed in both cases, so the base class shows no tooltip of its
        // own.
        return true;
    }
    return QWidget::event(event);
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
    // Old filters are removed first so that a new ancestor chain is followed without duplicate
    // filters.
    for (const auto& w : m_followed)
        if (w) w->removeEventFilter(this);
    m_followed.clear();
    // The chain stops below the host, because the host's own moves do not change the deck's offset
    // within it.
    for (QWidget* w = parentWidget(); w && w != m_host; w = w->parentWidget()) {
        w->installEventFilter(this);
        m_followed.append(w);
    }
}

void PosterDeck::place() {
    if (!m_surface || !m_host) return;
    // The surface shows only when there are cards, the deck is visible up to the host, and the
    // deck still lies inside the host.
    const bool shown = m_count > 0 && isVisibleTo(m_host) && m_host->isAncestorOf(this);
    if (shown) {
        const QPoint at = mapTo(m_host, QPoint(0, 0));
        // The surface starts one card margin up and to the left of the deck, which leaves room for
        // the shadows.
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
    // The filter only observes events and never consumes them.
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
