#pragma once
// Keeping a file that no longer reads out of harm's way: it is renamed beside itself as
// "<name>.unreadable-<UTC stamp>.json" (a number added when that name is taken), so its bytes
// stay exactly as they were and a fresh file can take its place.

#include <QString>
#include <optional>

namespace kelmora {

// The new path, or none when the path is not a plain file or the rename failed (then nothing
// was changed).
std::optional<QString> setUnreadableFileAside(const QString& path);

}  // namespace kelmora
