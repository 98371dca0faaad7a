#pragma once
// The cards of the tools panel's Tools tab, top to bottom. Each card is a panel section with a
// title, an info text and its content; a tool adds its card at its own named place in this
// order (one row in toolCards()), so the tab grows without its layout changing.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kelmora {

struct WindowContext;
struct ToolsServices;

// The places, in the order the cards stand. Places whose tools have not arrived hold no card.
enum class ToolCardSlot {
    interrogator,
    regionEdits,
    upscale,
    background,
    variations,
    motion,
    social,
    versionHistory,
};

struct ToolCard {
    ToolCardSlot slot;
    QString title;
    QString info;
    std::function<QWidget*(WindowContext& context, ToolsServices& services, QWidget* parent)> make;
};

// Every card there is, in slot order.
QList<ToolCard> toolCards();

}  // namespace kelmora
