#pragma once
// A persona's project folder under the projects root ("Influencer - <name>", named as the
// generation store files it), the caption kit written beside each image, and the export of a
// persona's set to a folder the user picks, with the account handle burned into each picture
// as a small watermark.
//
// Export copies the images ("png", "jpg", "jpeg") and their ".txt" kits, skips everything else
// (the manifest, audio, video, anything that is not a regular file) and does not enter
// subfolders. A watermarked picture is written as PNG; when another exported file already took
// that PNG name, the picture gets a numbered name instead of overwriting it. It runs off the
// window's thread.
//
// An export never changes a file of the set: a destination that is the persona's folder or lies
// inside it is refused, and each exported file is written whole beside its target before it
// replaces what the target held.
//
// No widgets.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"
#include "kit/Persona.h"

namespace kelmora::PersonaFolder {

// Writes the post kit of `caption` beside the newest history entry: its file name with the
// last extension replaced by ".txt", in its (sanitised) project folder. False when nothing was
// written (no caption, no entry, an unsafe name or a failed write).
bool writeCaption(const QString& caption, const QString& watermark,
                  const QList<StoredGeneration>& history, const QString& projectsRoot);

// The watermark's type size for a picture `height` pixels high: max(0.03 × height, 14).
double watermarkFontSize(int height);
// Draws `text` in the bottom-right corner of the picture at `src` and writes it as PNG to
// `dest` with its extension replaced by "png". False when the picture cannot be read or the
// file cannot be written.
bool writeWatermarked(const QString& src, const QString& dest, const QString& text);

struct ExportResult {
    int done = 0;
    int failed = 0;
    // Set when the destination folder could not be made.
    bool noDestination = false;
    // Set when the destination is the source folder or inside it: nothing was written.
    bool refused = false;
    // The files that could not be exported, in export order.
    QStringList failedNames;
    bool operator==(const ExportResult&) const = default;
};
// Whether `destination` is `source` or lies inside it, links and ".." resolved.
bool destinationInsideSource(const QString& source, const QString& destination);
// Copies (or watermarks, with a handle) the set from `source` into `destination`.
// `progress(done, total)` is called from the worker thread.
ExportResult exportSet(const QString& source, const QString& destination, const QString& handle,
                       const std::function<void(int, int)>& progress = {});
// The same on a worker thread.
QCoro::Task<ExportResult> exportSetTask(QString source, QString destination, QString handle,
                                        std::function<void(int, int)> progress = {});
// The sentence shown after an export that did not go through whole: none for a clean one.
std::optional<QString> exportMessage(const ExportResult& result);
// The confirmation of an export that wrote its destination: how many files went where.
QString exportDoneText(const ExportResult& result, const QString& destination);

}  // namespace kelmora::PersonaFolder
