#pragma once
// The folder of a project under the projects root, for the studios that list and change the
// files in it (audio clips, video clips, input copies). A project name is a single folder name:
// "", ".", "..", names holding a separator or a NUL character, names starting with ":" (Qt
// reads those as resource paths), and names whose folder resolves
// (through links) outside the root give none, so nothing is ever listed, copied or deleted
// outside the projects root.

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kelmora::ProjectFolder {

// <root>/<project>; the folder need not exist yet.
std::optional<QString> resolve(const QString& root, const QString& project);

// The same under AppPaths::projectsRoot().
std::optional<QString> current(const QString& project);

// A file inside a project folder, by its bare name (FileNaming::isBareName); none otherwise.
std::optional<QString> file(const QString& folder, const QString& name);

// The canonical form of a path that may not exist yet: made absolute, its nearest existing
// ancestor resolved through links, the rest appended as written, "." and ".." gone.
QString canonicalOrPlanned(const QString& path);

// The files directly inside the folder whose names `keep` accepts, as absolute paths, newest
// first; a file whose date cannot be read sorts last. A folder that cannot be listed gives
// nothing. The studios' clip libraries are listed this way.
QStringList newestFirst(const QString& folder, const std::function<bool(const QString&)>& keep);

}  // namespace kelmora::ProjectFolder
