#pragma once
// What one model row shows for a checkpoint, without widgets: its state, the marks beside its
// name, the status line under it, the progress text of a running download and which actions it
// offers. The row view draws exactly these records.
//
//     const ModelFit fit;
//     ModelRowRules::statusLine(model, fit).text;       // "downloading… 512 MB"
//     ModelRowRules::progressText(model);               // "part 2/3 · 41% · 3.2 GB / 7.8 GB"

#include <QColor>
#include <QList>
#include <QString>
#include <optional>

#include "ModelFit.h"
#include "engine/core/DTModel.h"

namespace kelmora {

// Where a checkpoint stands, first match wins: a running download, a failed one, on disk, or
// only offered by the engine. Any other engine status counts as none.
enum class ModelRowState { downloading, failed, downloaded, available };

// The buttons a row offers. A failed download offers what a downloaded or an available row
// offers, so it can be tried again (or deleted when an older copy is on disk).
enum class ModelRowActions { cancel, markAndDelete, download };

// A small coloured mark after the name ("18+", "NON-COMMERCIAL", "FITS").
struct RowBadge {
    QString text;
    QColor color;
    QString help;  // empty: no tooltip
    bool operator==(const RowBadge&) const = default;
};

// The line under the name.
struct RowStatusLine {
    QString text;
    QColor color;
    QString help;  // empty: no tooltip
    bool operator==(const RowStatusLine&) const = default;
};

namespace ModelRowRules {

// The grey of the rows' status and progress lines: small text, so it keeps at least 4.5:1
// against the panel and a highlighted row (the dim text token at half strength does not).
inline const QColor statusGrey = QColor::fromRgbF(0.957f, 0.955f, 0.976f, 0.66f);

// A downloading row while the engine does not answer: nothing moves and nothing can be
// cancelled until the engine is back and its list says where the download stands.
inline const QString engineOfflineText = QStringLiteral("engine offline");

// The texts of the licence mark.
inline const QString nonCommercialText = QStringLiteral("NON-COMMERCIAL");
inline const QString nonCommercialHelp =
    QStringLiteral("This model's licence forbids or restricts commercial use.");

ModelRowState state(const DTModel& model);
ModelRowActions actions(const DTModel& model);

// "18+" when marked, "NON-COMMERCIAL" for a restricted licence, then the memory badge for a
// row that is neither on disk nor downloading (when the name gives an estimate).
QList<RowBadge> badges(const DTModel& model, bool markedNSFW, const ModelFit& fit);

RowStatusLine statusLine(const DTModel& model, const ModelFit& fit);

// An amount of megabytes as the progress text writes it: "1023 MB", "1.5 GB".
QString sizeText(qint64 mb);

// The progress of a running download, shown once at least 1 MB has arrived: an optional
// "part 2/3 · " for a download in several files, the percentage when there is one, then the
// size so far and, when known, " / " and the total. None below 1 MB.
std::optional<QString> progressText(const DTModel& model);

// The row's Download button asks first ("Before you download") for a restricted licence or a
// model too heavy for this computer.
bool needsWarning(const DTModel& model, const ModelFit& fit);

}  // namespace ModelRowRules
}  // namespace kelmora
