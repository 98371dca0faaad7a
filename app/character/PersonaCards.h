#pragma once
// The persona cards of the character studio's first section: one 86-pixel card per persona
// (a gradient avatar with the emoji and a lock badge for a locked seed, the name, "Built-in" or
// "Custom"), the current one highlighted and carrying the persona menu, and the dashed card
// that starts a new persona.

#include <QAbstractButton>
#include <QColor>
#include <QPair>

#include "kit/Persona.h"

class QToolButton;

namespace kelmora {

// The avatar's two colours for a persona (top-left first).
QPair<QColor, QColor> personaGradient(const Persona& persona);

class PersonaCard : public QAbstractButton {
    Q_OBJECT
public:
    static constexpr int cardWidth = 86;
    static constexpr int cardHeight = 104;

    PersonaCard(const Persona& persona, bool selected, QWidget* parent);
    const Persona& persona() const { return m_persona; }
    bool isSelectedCard() const { return m_selected; }
    // The menu button (only on the selected card).
    QToolButton* menuButton() const { return m_menu; }
    QSize sizeHint() const override { return {cardWidth, cardHeight}; }

signals:
    void editRequested();
    void duplicateRequested();
    void deleteRequested();

protected:
    void paintEvent(QPaintEvent*) override;

private:
    Persona m_persona;
    bool m_selected;
    QToolButton* m_menu = nullptr;
};

class NewPersonaCard : public QAbstractButton {
    Q_OBJECT
public:
    explicit NewPersonaCard(QWidget* parent);
    QSize sizeHint() const override { return {PersonaCard::cardWidth, PersonaCard::cardHeight}; }

protected:
    void paintEvent(QPaintEvent*) override;
};

}  // namespace kelmora
