#pragma once
// One-line descriptions of the best-known models, shown by the model library under a model's
// name. Lookups are exact: an id that differs in letter case or by a space finds nothing, and
// the library then words its own description.

#include <QHash>
#include <QString>
#include <optional>

namespace kelmora {

// Model id → description; 15 entries.
const QHash<QString, QString>& modelBlurbs();

// The description of exactly this id, or nothing.
std::optional<QString> modelBlurb(const QString& modelID);

}  // namespace kelmora
