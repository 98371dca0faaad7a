#pragma once
// The lists the model panels show, without widgets: the library's family sections with their
// rows, and the video models panel's recommended and downloaded video checkpoints. Both are
// worked out again from the engine's checkpoint list whenever it changes.

#include <QList>
#include <QString>
#include <QStringList>

#include "ModelRules.h"
#include "PrivateLock.h"
#include "engine/core/DTModel.h"

namespace kelmora {

// One entry of a model list: a family section's pinned header, a checkpoint's row, or a note.
struct LibraryListItem {
    enum class Kind { section, row, note };
    Kind kind = Kind::row;
    QString text;   // the header's or the note's text
    DTModel model;  // the row's checkpoint
    bool operator==(const LibraryListItem&) const = default;

    static LibraryListItem section(QString title) { return {Kind::section, std::move(title), {}}; }
    static LibraryListItem row(DTModel model) { return {Kind::row, {}, std::move(model)}; }
    static LibraryListItem note(QString text) { return {Kind::note, std::move(text), {}}; }
};

namespace LibraryList {

// A family section's header: "Z-IMAGE  ·  3".
QString sectionTitle(const QString& family, qint64 count);

// The library's list: for each family section in order, its header and the rows of the
// filtered checkpoints of that family, in the engine's order. A family with no row left after
// the filter has no header either.
QList<LibraryListItem> sections(const QList<DTModel>& models, const ModelLibraryFilter& filter,
                                const PrivateLock& lock);

// The video checkpoints the video models panel recommends, in display order.
const QStringList& recommendedVideoCheckpoints();
// The name keys that make any other downloaded checkpoint a video model.
const QStringList& videoNameKeys();

// The video models panel's rows: each recommended checkpoint the engine lists (downloaded or
// not), then every other downloaded video checkpoint in the engine's order; a checkpoint shows
// once, at its first place.
QList<DTModel> videoModelCatalog(const QList<DTModel>& models);

}  // namespace LibraryList
}  // namespace kelmora
