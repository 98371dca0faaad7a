#include "AudioLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <array>

#include "kit/ProjectFolder.h"

namespace kelmora::AudioLibrary {

bool isMusicBedCopy(const QString& fileName) {
    static const QRegularExpression copy(QStringLiteral("^music_[0-9A-Fa-f]{6}\\.[^.]+$"));
    return copy.match(fileName).hasMatch();
}

bool isClip(const QString& fileName) {
    static const std::array<QLatin1String, 3> inputPrefixes = {
        QLatin1String("ref_"), QLatin1String("cbref_"), QLatin1String("tlmusic_")};
    if (fileName.startsWith(QLatin1Char('.'))) return false;
    const QString ext = QFileInfo(fileName).suffix().toLower();
    if (ext != QLatin1String("wav") && ext != QLatin1String("mp3")) return false;
    for (const QLatin1String& prefix : inputPrefixes)
        if (fileName.startsWith(prefix, Qt::CaseSensitive)) return false;
    return !isMusicBedCopy(fileName);
}

QStringList list(const QString& folder) {
    QStringList clips = ProjectFolder::newestFirst(folder, isClip);
    // Regular files only (a link may lead to a pipe or a device, which reading would block on).
    clips.removeIf([](const QString& path) { return !QFileInfo(path).isFile(); });
    return clips;
}

std::optional<QString> copyInput(const QString& source, const QString& folder,
                                 const QString& prefix, const QString& defaultExtension) {
    // A pipe or a device would never end the copy.
    if (!QFileInfo(source).isFile()) return std::nullopt;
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

bool looksLikeAudio(const QString& path) {
    if (!QFileInfo(path).isFile()) return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return false;
    const QByteArray head = file.read(12);
    const auto at = [&head](qsizetype offset, const char* magic) {
        return head.mid(offset, qsizetype(qstrlen(magic))) == magic;
    };
    if ((at(0, "RIFF") || at(0, "RF64")) && at(8, "WAVE")) return true;
    if (at(0, "FORM") && (at(8, "AIFF") || at(8, "AIFC"))) return true;
    if (at(0, "fLaC") || at(0, "OggS") || at(0, "ID3")) return true;
    if (at(4, "ftyp")) return true;  // MPEG-4 audio (M4A)
    // An MPEG audio frame (MP3) or an ADTS frame (AAC): eleven set sync bits.
    return head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0;
}

}  // namespace kelmora::AudioLibrary
