#pragma once
// Reads what the studio model shows of the store (the project list and one project's history)
// on a worker thread. A manifest that has not changed since the last read (same file, size and
// times) is not decoded again: the entries of that read are handed out once more.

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
    };

    // Blocking file work: call it on a worker thread. Reads may overlap.
    Result read(const GenerationService& service, const QString& project);

private:
    // The last read: which manifest, its stamp before reading, and what it held.
    QMutex m_mutex;
    QString m_path;
    std::optional<ManifestStamp> m_stamp;
    QList<StoredGeneration> m_history;
};

}  // namespace kelmora
