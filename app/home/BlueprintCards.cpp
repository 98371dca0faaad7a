/*
 * Builds the home page's sideways-scrolling row of blueprint cards; each card is a button painting
 * an icon plate, the blueprint's name and at most two subtitle lines, and a click applies its
 * blueprint. The row lives in a scroll area with both scroll bars off, so it moves only through
 * the arrow buttons, the wheel and dragging a card, handled by one event filter installed on the
 * viewport, the scroll area and every card. syncFades runs whenever the scroll bar's value or
 * range changes and when the scroll area is resized or moved; it lays the edge fades and arrows
 * over the row's ends and shows each only while the row can still move that way.
 */
#include "BlueprintCards.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QWheelEvent>
#include <cmath>

#include "BlueprintCardsRules.h"
#include "app/design/DT.h"
#include "app/design/Glass.h"
#include "app/design/Icons.h"
#include "app/design/LiftEffect.h"
#include "app/design/Shape.h"
#include "app/design/SymbolButton.h"
#include "app/design/Theme.h"
#include "app/design/Typography.h"
#include "app/window/WindowContext.h"

namespace kelmora {

namespace {

// Inner margin of a card on every side; the label column is the card's width less both margins.
constexpr int padding = 14;
constexpr int labelWidth = BlueprintCard::cardWidth - 2 * padding;
constexpr int iconBox = 42;
constexpr qreal iconRadius = 11;
constexpr int iconGap = 10;
constexpr int textGap = 2;
constexpr qreal cardRadius = 16;
// Cap on wrapped subtitle lines; the last allowed line takes all remaining text, elided.
constexpr int subtitleLines = 2;
// Width in pixels of each edge fade laid over the row.
constexpr int fadeWidth = 28;

QFont nameFont() {
    return Typography::system(13.5, QFont::DemiBold);
}
QFont subtitleFont() {
    return Typography::system(11);
}

// The subtitle's lines, wrapped at the label's width, at most two (the second cut when longer).
QStringList subtitleLinesOf(const QString& subtitle) {
    // Breaks the trimmed text greedily: each pass takes the longest prefix ending before a space
    // that fits, then continues with the rest; an empty subtitle gives an empty list.
    const QFontMetricsF fm(subtitleFont());
    QStringList lines;
    QString rest = subtitle.trimmed();
    while (!rest.isEmpty() && lines.size() < subtitleLines) {
        // On the last allowed line, or when everything left fits, the rest goes on one line,
        // elided if still too wide, and wrapping stops.
        if (lines.size() == subtitleLines - 1 || fm.horizontalAdvance(rest) <= labelWidth) {
            lines.append(fm.elidedText(rest, Qt::ElideRight, labelWidth));
            break;
        }
        // The longest run of whole words that fits.
        qsizetype cut = rest.size();
        // Steps back to the last space before the cut; rest is trimmed, so a space at index 0
        // cannot occur, and no space at all drops cut to 0.
        while (cut > 0 && fm.horizontalAdvance(rest.left(cut)) > labelWidth) {
            const qsizetype space = rest.lastIndexOf(QLatin1Char(' '), cut - 1);
            cut = space > 0 ? space : 0;
        }
        // A first word wider than the label cannot wrap, so it is elided onto a single line and
        // the subtitle stops there.
        if (cut == 0) {
            lines.append(fm.elidedText(rest, Qt::ElideRight, labelWidth));
            break;
        }
        lines.append(rest.left(cut));
        // Trimming drops the space the line was cut at before the next pass.
        rest = rest.mid(cut).trimmed();
    }
    return lines;
}

// The row's edge while more cards lie beyond it: the page's background fading in.
class EdgeFade : public QWidget {
public:
    EdgeFade(bool left, QWidget* parent) : QWidget(parent), m_left(left) {
        // Mouse events pass through to the cards beneath; the fade stays hidden until syncFades
        // finds the row can scroll toward its edge.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        hide();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        // The gradient runs from the fade's inner edge, transparent, to the row's outer edge in
        // the page's background, mirrored for the left fade.
        QLinearGradient g(m_left ? QPointF(width(), 0) : QPointF(0, 0),
                          m_left ? QPointF(0, 0) : QPointF(width(), 0));
        g.setColorAt(0, DT::alpha(DT::bg, 0));
        g.setColorAt(1, DT::bg);
        p.fillRect(rect(), g);
    }

private:
    bool m_left;
};

}  // namespace

BlueprintCard::BlueprintCard(const Blueprint& blueprint, QWidget* parent)
    : QAbstractButton(parent), m_blueprint(blueprint) {
    setObjectName(QStringLiteral("blueprintCard"));
    setText(blueprint.name);
    setAccessibleName(blueprint.name);
    setAccessibleDescription(blueprint.subtitle);
    setToolTip(blueprint.subtitle);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedWidth(cardWidth);
    PressableStyle(0.94).apply(this);
    hoverLift(this, cardRadius);
}

const QStringList& BlueprintCard::subtitleLines() const {
    // Wrapped once and cached in the optional, since the blueprint copy held by the card does not
    // change.
    if (!m_subtitleLines) m_subtitleLines = subtitleLinesOf(m_blueprint.subtitle);
    return *m_subtitleLines;
}

int BlueprintCard::naturalHeight() const {
    // At least one subtitle line is counted, so a card with no subtitle keeps the same layout: 14
    // + 42 + 10 + name height + 2 + lines × subtitle height + 14.
    const int lines = int(std::max<qsizetype>(1, subtitleLines().size()));
    return padding + iconBox + iconGap + QFontMetrics(nameFont()).height() + textGap +
           lines * QFontMetrics(subtitleFont()).height() + padding;
}

QSize BlueprintCard::sizeHint() const {
    return {cardWidth, naturalHeight()};
}

void BlueprintCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    const QRectF r = QRectF(rect());
    const Shape card = Shape::rounded(cardRadius);
    Glass::fillShape(p, r, card, DT::card);
    Glass::paintInnerBorder(p, r, card, DT::white(0.08), 1);
    // The 1.5 px accent outline is inset 1.25 px so its stroke stays within the card.
    if (hasFocus()) {
        p.setPen(QPen(DT::alpha(DT::accent, 0.7), 1.5));
        p.drawPath(card.insetPath(r, 1.25));
    }

