#pragma once
// The timeline's music: the file the user picks is copied into the current project folder as
// "tlmusic_" + six characters + its extension ("mp3" when it has none), never over an existing
// file, and only that copy's name goes to the export. The audio studio does not list these
// copies. No widgets.

#include <QString>
#include <optional>

namespace kelmora::TimelineMusic {

inline const QString prefix = QStringLiteral("tlmusic_");

// The copy's file name, or none when the project has no usable folder or the copy failed.
std::optional<QString> copyIntoProject(const QString& chosen, const QString& project);

// What the Music button and the music lane show: the file name, or `fallback`.
QString label(const std::optional<QString>& music, const QString& fallback);

}  // namespace kelmora::TimelineMusic
