#include "AudioLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>
#include <array>

#include "kit/ProjectFolder.h"

namespace kelmora::AudioLibrary {

bool isClip(const QString& fileName) {
    static const std::array<QLatin1String, 4> inputPrefixes = {
        QLatin1String("ref_"), QLatin1String("cbref_"), QLatin1String("music_"),
        QLatin1String("tlmusic_")};
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext != QLatin1String("wav") && ext != QLatin1String("mp3")) return false;
    for (const QLatin1String& prefix : inputPrefixes)
        if (fileName.startsWith(prefix, Qt::CaseSensitive)) return false;
    return true;
}

QStringList list(const QString& folder) {
    return ProjectFolder::newestFirst(folder, isClip);
}

std::optional<QString> copyInput(const QString& source, const QString& folder,
                                 const QString& prefix, const QString& defaultExtension) {
    QString ext = QFileInfo(source).suffix();
    if (ext.isEmpty()) ext = defaultExtension;
    const QString name = prefix +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6) +
                         QLatin1Char('.') + ext;
    if (!QDir().mkpath(folder)) return std::nullopt;
    // QFile::copy never replaces an existing file.
    if (!QFile::copy(source, QDir(folder).filePath(name))) return std::nullopt;
    return name;
}

}  // namespace kelmora::AudioLibrary
