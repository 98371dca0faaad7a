/*
 * Builds the home page's hero: a row with the product label and headline on the left and a poster
 * deck on the right, inside a column where a composer can be placed below. The deck's card count
 * follows the hero's width. On each resize, cardsFitting takes away the headline's minimum width,
 * the gap and the trailing margin, then drops cards until the deck fits the room left. This keeps
 * the headline from being squeezed below its first natural line.
 */
#include "HomeHero.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QResizeEvent>

#include "PosterDeck.h"
#include "app/design/DT.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/design/WrapLabel.h"

namespace kelmora {

namespace {

constexpr int heroRowSpacing = 16;
// The total gap between the headline and the deck; the row's own spacing supplies part of it.
constexpr int minimumGap = 20;
// The row's right margin; cardsFitting subtracts it too, so the room it computes matches the
// layout.
constexpr int deckTrailing = 8;

QFont headlineFont() {
    return Typography::system(46, QFont::Bold);
}

}  // namespace

int HomeHero::headlineMinimumWidth() {
    // The headline's first natural line, so it never breaks into single words.
    return QFontMetrics(headlineFont()).horizontalAdvance(QStringLiteral("What do you")) + 8;
}

int HomeHero::cardsFitting(int width) {
    const int room = width - headlineMinimumWidth() - minimumGap - deckTrailing;
    // Starts from three cards and removes one at a time, and returns zero if not even one fits.
    // For example, if widthFor(3) is larger than room but widthFor(2) is not, the result is 2.
    int count = 3;
    while (count > 0 && PosterDeck::widthFor(count) > room) --count;
    return count;
}

HomeHero::HomeHero(HomeState& state, QWidget* overflowHost, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("homeHero"));
    m_column = new QVBoxLayout(this);
    m_column->setContentsMargins(0, 0, 0, 0);
    m_column->setSpacing(16);

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, deckTrailing, 0);
    row->setSpacing(heroRowSpacing);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(16);
    auto* label = new QLabel(QStringLiteral("KELMORA STUDIO"), this);
    label->setObjectName(QStringLiteral("productLabel"));
    label->setTextFormat(Qt::PlainText);
    QFont labelFont = Typography::system(12, QFont::DemiBold);
    labelFont.setLetterSpacing(QFont::AbsoluteSpacing, 2.5);
    label->setFont(labelFont);
    Theme::setTextColor(label, DT::accent);
    m_headline = new WrapLabel(QStringLiteral("What do you want to create?"), this);
    m_headline->setObjectName(QStringLiteral("headline"));
    m_headline->setFont(headlineFont());
    m_headline->setMinimumWidth(headlineMinimumWidth());
    Theme::setTextColor(m_headline, DT::text);
    texts->addWidget(label);
    texts->addWidget(m_headline);
    row->addLayout(texts, 1);
    // Added to heroRowSpacing, this extra spacing makes the full minimumGap that cardsFitting
    // reserves.
    row->addSpacing(minimumGap - heroRowSpacing);
    m_deck = new PosterDeck(state, overflowHost, this);
    row->addWidget(m_deck, 0, Qt::AlignVCenter);
    row->setAlignment(texts, Qt::AlignVCenter);
    m_column->addLayout(row);
}

void HomeHero::setComposer(QWidget* composer) {
    // The old composer is deleted later rather than at once, so it is not destroyed while an event
    // it is handling is still running.
    if (m_composer) m_composer->deleteLater();
    m_composer = composer;
    if (!composer) return;
    composer->setParent(this);
    m_column->addSpacing(6);
    m_column->addWidget(composer);
}

void HomeHero::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    const int count = cardsFitting(event->size().width());
    // Only a change in count reaches the deck, so resizes that keep the same count leave it alone.
    if (count != m_deck->cardCount()) m_deck->setCardCount(count);
}

}  // namespace kelmora
