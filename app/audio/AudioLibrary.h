#pragma once
// The audio studio's clip library on disk: which files of a project folder are clips, in which
// order they show, and the copies of the user's own input files (voice references, portraits,
// music) that engine jobs read from the project folder. No widgets.

#include <QString>
#include <QStringList>
#include <optional>

namespace kelmora::AudioLibrary {

// A .wav or .mp3 (any case) that is not one of the studio's input copies ("ref_", "cbref_",
// "music_", "tlmusic_", case-sensitive).
bool isClip(const QString& fileName);

// The clips directly inside the folder, newest first; a file whose date cannot be read sorts
// last. A folder that cannot be listed gives nothing.
QStringList list(const QString& folder);

// Copies `source` into `folder` as prefix + six upper-case characters of a new UUID + "." +
// its extension (`defaultExtension` when it has none), creating the folder first and never
// overwriting. The new file's name, or none when the folder or the copy failed.
std::optional<QString> copyInput(const QString& source, const QString& folder,
                                 const QString& prefix, const QString& defaultExtension);

}  // namespace kelmora::AudioLibrary