    const QRectF box(padding, padding, iconBox, iconBox);
    Glass::fillShape(p, box, Shape::rounded(iconRadius), DT::alpha(DT::accent, 0.14));
    // The icon is painted at 19 px, centred in the 42 px plate at the top-left corner.
    Icons::paint(p, box, m_blueprint.icon, DT::accent, 19);

    const QFontMetricsF nameMetrics(nameFont());
    const QFontMetricsF subtitleMetrics(subtitleFont());
    qreal y = box.bottom() + iconGap;
    p.setFont(nameFont());
    p.setPen(DT::text);
    p.drawText(QRectF(padding, y, labelWidth, nameMetrics.height()),
               Qt::AlignLeft | Qt::AlignVCenter,
               nameMetrics.elidedText(m_blueprint.name, Qt::ElideRight, labelWidth));
    y += nameMetrics.height() + textGap;
    p.setFont(subtitleFont());
    p.setPen(DT::textDim);
    // The lines are already wrapped to the label's width, so each is drawn as it stands, one
    // subtitle height below the last.
    for (const QString& line : subtitleLines()) {
        p.drawText(QRectF(padding, y, labelWidth, subtitleMetrics.height()),
                   Qt::AlignLeft | Qt::AlignVCenter, line);
        y += subtitleMetrics.height();
    }
}

// ---- section -----------------------------------------------------------------------------------

