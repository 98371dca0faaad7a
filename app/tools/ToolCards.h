#pragma once
// The cards of the tools panel's Tools tab, top to bottom: the image interrogator and the
// version history. Each card is a panel section with a title, an info text and its content.
// The image tools (background, social export, …) live in the image menu, not here.

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace kelmora {

struct WindowContext;
struct ToolsServices;

// The places, in the order the cards stand.
enum class ToolCardSlot {
    interrogator,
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
