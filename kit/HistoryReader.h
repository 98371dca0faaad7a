#pragma once
// Reads what the studio model shows of the store (the project list and one project's history)
// on a worker thread. A manifest that has not changed since the last read (same file, size and
// times) is not decoded again: the entries of that read are handed out once more. A manifest
// that only gained entries in front of what was read last (as every save writes it) has only
// those entries decoded.

#include <QList>
#include <QMutex>
#include <QStringList>
#include <optional>

#include "GenerationService.h"

namespace kelmora {

class HistoryReader {
public:
    struct Result {
        QStringList projects;
        // The project's entries; empty for a missing or unreadable manifest.
        QList<StoredGeneration> history;
        // The manifest was unchanged since the last read, so nothing was decoded.
        bool reused = false;
        // Only the entries added in front of the last read were decoded.
        bool incremental = false;
    };

    // Blocking file work: call it on a worker thread. Reads may overlap.
    Result read(const GenerationService& service, const QString& project);

private:
    // The whole history when `bytes` are the last read's with entries added in front; nothing
    // otherwise. Called under the mutex.
    std::optional<QList<StoredGeneration>> readAdded(const QByteArray& bytes) const;

    // The last read: which manifest, its stamp before reading, and what it held.
    QMutex m_mutex;
    QString m_path;
    std::optional<ManifestStamp> m_stamp;
    QList<StoredGeneration> m_history;
    // The last read's bytes after the list's opening: their length and hash.
    qsizetype m_tailSize = 0;
    size_t m_tailHash = 0;
};

}  // namespace kelmora
