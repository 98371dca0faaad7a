/*
 * Maps project names to folders under a root and refuses any folder that ends up outside that
 * root. resolve first checks the name's text, then compares the canonicalOrPlanned forms of the
 * root and the folder, which catches links that lead out of the root. file and newestFirst then
 * work on a folder that resolve gave.
 */
#include "ProjectFolder.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <algorithm>

#include "AppPaths.h"
#include "FileNaming.h"

namespace kelmora::ProjectFolder {

namespace {

// Checks only the text of the name; links are handled by resolve.
bool isFolderName(const QString& name) {
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") &&
           !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')) &&
           !name.contains(QChar(0)) && !name.startsWith(QLatin1Char(':'));
}

}  // namespace

std::optional<QString> resolve(const QString& root, const QString& project) {
    if (root.isEmpty() || !isFolderName(project)) return std::nullopt;
    // The path handed back is the cleaned root plus the name as given, not its canonical form.
    const QString folder = QDir::cleanPath(root) + QLatin1Char('/') + project;
    const QString canonicalRoot = canonicalOrPlanned(root);
    const QString canonicalFolder = canonicalOrPlanned(folder);
    // Requiring the slash after the root turns away the root itself and any sibling that shares
    // its prefix. For example, with root /data/proj, a link resolving to /data/projects/x would
    // pass a bare prefix test but fails this one.
    if (!canonicalFolder.startsWith(canonicalRoot + QLatin1Char('/'))) return std::nullopt;
    return folder;
}

std::optional<QString> current(const QString& project) {
    return resolve(AppPaths::projectsRoot(), project);
}

std::optional<QString> file(const QString& folder, const QString& name) {
    if (!FileNaming::isBareName(name)) return std::nullopt;
    return folder + QLatin1Char('/') + name;
}

QStringList newestFirst(const QString& folder, const std::function<bool(const QString&)>& keep) {
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    struct File {
        QString path;
        QDateTime modified;
    };
    QList<File> files;
    for (const QFileInfo& info : entries)
        if (keep(info.fileName())) files.append({info.absoluteFilePath(), info.lastModified()});
    // stable_sort keeps listing order among files with equal times. Files with an invalid date go
    // after every file with a valid one.
    std::stable_sort(files.begin(), files.end(), [](const File& a, const File& b) {
        if (a.modified.isValid() != b.modified.isValid()) return a.modified.isValid();
        return a.modified > b.modified;
    });
    QStringList out;
    for (const File& f : files) out.append(f.path);
    return out;
}

QString canonicalOrPlanned(const QString& path) {
    QString existing = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    QStringList rest;
    // Walks up until some ancestor exists and keeps the missing tail. For example, /a/b/c with
    // only /a present ends with existing = /a and rest = [b, c].
    while (!QFileInfo::exists(existing)) {
        const QFileInfo info(existing);
        const QString parent = info.path();
        // At the file system root the parent equals the path, which stops the loop even when
        // nothing exists.
        if (parent == existing) break;
        rest.prepend(info.fileName());
        existing = parent;
    }
    QString canonical = QFileInfo(existing).canonicalFilePath();
    // canonicalFilePath is empty when resolving fails, and then the cleaned absolute path is kept
    // as written.
    if (canonical.isEmpty()) canonical = existing;
    for (const QString& part : rest) canonical += QLatin1Char('/') + part;
    return QDir::cleanPath(canonical);
}

}  // namespace kelmora::ProjectFolder
