#pragma once
// The user's own folder for short-lived files the studio hands to the local engine (a rasterized
// sketch, a mask). It is never the shared temporary folder itself: there another account could
// plant a file or a link under a name we are about to write. The folder is "kelmora" under the
// user's runtime folder, or "kelmora-<uid>" under the temporary folder when there is no runtime
// folder; it is made with mode 0700 when missing, and used only when it is a real folder (not a
// link) owned by this user that nobody else can enter. Files in it are created with unique
// names that did not exist before (QTemporaryFile), and removed by whoever made them.
//
//     const auto dir = PrivateTempDir::path();      // none: nowhere safe to write
//     QTemporaryFile file(*dir + u"/kelmora-sketch-XXXXXX.png"_s);

#include <QString>
#include <optional>

namespace kelmora {

namespace PrivateTempDir {

// The folder, made private when needed; none when it cannot be made or trusted.
std::optional<QString> path();
// The same rules for a folder named `name` inside `base` (tests).
std::optional<QString> in(const QString& base, const QString& name);

// Writes `bytes` to a new file named after `nameTemplate` (which holds "XXXXXX") in the folder,
// readable and writable by the user only, and returns its path; none on any failure (nothing
// is left behind then).
std::optional<QString> writeNew(const QString& folder, const QString& nameTemplate,
                                const QByteArray& bytes);

}  // namespace PrivateTempDir

}  // namespace kelmora
