/*
 * Lists the tool cards with their titles, info texts and factories, and returns them ordered by
 * slot.
 */
#include "ToolCards.h"

#include <algorithm>

#include "InterrogatorCard.h"
#include "ToolsServices.h"
#include "app/history/VersionGrid.h"

namespace kelmora {

QList<ToolCard> toolCards() {
    QList<ToolCard> cards = {
        {ToolCardSlot::interrogator, QStringLiteral("Image Interrogator"),
         QStringLiteral("Analyzes the selected image with a local AI (BLIP) and produces a "
                        "descriptive prompt."),
         [](WindowContext& context, ToolsServices& services, QWidget* parent) -> QWidget* {
             // Uses the interrogation service that the window setup in registerTools stores in the
             // services.
             return new InterrogatorCard(context, *services.interrogation, parent);
         }},
        {ToolCardSlot::versionHistory, QStringLiteral("Version History"),
         QStringLiteral("Every image generated in this project. Click → large view; "
                        "right-click → load settings / delete."),
         [](WindowContext& context, ToolsServices&, QWidget* parent) -> QWidget* {
             return new VersionGrid(context, parent);
         }},
    };
    // Sorting by slot makes the enum's order, not this list's, the order on screen; stable_sort
    // keeps equal slots in list order.
    std::stable_sort(cards.begin(), cards.end(),
                     [](const ToolCard& a, const ToolCard& b) { return a.slot < b.slot; });
    return cards;
}

}  // namespace kelmora
