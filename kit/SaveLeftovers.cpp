/*
 * Removes temporaries of a saved file: it lists names starting with the file name, keeps those of
 * exactly six letters or digits after one more dot, and deletes the regular ones old enough.
 */
#include "SaveLeftovers.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

#include <sys/stat.h>

namespace kelmora {

int SaveLeftovers::remove(const QString& folder, const QString& fileName,
                          std::chrono::seconds olderThan) {
    // The name is escaped so its own dots stay literal: for "a.json", "a.json.Xy12z9" matches,
    // while "a.json.bak" and "a.json.Xy12z9.old" do not.
    const QRegularExpression temporary(
        QStringLiteral("^%1\\.[A-Za-z0-9]{6}$").arg(QRegularExpression::escape(fileName)));
    const QDir dir(folder);
    const QStringList names =
        dir.entryList({fileName + QStringLiteral(".*")}, QDir::Files | QDir::Hidden | QDir::System);
    const qint64 now = QDateTime::currentSecsSinceEpoch();
    int removed = 0;
    for (const QString& name : names) {
        if (!temporary.match(name).hasMatch()) continue;
        const QString path = dir.filePath(name);
        struct stat st {};
        // lstat does not follow links, so a symlink named like a temporary is skipped, never its
        // target removed.
        if (::lstat(QFile::encodeName(path).constData(), &st) != 0 || !S_ISREG(st.st_mode))
            continue;
        if (now - qint64(st.st_mtim.tv_sec) < olderThan.count()) continue;
        if (QFile::remove(path)) ++removed;
    }
    return removed;
}

int SaveLeftovers::remove(const QString& folder, const QStringList& fileNames,
                          std::chrono::seconds olderThan) {
    int removed = 0;
    for (const QString& name : fileNames) removed += remove(folder, name, olderThan);
    return removed;
}

}  // namespace kelmora
