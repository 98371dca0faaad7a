// GenerationStore: reading, decoding and extending manifest.json.

#include <QDir>
#include <QFile>
#include <QHash>
#include <QJsonDocument>
#include <QMutex>
#include <QSaveFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "ByteOrderMark.h"
#include "GenerationStore.h"
#include "ManifestScanner.h"
#include "ReadStep.h"
#include "SaveLeftovers.h"

namespace kelmora {

namespace {

const QString manifestName = QStringLiteral("manifest.json");

ManifestStamp stampOf(const struct stat& st) {
    ManifestStamp s;
    s.exists = true;
    s.device = quint64(st.st_dev);
    s.inode = quint64(st.st_ino);
    s.size = qint64(st.st_size);
    s.modifiedNs = qint64(st.st_mtim.tv_sec) * 1'000'000'000 + st.st_mtim.tv_nsec;
    s.changedNs = qint64(st.st_ctim.tv_sec) * 1'000'000'000 + st.st_ctim.tv_nsec;
    return s;
}

std::optional<ManifestStamp> stampAt(const QString& path) {
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return ManifestStamp{};
        return std::nullopt;
    }
    return stampOf(st);
}

[[noreturn]] void readError(const QString& path, int error) {
    throw StoreError(QStringLiteral("Cannot read %1: %2").arg(path, qt_error_string(error)));
}

// A manifest's bytes and the stamp of the very file they were read from.
struct ManifestFile {
    bool exists = false;
    QByteArray bytes;
    ManifestStamp stamp;
};

[[noreturn]] void linkError(const QString& path) {
    throw StoreError(QStringLiteral("Cannot use %1: it is a symbolic link, so the project's "
                                    "history is neither read nor written through it.")
                         .arg(path));
}

// One open, one fstat and reads straight into a buffer of the file's size. A manifest that is a
// symbolic link is refused: reading or writing through it would reach a file outside the
// project.
ManifestFile readFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0) {
        // A project "folder" that is a file has no manifest either.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        if (errno == ELOOP) linkError(path);
        readError(path, errno);
    }
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat st {};
    if (::fstat(fd, &st) != 0) readError(path, errno);
    if (!S_ISREG(st.st_mode)) readError(path, EISDIR);
    ManifestFile file;
    file.exists = true;
    file.stamp = stampOf(st);
    // One byte more than the size, so a file that grew meanwhile is noticed.
    file.bytes.resize(qsizetype(st.st_size) + 1);
    qsizetype filled = 0;
    for (;;) {
        if (filled == file.bytes.size()) file.bytes.resize(file.bytes.size() * 2 + 4096);
        const ssize_t n = ::read(fd, file.bytes.data() + filled,
                                 size_t(std::min(file.bytes.size() - filled, kReadStep)));
        if (n < 0) {
            if (errno == EINTR) continue;
            readError(path, errno);
        }
        if (n == 0) break;
        filled += n;
    }
    file.bytes.truncate(filled);
    if (filled != st.st_size) {
        // Written in place while we read: what was read is not what the stamp describes.
        file.stamp = {};
        file.stamp.exists = true;
    }
    return file;
}

qsizetype firstNonSpace(const QByteArray& bytes) {
    qsizetype i = 0;
    while (i < bytes.size() &&
           (bytes[i] == ' ' || bytes[i] == '\n' || bytes[i] == '\r' || bytes[i] == '\t'))
        ++i;
    return i;
}

// The general reader, for manifests the quick one leaves alone: any JSON, and the error with
// the path of the first fault.
QList<StoredGeneration> decodeGeneral(const QByteArray& bytes, qint64 limit) {
    const qsizetype first = firstNonSpace(bytes);
    if (first < bytes.size() && bytes[first] == '[') {
        // Parsed as it is; the shared parser wraps the bytes (it takes any value at the top),
        // which copies the whole file.
        QJsonParseError error{};
        const QJsonDocument doc =
            QJsonDocument::fromJson(json::escapeByteOrderMarks(bytes), &error);
        if (error.error == QJsonParseError::NoError && doc.isArray()) {
            const QJsonArray array = doc.array();
            const qsizetype n = limit < 0 ? array.size() : std::min<qsizetype>(array.size(), limit);
            QList<StoredGeneration> entries;
            entries.reserve(n);
            for (qsizetype i = 0; i < n; ++i)
                entries.append(json::Codec<StoredGeneration>::decode(
                    array.at(i), QStringLiteral("$[%1]").arg(i)));
            return entries;
        }
    }
    // Not JSON, or not a list: the shared reader words the error.
    QList<StoredGeneration> entries = json::decode<QList<StoredGeneration>>(bytes);
    if (limit >= 0 && entries.size() > limit) entries.resize(limit);
    return entries;
}

// The manifests this process last wrote or checked in the stored form, by path, with the
// stamp of the file as it was then. Consulted and changed only under the project's lock.
struct StoredForms {
    QMutex mutex;
    QHash<QString, ManifestStamp> stamps;