BlueprintCards::BlueprintCards(WindowContext& context, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("blueprintCards"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(13);

    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(6);
    auto* title = new QLabel(QStringLiteral("Blueprints"), this);
    title->setTextFormat(Qt::PlainText);
    title->setFont(Typography::system(15, QFont::DemiBold));
    Theme::setTextColor(title, DT::text);
    auto* hint =
        new QLabel(QStringLiteral("one-click recipes — type a subject above, then pick one"), this);
    hint->setObjectName(QStringLiteral("blueprintHint"));
    hint->setTextFormat(Qt::PlainText);
    hint->setFont(Typography::system(11));
    Theme::setTextColor(hint, DT::textDim);
    // A narrow column cuts the hint rather than widening the page.
    hint->setMinimumWidth(1);
    // Ignored horizontally, so the hint takes whatever width is left beside the title instead of
    // asking for its text's width.
    hint->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    header->addWidget(title, 0, Qt::AlignVCenter);
    header->addWidget(hint, 1, Qt::AlignVCenter);
    column->addLayout(header);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("blueprintRow"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->viewport()->setAutoFillBackground(false);
    auto* strip = new QWidget(m_scroll);
    strip->setObjectName(QStringLiteral("blueprintStrip"));
    auto* row = new QHBoxLayout(strip);
    // Room for a lifted card's outline above and below; 1 px at the sides.
    row->setContentsMargins(1, 2, 1, 2);
    row->setSpacing(spacing);
    int height = 0;
    for (const Blueprint& blueprint : Blueprint::all()) {
        auto* card = new BlueprintCard(blueprint, strip);
        connect(card, &QAbstractButton::clicked, this,
                [&context, blueprint] { applyBlueprint(context, blueprint); });
        m_cards.append(card);
        // The tallest card's natural height, applied to all of them below.
        height = std::max(height, card->naturalHeight());
    }
    // One height for the row, so the cards line up whatever their subtitles.
    for (BlueprintCard* card : m_cards) {
        card->setFixedHeight(height);
        row->addWidget(card, 0, Qt::AlignVCenter);
    }
    // The strip is sized before it goes into the scroll area so its size hint gives the row's full
    // height.
    strip->adjustSize();
    m_scroll->setWidget(strip);
    strip->setAutoFillBackground(false);
    // The scroll area is exactly the strip's height, so nothing scrolls vertically; Ignored
    // horizontally so the strip's width never widens the page.
    m_scroll->setFixedHeight(strip->sizeHint().height());
    m_scroll->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    column->addWidget(m_scroll);

    m_fadeLeft = new EdgeFade(true, this);
    m_fadeRight = new EdgeFade(false, this);
    auto arrow = [this](const QString& symbol, const QString& name, const QString& help,
                        int direction) {
        // Each arrow starts hidden and moves the row by arrowStep, backwards for direction -1 and
        // forwards for 1.
        auto* button = new SymbolButton(symbol, 12, DT::text, this);
        button->setObjectName(name);
        button->setToolTip(help);
        button->setAccessibleName(help);
        button->setPlate(DT::cardHi, 14);
        button->setSide(28);
        button->setCursor(Qt::PointingHandCursor);
        button->hide();
        connect(button, &QAbstractButton::clicked, this,
                [this, direction] { scrollBy(direction * arrowStep); });
        return button;
    };
    m_back = arrow(QStringLiteral("chevron.left"), QStringLiteral("blueprintsBack"),
                   QStringLiteral("Previous blueprints"), -1);
    m_forward = arrow(QStringLiteral("chevron.right"), QStringLiteral("blueprintsForward"),
                      QStringLiteral("More blueprints"), 1);
    m_scroll->viewport()->installEventFilter(this);
    m_scroll->installEventFilter(this);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            &BlueprintCards::syncFades);
    connect(m_scroll->horizontalScrollBar(), &QScrollBar::rangeChanged, this,
            &BlueprintCards::syncFades);
    // A card reached with Tab scrolls into view; a press on a card may drag the row.
    for (BlueprintCard* card : m_cards) card->installEventFilter(this);
}

bool BlueprintCards::scrollBy(int dx) {
    QScrollBar* bar = m_scroll->horizontalScrollBar();
    const int before = bar->value();
    // The scroll bar clamps the value to its range, so at an end nothing changes and false is
    // returned.
    bar->setValue(before + dx);
    return bar->value() != before;
}

bool BlueprintCards::dragFilter(QObject* watched, QEvent* event) {
    auto* card = qobject_cast<BlueprintCard*>(watched);
    if (!card) return false;
    switch (event->type()) {
        case QEvent::MouseButtonPress: {
            auto* mouse = static_cast<QMouseEvent*>(event);
            if (mouse->button() != Qt::LeftButton) return false;
            // The press is recorded but not consumed, so the card still goes down and can be
            // clicked if no drag follows.
            m_pressed = true;
            m_dragging = false;
            // Global positions are used because the card moves under the pointer while the row
            // scrolls.
            m_pressAt = mouse->globalPosition().toPoint();
            m_pressValue = m_scroll->horizontalScrollBar()->value();
            return false;
        }
        case QEvent::MouseMove: {
            if (!m_pressed) return false;
            auto* mouse = static_cast<QMouseEvent*>(event);
            const int dx = mouse->globalPosition().toPoint().x() - m_pressAt.x();
            // Movement shorter than the platform's drag distance still counts as part of a press.
            if (!m_dragging && std::abs(dx) < QApplication::startDragDistance()) return false;
            if (!m_dragging) {
                m_dragging = true;
                // A drag is not a press: the card lets go and will not open its blueprint.
                card->setDown(false);
            }
            // The row follows the pointer: moving 30 px right lowers the scroll value by 30,
            // showing cards further left.
            m_scroll->horizontalScrollBar()->setValue(m_pressValue - dx);
            return true;
        }
        case QEvent::MouseButtonRelease: {
            const bool dragged = m_dragging;
            m_pressed = false;
            m_dragging = false;
            if (dragged) card->setDown(false);
            // A drag's release is consumed so the card emits no click; a plain press's release
            // passes through.
            return dragged;
        }
        default:
            return false;
    }
}

bool BlueprintCards::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() && event->type() == QEvent::Wheel) {
        auto* wheel = static_cast<QWheelEvent*>(event);
        QScrollBar* bar = m_scroll->horizontalScrollBar();
        // Sideways swipes move the row; so does a plain turn of the wheel, for as long as the
        // row can move that way: at its end the turn is the page's, so the page scrolls on.
        const QPoint delta = wheel->angleDelta();
        const bool sideways = delta.x() != 0;
        // A sideways delta wins; otherwise the vertical turn is used as a sideways move.
        const int dx = sideways ? delta.x() : delta.y();
        if (dx == 0) return false;
        const QPoint pixels = wheel->pixelDelta();
        // A wheel's notch (120) moves the row 60 px.
        const int step = !pixels.isNull() ? (pixels.x() != 0 ? pixels.x() : pixels.y()) : dx / 2;
        if (!sideways) {
            // The row moves by value minus step, so a positive step needs room below the value and
            // a negative one room above it.
            const bool canMove =
                step > 0 ? bar->value() > bar->minimum() : bar->value() < bar->maximum();
            if (!canMove) {
                // Ignored and not filtered at the row's end, so the wheel event goes on to scroll
                // the page; sideways swipes are always consumed.
                event->ignore();
                return false;
            }
        }
        bar->setValue(bar->value() - step);
        return true;
    }
    // Card presses, moves and releases go through the drag handling first; it consumes only drag
    // moves and a drag's release.
    if (dragFilter(watched, event)) return true;
    if (event->type() == QEvent::FocusIn) {
        if (auto* card = qobject_cast<BlueprintCard*>(watched))
            m_scroll->ensureWidgetVisible(card, 8, 0);
    }
    if (watched == m_scroll && (event->type() == QEvent::Resize || event->type() == QEvent::Move))
        syncFades();
    return QWidget::eventFilter(watched, event);
}

