/*
 * Draws the persona picker's cards by hand with QPainter. PersonaCard paints one persona: a
 * rounded ground, a two-colour gradient disc holding the emoji, an optional lock badge, and the
 * name and kind below. Only the selected card gets a top-left menu button, whose actions re-emit
 * as the card's edit, duplicate and delete signals. NewPersonaCard has the same size and avatar
 * geometry, with a dashed outline, so it lines up with them in a row. Both rely on the width and
 * height constants and inherit click handling from QAbstractButton.
 */
#include "PersonaCards.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QToolButton>

#include "InfluencerRules.h"
#include "app/design/DT.h"
#include "app/design/Icons.h"
#include "app/design/Typography.h"

namespace kelmora {

namespace {

// Six colour pairs. Any index that personaGradient takes from paletteIndex must therefore be 0 to
// 5.
const QPair<QColor, QColor> kPalette[6] = {
    {QColor(255, 204, 0), QColor(255, 149, 0)},  {QColor(175, 82, 222), QColor(0, 122, 255)},
    {QColor(255, 59, 48), QColor(255, 45, 85)},  {QColor(48, 176, 199), QColor(52, 199, 89)},
    {QColor(88, 86, 214), QColor(50, 173, 230)}, {QColor(255, 45, 85), QColor(255, 149, 0)},
};

// The outline is inset by 0.75, half the 1.5 pen width, so the whole stroke stays inside the
// widget. On an 86×104 card the path runs from 0.75 to 85.25 across.
void paintCardGround(QPainter& p, const QRectF& r, bool selected) {
    QPainterPath shape;
    shape.addRoundedRect(r.adjusted(0.75, 0.75, -0.75, -0.75), 10, 10);
    p.fillPath(shape, selected ? DT::alpha(DT::accent, 0.15) : DT::card);
    p.setPen(QPen(selected ? DT::accent : DT::stroke, 1.5));
    p.drawPath(shape);
}

}  // namespace

QPair<QColor, QColor> personaGradient(const Persona& persona) {
    return kPalette[InfluencerRules::paletteIndex(persona.id)];
}

// The persona is held by value, so later edits to the source persona do not repaint this card.
PersonaCard::PersonaCard(const Persona& persona, bool selected, QWidget* parent)
    : QAbstractButton(parent), m_persona(persona), m_selected(selected) {
    setFixedSize(cardWidth, cardHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(persona.name);
    setToolTip(persona.name);
    // Unselected cards leave m_menu null, and menuButton() returns null for them.
    if (!selected) return;
    m_menu = new QToolButton(this);
    m_menu->setObjectName(QStringLiteral("personaMenu"));
    m_menu->setAutoRaise(true);
    // InstantPopup opens the menu on the first press, with no separate arrow to hit.
    m_menu->setPopupMode(QToolButton::InstantPopup);
    m_menu->setIcon(Icons::icon(QStringLiteral("ellipsis.circle.fill"), 14, DT::text));
    m_menu->setStyleSheet(
        QStringLiteral("QToolButton { border: none; padding: 0; } "
                       "QToolButton::menu-indicator { image: none; }"));
    m_menu->setGeometry(4, 4, 18, 18);
    // The menu is parented to the tool button, so it is deleted with the card.
    auto* menu = new QMenu(m_menu);
    menu->addAction(Icons::icon(QStringLiteral("pencil"), 14, DT::text), QStringLiteral("Edit"),
                    this, &PersonaCard::editRequested);
    menu->addAction(Icons::icon(QStringLiteral("plus.square.on.square"), 14, DT::text),
                    QStringLiteral("Duplicate"), this, &PersonaCard::duplicateRequested);
    // Built-in personas offer only Edit and Duplicate. Delete and its separator appear only for
    // custom ones.
    if (!persona.builtin) {
        menu->addSeparator();
        menu->addAction(Icons::icon(QStringLiteral("trash"), 14, DT::red), QStringLiteral("Delete"),
                        this, &PersonaCard::deleteRequested);
    }
    m_menu->setMenu(menu);
}

void PersonaCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    paintCardGround(p, rect(), m_selected);

    // With the fixed 86-pixel width this centres the 48-pixel disc at x = (86 − 48) / 2 = 19,
    // spanning 19 to 67 and y 10 to 58.
    const QRectF avatar((width() - 48) / 2.0, 10, 48, 48);
    const auto [from, to] = personaGradient(m_persona);
    QLinearGradient fill(avatar.topLeft(), avatar.bottomRight());
    fill.setColorAt(0, from);
    fill.setColorAt(1, to);
    p.setPen(Qt::NoPen);
    p.setBrush(fill);
    p.drawEllipse(avatar);
    p.setFont(Typography::system(22));
    p.setPen(Qt::white);
    // The emoji field takes any text: more than the circle holds is cut with "…" and kept
    // inside it (the card's tooltip names the persona).
    p.save();
    QPainterPath circle;
    circle.addEllipse(avatar);
    p.setClipPath(circle);
    p.drawText(
        avatar, Qt::AlignCenter,
        p.fontMetrics().elidedText(m_persona.emoji, Qt::ElideRight, int(avatar.width()) - 4));
    // The restore lifts the circular clip before the badge is drawn. The badge reaches outside the
    // disc (x 55 to 71, y 6 to 22) and would otherwise be cut off.
    p.restore();
    if (m_persona.lockedSeed) {
        const QRectF badge(avatar.right() - 12, avatar.top() - 4, 16, 16);
        // Filling the badge with the background colour cuts a disc out of the avatar's edge, and
        // the lock icon sits 2 pixels inside it.
        p.setBrush(DT::bg);
        p.setPen(Qt::NoPen);
        p.drawEllipse(badge);
        Icons::paint(p, badge.adjusted(2, 2, -2, -2), QStringLiteral("lock.fill"), DT::accent, 9);
    }

    p.setPen(DT::text);
    p.setFont(Typography::font(TextStyle::caption, QFont::Bold));
    // The name row starts 4 pixels below the disc's bottom (58) and is elided to the card width
    // less 8 pixels.
    const QRectF nameBox(4, 62, width() - 8, 16);
    p.drawText(nameBox, Qt::AlignCenter,
               p.fontMetrics().elidedText(m_persona.name, Qt::ElideRight, int(nameBox.width())));
    p.setPen(DT::textDim);
    p.setFont(Typography::system(9));
    // The kind row, 80 to 94, ends 10 pixels above the 104-pixel card's bottom.
    p.drawText(QRectF(4, 80, width() - 8, 14), Qt::AlignCenter,
               m_persona.builtin ? QStringLiteral("Built-in") : QStringLiteral("Custom"));
}

NewPersonaCard::NewPersonaCard(QWidget* parent) : QAbstractButton(parent) {
    setFixedSize(PersonaCard::cardWidth, PersonaCard::cardHeight);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(QStringLiteral("New Persona"));
}

void NewPersonaCard::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    // The inset here is a full pen width, not half as on PersonaCard.
    shape.addRoundedRect(QRectF(rect()).adjusted(1.5, 1.5, -1.5, -1.5), 10, 10);
    p.fillPath(shape, DT::card);
    QPen dashed(DT::stroke, 1.5);
    // Qt measures dash patterns in pen widths, so 4/1.5 at a 1.5 pen gives 4-pixel dashes and
    // 4-pixel gaps.
    dashed.setDashPattern({4 / 1.5, 4 / 1.5});
    p.setPen(dashed);
    p.drawPath(shape);

    // Same disc geometry as PersonaCard, so the plus sits where other cards show their emoji.
    const QRectF avatar((width() - 48) / 2.0, 10, 48, 48);
    p.setPen(Qt::NoPen);
    p.setBrush(DT::cardHi);
    p.drawEllipse(avatar);
    // Insetting the 48-pixel disc by 14 on each side leaves a 20×20 square for the plus icon.
    Icons::paint(p, avatar.adjusted(14, 14, -14, -14), QStringLiteral("plus"), DT::accent, 20);
    p.setPen(DT::text);
    p.setFont(Typography::font(TextStyle::caption, QFont::Bold));
    p.drawText(QRectF(4, 62, width() - 8, 16), Qt::AlignCenter, QStringLiteral("New"));
    p.setPen(DT::textDim);
    p.setFont(Typography::system(9));
    p.drawText(QRectF(4, 80, width() - 8, 14), Qt::AlignCenter, QStringLiteral("Persona"));
}

}  // namespace kelmora