    static StoredForms& instance() {
        static StoredForms forms;
        return forms;
    }
    bool trusts(const QString& path, const ManifestStamp& stamp) {
        QMutexLocker lock(&mutex);
        auto it = stamps.constFind(path);
        return it != stamps.constEnd() && *it == stamp;
    }
    void remember(const QString& path, const std::optional<ManifestStamp>& stamp) {
        QMutexLocker lock(&mutex);
        if (stamp && stamp->exists)
            stamps.insert(path, *stamp);
        else
            stamps.remove(path);
    }
};

// True when the bytes decode and are exactly encodeManifest of what they decode to.
bool isStoredForm(const QByteArray& bytes) {
    ManifestScanner::Options options;
    options.keepEntries = false;
    options.checkStoredForm = true;
    const auto scan = ManifestScanner::scan(bytes, options);
    return scan && scan->storedForm;
}

}  // namespace

// ---- reading ---------------------------------------------------------------------------------

QByteArray GenerationStore::encodeManifest(const QList<StoredGeneration>& entries) {
    return json::prettyBytes(json::encode(entries));
}

QList<StoredGeneration> GenerationStore::decodeManifest(const QByteArray& bytes, qint64 limit) {
    ManifestScanner::Options options;
    options.limit = limit;
    // A big history is decoded in runs of entries on several threads: most of a decode's time
    // goes into first touches of the memory it fills, which threads take in parallel.
    if (limit < 0) options.pieces = ManifestScanner::piecesFor(bytes.size(), 256 * 1024);
    if (auto scan = ManifestScanner::scan(bytes, options)) return std::move(scan->entries);
    return decodeGeneral(bytes, limit);
}

QList<StoredGeneration> GenerationStore::readManifest(const QString& project, qint64 limit) const {
    const ManifestFile file = readFile(manifestURL(project));
    if (!file.exists) return {};
    return decodeManifest(file.bytes, limit);
}

std::optional<ManifestStamp> GenerationStore::manifestStamp(const QString& project) const {
    return stampAt(manifestURL(project));
}

// ---- writing ---------------------------------------------------------------------------------

void GenerationStore::refuseLinkedManifest(const QString& projectDir) {
    const QString path = QDir::cleanPath(QDir(projectDir).filePath(manifestName));
    struct stat st {};
    if (::lstat(QFile::encodeName(path).constData(), &st) == 0 && S_ISLNK(st.st_mode))
        linkError(path);
}

void GenerationStore::prependEntry(const QString& projectDir, const StoredGeneration& entry) {
    prependEntries(projectDir, {entry});
}

void GenerationStore::prependEntries(const QString& projectDir,
                                     const QList<StoredGeneration>& newEntries) {
    if (newEntries.isEmpty()) return;
    ProjectLock lock(projectDir);
    const QString path = QDir::cleanPath(QDir(projectDir).filePath(manifestName));
    StoredForms& forms = StoredForms::instance();

    // An existing manifest that cannot be read or decoded throws here, before anything is
    // written.
    const ManifestFile current = readFile(path);
    const QByteArray added = encodeManifest(newEntries);
    static constexpr QByteArrayView emptyList = "[\n]\n";
    static constexpr QByteArrayView listEnd = "\n]\n";

    // The bytes to write, in pieces; the existing entries are written as they are whenever
    // they are in the stored form.
    QByteArray whole;
    QByteArrayView head, tail;
    bool resultStored = false;
    if (!current.exists || current.bytes == emptyList) {
        head = added;
        resultStored = isStoredForm(added);
    } else if (current.bytes.startsWith("[\n") && current.bytes.endsWith(listEnd) &&
               (forms.trusts(path, current.stamp) || isStoredForm(current.bytes))) {
        // "[\n<new entry>" + ",\n" + "<old entries>\n]\n"
        head = QByteArrayView(added).chopped(listEnd.size());
        tail = QByteArrayView(current.bytes).sliced(2);
        resultStored = isStoredForm(added);
    } else {
        QList<StoredGeneration> entries = newEntries;
        entries.append(decodeManifest(current.bytes));
        whole = encodeManifest(entries);
        head = whole;
    }

    // Temporaries of a writer killed half-way go now: every manifest writer holds the project's
    // lock, so none of them is still being written.
    SaveLeftovers::remove(projectDir, manifestName, std::chrono::seconds(0));
    // Checked again just before writing: QSaveFile would write through a link that appeared
    // after the read.
    refuseLinkedManifest(projectDir);
    QSaveFile out(path);
    bool written =
        out.open(QIODevice::WriteOnly) && out.write(head.data(), head.size()) == head.size();
    if (written && !tail.isEmpty())
        written = out.write(",\n", 2) == 2 && out.write(tail.data(), tail.size()) == tail.size();
    if (!written || !out.commit()) {
        forms.remember(path, std::nullopt);
        throw StoreError(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    }
    // Still under the lock: the file is the one just written.
    forms.remember(path, resultStored ? stampAt(path) : std::nullopt);
}

}  // namespace kelmora