void BlueprintCards::syncFades() {
    const QScrollBar* bar = m_scroll->horizontalScrollBar();
    const QRect area = m_scroll->geometry();
    m_fadeLeft->setGeometry(area.left(), area.top(), fadeWidth, area.height());
    // QRect::right() is one less than left plus width, hence the + 1 to reach the row's true edge.
    m_fadeRight->setGeometry(area.right() + 1 - fadeWidth, area.top(), fadeWidth, area.height());
    const bool back = bar->value() > bar->minimum();
    const bool forward = bar->value() < bar->maximum();
    m_fadeLeft->setVisible(back);
    m_fadeRight->setVisible(forward);
    // Raised above the scroll area so they cover the cards; the arrows are raised after, so they
    // sit above the fades.
    m_fadeLeft->raise();
    m_fadeRight->raise();
    const int side = m_forward->sizeHint().width();
    // Both arrows use the forward arrow's size, centred vertically and inset 4 px from the row's
    // ends.
    const int top = area.top() + (area.height() - side) / 2;
    m_back->setGeometry(area.left() + 4, top, side, side);
    m_forward->setGeometry(area.right() + 1 - 4 - side, top, side, side);
    m_back->setVisible(back);
    m_forward->setVisible(forward);
    m_back->raise();
    m_forward->raise();
}

}  // namespace kelmora
