#pragma once
// What the image tools' cards (BackgroundToolsCard, SocialExportCard) share: the secondary
// tool button of the tools panel, and following the featured image they work on.

#include <QPushButton>
#include <functional>
#include <optional>

#include "kit/GenerationStore.h"

namespace kelmora {

struct WindowContext;

namespace toolcard {

// A full-height tool button of a card: a symbol in the accent colour beside its title, on the
// card's raised fill; dimmed while it cannot be pressed.
QPushButton* button(const QString& symbol, const QString& title, QWidget* parent);

// Calls `changed` whenever the featured image may have changed (its id, the history, the studio
// model), for as long as `receiver` lives.
void followFeatured(WindowContext& context, QObject* receiver, std::function<void()> changed);

// The image the card's tools work on now.
std::optional<StoredGeneration> featured(const WindowContext& context);

}  // namespace toolcard
}  // namespace kelmora
