#include "SetAside.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kelmora {

std::optional<QString> setUnreadableFileAside(const QString& path) {
    const QFileInfo info(path);
    // Something that is not a plain file (a folder in its place) is not ours to move.
    if (!info.isFile()) return std::nullopt;
    const QString stamp =
        QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmss"));
    QString target;
    for (int n = 1; target.isEmpty() || QFileInfo::exists(target); ++n) {
        const QString suffix = n == 1 ? QString() : QStringLiteral("-%1").arg(n);
        target = info.dir().filePath(
            QStringLiteral("%1.unreadable-%2%3.json").arg(info.completeBaseName(), stamp, suffix));
    }
    // A rename keeps the bytes, and the file's permissions, exactly as they were.
    if (!QFile::rename(path, target)) return std::nullopt;
    return target;
}

}  // namespace kelmora
