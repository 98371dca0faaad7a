#pragma once
// The audio studio's clip library on disk: which files of a project folder are clips, in which
// order they show, and the copies of the user's own input files (voice references, portraits,
// music) that engine jobs read from the project folder. No widgets.

#include <QString>
#include <QStringList>
#include <optional>

namespace kelmora::AudioLibrary {

// A .wav or .mp3 (any case) that is neither hidden (a leading ".", as the engine's unfinished
// ".rendering-…" files are) nor one of the studio's input copies: "ref_", "cbref_" and
// "tlmusic_" names, and music-bed copies, which are "music_" + six hexadecimal characters +
// "." + extension (case-sensitive prefixes). Music the engine composed ("music_<time>.wav" in
// older projects, "song_<time>.wav" now) is a clip.
bool isClip(const QString& fileName);

// Whether a name has the shape of a music-bed copy ("music_A1B2C3.mp3").
bool isMusicBedCopy(const QString& fileName);

// The regular files directly inside the folder that are clips, newest first; a file whose date
// cannot be read sorts last. A folder that cannot be listed gives nothing. Only names and file
// dates are read: no file is opened.
QStringList list(const QString& folder);

// Copies `source` into `folder` as prefix + six upper-case characters of a new UUID + "." +
// its extension (`defaultExtension` when it has none), creating the folder first and never
// overwriting. The new file's name, or none when the source is not a regular file or the
// folder or the copy failed. It reads the whole file: call it off the window's thread.
std::optional<QString> copyInput(const QString& source, const QString& folder,
                                 const QString& prefix, const QString& defaultExtension);

// A voice sample (one looksLikeAudio takes) copied as copyInput copies it, "wav" its default
// extension, except that a sound-only ".mp4" (any case) is named ".m4a": the Video studio lists
// every .mp4 of the project as a clip. It reads the whole file: call it off the window's thread.
std::optional<QString> copyVoiceSample(const QString& source, const QString& folder,
                                       const QString& prefix);

// Whether the file is a regular file whose first bytes are those of an audio format the studio
// takes as a voice sample (WAV, MP3, AAC, M4A, FLAC, Ogg, AIFF). An MPEG-4 file (M4A, and the
// MP4 and MOV videos of the same family) counts only when its tracks are sound alone: a sound
// track and no picture track that plays. Reads a few bytes (an MPEG-4 file's box headers and
// track handlers, skipping its media data): call it off the window's thread.
bool looksLikeAudio(const QString& path);

}  // namespace kelmora::AudioLibrary
