#include "AudioLibrary.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QUuid>
#include <array>
#include <optional>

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

namespace {

std::optional<QString> copyInputAs(const QString& source, const QString& folder,
                                   const QString& prefix, const QString& ext) {
    // A pipe or a device would never end the copy.
    if (!QFileInfo(source).isFile()) return std::nullopt;
    const QString name = prefix +
                         QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().left(6) +
                         QLatin1Char('.') + ext;
    if (!QDir().mkpath(folder)) return std::nullopt;
    // QFile::copy never replaces an existing file.
    if (!QFile::copy(source, QDir(folder).filePath(name))) return std::nullopt;
    return name;
}

}  // namespace

std::optional<QString> copyInput(const QString& source, const QString& folder,
                                 const QString& prefix, const QString& defaultExtension) {
    const QString ext = QFileInfo(source).suffix();
    return copyInputAs(source, folder, prefix, ext.isEmpty() ? defaultExtension : ext);
}

std::optional<QString> copyVoiceSample(const QString& source, const QString& folder,
                                       const QString& prefix) {
    QString ext = QFileInfo(source).suffix();
    if (ext.isEmpty()) ext = QStringLiteral("wav");
    // The Video studio takes every .mp4 of the project for a clip of its own.
    if (ext.compare(QLatin1String("mp4"), Qt::CaseInsensitive) == 0) ext = QStringLiteral("m4a");
    return copyInputAs(source, folder, prefix, ext);
}

namespace {

// One box of an MPEG-4 (ISO base media or QuickTime) file: its type and where its contents lie.
struct Mp4Box {
    QByteArray type;
    qint64 body = 0;  // the first byte after the header
    qint64 end = 0;   // the first byte after the box
};

// The box that starts at `at`, which must end by `limit`; none when its header is cut short or
// its size does not fit (the file is broken there).
std::optional<Mp4Box> mp4BoxAt(QFile& file, qint64 at, qint64 limit) {
    if (at + 8 > limit || !file.seek(at)) return std::nullopt;
    const QByteArray head = file.read(8);
    if (head.size() != 8) return std::nullopt;
    const auto bigEndian = [](const QByteArray& bytes, qsizetype from, int count) {
        quint64 v = 0;
        for (int i = 0; i < count; ++i) v = (v << 8) | uchar(bytes[from + i]);
        return v;
    };
    quint64 size = bigEndian(head, 0, 4);
    qint64 headerSize = 8;
    if (size == 1) {  // the size follows in 64 bits
        const QByteArray large = file.read(8);
        if (large.size() != 8) return std::nullopt;
        size = bigEndian(large, 0, 8);
        headerSize = 16;
    } else if (size == 0) {  // up to the end
        size = quint64(limit - at);
    }
    if (size < quint64(headerSize) || size > quint64(limit - at)) return std::nullopt;
    return Mp4Box{head.mid(4, 4), at + headerSize, at + qint64(size)};
}

// The boxes directly inside [from, to), in order, until `visit` returns false or a box is
// broken. `budget` bounds the boxes looked at over the whole file, so a file of countless tiny
// boxes is given up on quickly.
template <typename Visit>
void eachMp4Box(QFile& file, qint64 from, qint64 to, int& budget, Visit&& visit) {
    for (qint64 at = from; at < to && budget > 0; --budget) {
        const std::optional<Mp4Box> box = mp4BoxAt(file, at, to);
        if (!box || !visit(*box)) return;
        at = box->end;
    }
}

// Bytes of a box's contents; empty when they cannot all be read.
QByteArray mp4BoxBytes(QFile& file, const Mp4Box& box, qint64 offset, qint64 count) {
    if (box.body + offset + count > box.end || !file.seek(box.body + offset)) return {};
    const QByteArray bytes = file.read(count);
    return bytes.size() == count ? bytes : QByteArray();
}

// Whether an MPEG-4 file plays as sound alone: it has a sound track and no picture track that
// plays (a disabled picture track, such as the chapter pictures of a podcast, is not shown).
// Only the boxes' headers and the tracks' handler types are read: moov → trak → tkhd, and
// mdia → hdlr; the media data is skipped.
bool mp4IsSoundOnly(QFile& file) {
    const qint64 size = file.size();
    int budget = 4096;
    const std::optional<Mp4Box> first = mp4BoxAt(file, 0, size);
    if (!first || first->type != "ftyp") return false;
    bool sound = false;
    bool picture = false;
    eachMp4Box(file, 0, size, budget, [&](const Mp4Box& top) {
        if (top.type != "moov") return true;
        eachMp4Box(file, top.body, top.end, budget, [&](const Mp4Box& trak) {
            if (trak.type != "trak") return true;
            bool enabled = true;
            QByteArray handler;
            eachMp4Box(file, trak.body, trak.end, budget, [&](const Mp4Box& part) {
                if (part.type == "tkhd") {
                    // Version, then 24 bits of flags: 1 is "track enabled".
                    const QByteArray flags = mp4BoxBytes(file, part, 3, 1);
                    if (!flags.isEmpty()) enabled = uchar(flags[0]) & 0x01;
                } else if (part.type == "mdia") {
                    eachMp4Box(file, part.body, part.end, budget, [&](const Mp4Box& m) {
                        if (m.type != "hdlr") return true;
                        // Version and flags, a predefined word, then the handler type.
                        handler = mp4BoxBytes(file, m, 8, 4);
                        return false;
                    });
                }
                return true;
            });
            if (handler == "soun") sound = true;
            if (handler == "vide" && enabled) picture = true;
            return true;
        });
        return false;  // one movie per file
    });
    return sound && !picture;
}

}  // namespace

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
    // MPEG-4 audio (M4A); an MP4 or MOV video is of the same family, and counts only when it
    // holds sound and no picture.
    if (at(4, "ftyp")) return mp4IsSoundOnly(file);
    // An MPEG audio frame (MP3) or an ADTS frame (AAC): eleven set sync bits.
    return head.size() >= 2 && uchar(head[0]) == 0xFF && (uchar(head[1]) & 0xE0) == 0xE0;
}

}  // namespace kelmora::AudioLibrary
