#pragma once
// Reads what the studio model shows of the store (the project list and one project's history)
// on a worker thread. A manifest that has not changed since the last read (same file, size and
// times) is not decoded again: the entries of that read are handed out once more. A manifest
// that only gained entries in front of what was read last (as every save writes it) has only
// those entries decoded, and its old bytes only pass through a small buffer to be compared
// with the last read's; the whole file is held in memory only when it is decoded whole.

#include <QList>
#include <QMutex>
#include <QStringList>
#include <QThreadPool>
#include <functional>
#include <future>
#include <optional>

#include "GenerationService.h"

namespace kelmora {

class HistoryReader {
public:
    // The old bytes are compared by hashes of blocks of this size counted back from the end of
    // the file, so the blocks of an earlier read stay the same blocks however many entries are
    // written in front of them.
    static constexpr qsizetype hashBlock = 256 * 1024;

    struct Result {
        QStringList projects;
        // The project's entries; empty for a missing or unreadable manifest.
        QList<StoredGeneration> history;
        // The manifest was unchanged since the last read, so nothing was decoded.
        bool reused = false;
        // Only the entries added in front of the last read were decoded.
        bool incremental = false;
        // The manifest exists but could not be read or decoded (a symbolic link, bytes that
        // are no manifest); its history is empty.
        bool unreadable = false;
        // Another read of the same manifest, as it then was, was going on: its result is this
        // one's too (the same list), nothing was read twice.
        bool shared = false;
    };

    // A manifest at least this big, decoded whole, has its newest entries handed out ahead.
    static constexpr qsizetype aheadFrom = 1024 * 1024;
    // How many entries are handed out ahead: a first screen of a history's tiles.
    static constexpr qint64 aheadCount = 40;
    // The newest entries are looked for in this much of the file's start, read before the
    // rest of it; entries too long to fit are found once the whole file is read.
    static constexpr qsizetype aheadBytes = 256 * 1024;
    // Called on the reading thread with the newest entries of a big manifest that is decoded
    // whole, before the rest is read and decoded, so what shows them first can start on them.
    // Only a look ahead: the read's result may still turn out empty or unreadable.
    using Ahead = std::function<void(const QList<StoredGeneration>& newest)>;

    // Where reads run: two threads apart from Qt's shared pool, so reading a big history never
    // holds up the raster engine's helpers there. They keep the window's priority: a read
    // starved of a core while it faults in fresh memory holds the window up far longer.
    static QThreadPool& pool();

    // Blocking file work: call it on a worker thread. Reads may overlap; a read of a manifest
    // that another read is already reading, unchanged since that one began, waits for that
    // read and hands out its result (a run's entry and its history are read at once). A read
    // handing newest entries ahead never waits: it reads for itself.
    Result read(const GenerationService& service, const QString& project, const Ahead& ahead = {});
    // The same for the history alone; `projects` stays empty.
    Result readHistory(const GenerationStore& store, const QString& project,
                       const Ahead& ahead = {});

    // Whether the last read was of the manifest at `path` (as GenerationStore::manifestURL
    // names it), so reading it again decodes at most what was added since.
    bool lastReadWas(const QString& path) const;
    // Whether the last read was of that manifest as `stamp` finds it.
    bool lastReadWas(const QString& path, const ManifestStamp& stamp) const;

private:
    // What the last read found, as the next read compares with it.
    struct Last {
        QList<StoredGeneration> history;
        // The read's bytes after the list's opening: their length and hash.
        qsizetype tailSize = 0;
        size_t tailHash = 0;
    };

    // A read going on, for reads of the same manifest unchanged since it began.
    struct Running {
        QString path;
        ManifestStamp stamp;
        std::shared_future<Result> result;
    };

    // Reads the manifest at `path` (as of `stamp`), given what the last read found, and
    // keeps what it found for the next.
    Result readFresh(const QString& path, const std::optional<ManifestStamp>& stamp,
                     const Last& last, const Ahead& ahead);

    mutable QMutex m_mutex;
    std::optional<Running> m_running;
    QString m_path;
    std::optional<ManifestStamp> m_stamp;
    Last m_last;
    bool m_unreadable = false;
};

}  // namespace kelmora
