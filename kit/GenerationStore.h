#pragma once
// Project folders under the projects root and their manifest.json, shared with the engine.

#include <QDateTime>
#include <QList>
#include <QString>
#include <functional>
#include <optional>
#include <stdexcept>

#include "Hash.h"
#include "Json.h"
#include "Models.h"

namespace kelmora {

// One manifest entry.
struct StoredGeneration {
    QString id;
    QString file;
    QString project;
    QString prompt;
    std::optional<QString> negativePrompt;
    int width = 0;
    int height = 0;
    std::optional<int> steps;
    std::optional<double> guidance;
    qint64 seed = 0;
    QString modelID;
    QString providerID;
    std::optional<double> costUSD;
    double elapsed = 0;
    QDateTime createdAt;

    bool operator==(const StoredGeneration&) const = default;
    static StoredGeneration fromJson(const json::Object& o);
    QJsonObject toJson() const;
};
size_t qHash(const StoredGeneration& v, size_t seed = 0);

// Which file a manifest is and when it last changed. Writers replace the whole file (QSaveFile)
// rather than edit it, so two reads that see the same stamp saw the same bytes.
struct ManifestStamp {
    bool exists = false;
    quint64 device = 0;
    quint64 inode = 0;
    qint64 size = 0;
    qint64 modifiedNs = 0;  // nanoseconds since the epoch
    qint64 changedNs = 0;   // last status change, nanoseconds since the epoch

    bool operator==(const ManifestStamp&) const = default;
};

// A picture a tool already wrote into a project folder, to be recorded in its history.
struct ToolImage {
    QString fileName;
    int width = 0;
    int height = 0;
    QString label;
};

// A file-system failure of the store, with the path and what went wrong.
class StoreError : public std::runtime_error {
public:
    explicit StoreError(const QString& message) : std::runtime_error(message.toStdString()) {}
    QString message() const { return QString::fromStdString(what()); }
};

// The picture was written into its project folder, but its entry could not be added to the
// project's manifest (the manifest cannot be read or decoded, or the write failed). The picture
// stays where it is and the manifest as it was; the message says so, naming the file.
class UnlistedImageError : public StoreError {
public:
    UnlistedImageError(const QString& project, const QString& fileName, const QString& reason);
    const QString& project() const { return m_project; }
    const QString& fileName() const { return m_fileName; }

private:
    QString m_project;
    QString m_fileName;
};

// Holds an exclusive advisory lock (flock) on a project folder for its lifetime, and serialises
// writers inside this process as well. Every read-modify-write of a manifest, in the app and in
// the engine stand-in, happens under it.
class ProjectLock {
public:
    explicit ProjectLock(const QString& projectDir);
    ~ProjectLock();
    ProjectLock(const ProjectLock&) = delete;
    ProjectLock& operator=(const ProjectLock&) = delete;

private:
    QString m_dir;
    int m_fd = -1;
};

class GenerationStore {
public:
    explicit GenerationStore(QString root);

    const QString& root() const { return m_root; }
    // root/<sanitized name>; creates nothing.
    QString projectDir(const QString& project) const;
    QString manifestURL(const QString& project) const;

    // Newest first; empty when the manifest does not exist. Throws StoreError or
    // json::DecodeError when it exists but cannot be read or decoded. With a limit, at most that
    // many entries are decoded; the entries after them are only checked to be JSON.
    QList<StoredGeneration> readManifest(const QString& project, qint64 limit = -1) const;

    // The project's manifest as it is now (`exists` false when there is none); nothing when it
    // cannot be looked at. Never throws. Taken before a read, an equal stamp later means the
    // file has not changed since.
    std::optional<ManifestStamp> manifestStamp(const QString& project) const;

    // Writes the image bytes and prepends its entry. Throws StoreError when nothing was
    // written, UnlistedImageError when the image was written but its entry could not be added;
    // an unreadable manifest is left byte for byte as it was.
    StoredGeneration save(const GeneratedImage& image, const QString& id,
                          const QString& fileName) const;

    // Records a file a tool already wrote into the project folder.
    StoredGeneration registerImage(const QString& project, const QString& fileName, int width,
                                   int height, const QString& label, const QString& modelID,
                                   const QDateTime& createdAt) const;
    // Records several such files with one write of the manifest, as if each had been recorded
    // after the one before it (the last is the newest). Their entries in the given order. Throws
    // as registerImage; nothing is recorded when one name is not a bare file name.
    QList<StoredGeneration> registerImages(const QString& project, const QList<ToolImage>& images,
                                           const QString& modelID,
                                           const QDateTime& createdAt) const;

    // Folder names under the root plus "Genel", unique, in character-code order. Never fails.
    QStringList projects() const;

    // Encodes a manifest the way it is stored: pretty, sorted keys, unescaped "/".
    static QByteArray encodeManifest(const QList<StoredGeneration>& entries);
    // Decodes manifest bytes (at most `limit` entries, as readManifest). Throws
    // json::DecodeError with the path of the first fault.
    static QList<StoredGeneration> decodeManifest(const QByteArray& bytes, qint64 limit = -1);

    // Locks the project folder, reads its manifest, prepends the entry and writes the file
    // atomically (one sync, then the rename). Used by save/registerImage and by the engine
    // stand-in. The result is always encodeManifest of the new entry followed by the decoded
    // old ones; when the old bytes are in exactly that stored form, the new entry is put in
    // front of them rather than every entry being encoded again. Whether they are is checked
    // by decoding them, and that check is trusted only while the file is the very one this
    // process last wrote or checked (same device, inode, size, modification and change
    // times). A manifest that does not decode is never overwritten.
    static void prependEntry(const QString& projectDir, const StoredGeneration& entry);
    // The same for several entries at once, given newest first, in one write.
    static void prependEntries(const QString& projectDir, const QList<StoredGeneration>& entries);

    // Throws StoreError when the project's manifest is a symbolic link: the history is never
    // read or written through one, as it would reach a file outside the project.
    static void refuseLinkedManifest(const QString& projectDir);

private:
    QString m_root;
};

}  // namespace kelmora
