#pragma once
// What the studios say of a file the user chose that has since been moved or deleted outside the
// studio (a start image, a reference, a brand logo): the file's name, quoted, and why it is not
// used, worded alike everywhere.
//
//     GoneFile::refusal(u"The start image"_qs, path)
//         → The start image "still.png" is no longer there (moved or deleted?) — choose it again.
//     GoneFile::label(path) → still.png — no longer there

#include <QString>
#include <QStringView>

namespace kelmora::GoneFile {

// The words after the file: why it is not used and what to do.
inline constexpr QStringView reason = u"is no longer there (moved or deleted?) — choose it again";

// A refusal naming the file by its name alone: `what` (its part, "The reference"), the name in
// quotes, the reason, then `end` (where to choose it again, or only the full stop).
QString refusal(const QString& what, const QString& path, QStringView end = u".");

// The file's name as a row or button that shows the chosen file reads once it has gone.
QString label(const QString& path);

}  // namespace kelmora::GoneFile
