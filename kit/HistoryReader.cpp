#include "HistoryReader.h"

#include <QFile>
#include <QHashFunctions>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>
#include <cstring>
#include <exception>
#include <memory>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "ManifestScanner.h"
#include "ReadStep.h"
#include "WorkPool.h"

namespace kelmora {

namespace {

constexpr QByteArrayView listStart = "[\n";
constexpr QByteArrayView listEnd = "\n]\n";
// Seeds the hashes of the bytes already read; any fixed value does.
constexpr size_t tailSeed = 0x6b656c6d6f7261;
constexpr qsizetype block = HistoryReader::hashBlock;

// The hash of one block, the `k`-th counted back from the end of the file (0 is the last).
size_t blockHash(const char* data, qsizetype size, qsizetype k) {
    return qHash(QByteArrayView(data, size), tailSeed + size_t(k));
}

// The hash of a file's bytes from `start` to its end, `bytes` being the whole file: the sum of
// its blocks' hashes, blocks counted back from the end (the first one may be shorter).
size_t tailHashOf(QByteArrayView bytes, qsizetype start) {
    size_t sum = 0;
    for (qsizetype k = 0;; ++k) {
        const qsizetype end = bytes.size() - k * block;
        if (end <= start) break;
        const qsizetype begin = std::max(start, end - block);
        sum += blockHash(bytes.data() + begin, end - begin, k);
    }
    return sum;
}

// A list of a big history takes tens of megabytes of fresh memory, which the copy of the old
// entries then touches page by page; asking for huge pages makes that a few hundred faults
// instead of thousands. Only a hint: the list is the same either way.
void adviseHugePages(QList<StoredGeneration>& list) {
    constexpr quintptr page = 4096;
    const quintptr start = reinterpret_cast<quintptr>(list.data());
    const quintptr end = start + quintptr(list.capacity()) * sizeof(StoredGeneration);
    const quintptr from = (start + page - 1) & ~(page - 1), to = end & ~(page - 1);
    if (to > from && to - from >= 4 * 1024 * 1024)
        ::madvise(reinterpret_cast<void*>(from), size_t(to - from), MADV_HUGEPAGE);
}

struct Fd {
    int fd = -1;
    ~Fd() {
        if (fd >= 0) ::close(fd);
    }
};

// Fills `size` bytes at `offset`; false on an error or when the file ends first.
bool readAt(int fd, char* into, qsizetype size, qint64 offset) {
    while (size > 0) {
        const ssize_t n = ::pread(fd, into, size_t(std::min(size, kReadStep)), off_t(offset));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        into += n;
        size -= n;
        offset += n;
    }
    return true;
}

// Fills the first `size` bytes of `into` from the file in pieces read at once, the first on
// this thread: the fresh memory they are read into is first touched by several threads.
// False when a piece could not be read whole (the file shrank meanwhile, or an error).
bool readInPieces(int fd, char* into, qsizetype size) {
    const int pieces = ManifestScanner::piecesFor(size, 1024 * 1024);
    if (pieces < 2) return readAt(fd, into, size, 0);
    const qsizetype step = size / pieces;
    QList<QFuture<bool>> rest;
    for (int i = 1; i < pieces; ++i) {
        const qsizetype from = step * i, to = i + 1 == pieces ? size : step * (i + 1);
        rest.append(QtConcurrent::run(&workPool(), [fd, into, from, to] {
            return readAt(fd, into + from, to - from, from);
        }));
    }
    bool whole = readAt(fd, into, step, 0);
    // Each piece writes into `into`: all of them end before this returns.
    for (QFuture<bool>& piece : rest) whole = piece.result() && whole;
    return whole;
}

// The file from its start to its end, however long it turns out to be; nothing on an error.
std::optional<QByteArray> readWhole(int fd, qint64 sizeHint) {
    QByteArray bytes;
    // One byte more than the size, so a regular file is read in one go to its end.
    bytes.resize(qsizetype(std::max<qint64>(sizeHint, 0)) + 1);
    qsizetype filled = 0;
    // A big file's bytes up to its size are read in pieces at once; should it have shrunk
    // meanwhile, it is read again from its start in the usual way.
    if (sizeHint > 0 && readInPieces(fd, bytes.data(), qsizetype(sizeHint)))
        filled = qsizetype(sizeHint);
    for (;;) {
        if (filled == bytes.size()) bytes.resize(bytes.size() * 2 + 4096);
        const ssize_t n =
            ::pread(fd, bytes.data() + filled, size_t(std::min(bytes.size() - filled, kReadStep)),
                    off_t(filled));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) break;
        filled += n;
    }
    bytes.truncate(filled);
    return bytes;
}

// A pipe has no offsets: read as it comes.
std::optional<QByteArray> readStream(int fd) {
    QByteArray bytes;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return std::nullopt;
        if (n == 0) return bytes;
        bytes.append(chunk, n);
    }
}

// The store adds images by writing the new entries in front of the old bytes:
// "[\n<new entries>,\n" followed by the old file from its third byte on. When the end of the
// file is exactly what was read last time, only the front is decoded; the old bytes are
// compared block by block through one small buffer. The whole history and the hash of the
// new file's bytes after "[\n" on success.
struct Added {
    QList<StoredGeneration> history;
    size_t tailHash = 0;
};

std::optional<Added> readAdded(int fd, qint64 size, const QList<StoredGeneration>& old,
                               qsizetype oldTail, size_t oldHash) {
    if (old.isEmpty() || oldTail <= 0 || size <= oldTail + 4) return {};
    const qsizetype frontSize = qsizetype(size - oldTail);
    QByteArray front(frontSize, Qt::Uninitialized);
    if (!readAt(fd, front.data(), frontSize, 0)) return {};
    if (!front.startsWith(listStart) || !front.endsWith(",\n")) return {};

    thread_local std::unique_ptr<char[]> buffer;
    if (!buffer) buffer = std::make_unique<char[]>(size_t(block));
    char* const buf = buffer.get();

    // The old bytes' blocks, from the one that starts them to the last; the one that starts
    // them also gives, with the front's bytes before it, the new file's block at that place.
    const qsizetype oldBlocks = (oldTail + block - 1) / block;
    size_t seen = 0, tail = 0;
    for (qsizetype k = oldBlocks - 1; k >= 0; --k) {
        const qint64 end = size - k * block;
        const qint64 begin = std::max<qint64>(frontSize, end - block);
        const qsizetype carried =
            k == oldBlocks - 1 ? qsizetype(begin - std::max<qint64>(2, end - block)) : 0;
        if (carried > 0) std::memcpy(buf, front.constData() + (begin - carried), size_t(carried));
        if (!readAt(fd, buf + carried, qsizetype(end - begin), begin)) return {};
        const size_t h = blockHash(buf + carried, qsizetype(end - begin), k);
        seen += h;
        tail += carried > 0 ? blockHash(buf, carried + qsizetype(end - begin), k) : h;
    }
    if (seen != oldHash) return {};
    // The new file's blocks that lie wholly in the front.
    for (qsizetype k = oldBlocks;; ++k) {
        const qint64 end = size - k * block;
        if (end <= 2) break;
        const qint64 begin = std::max<qint64>(2, end - block);
        tail += blockHash(front.constData() + begin, qsizetype(end - begin), k);
    }

    QByteArray lead = front.chopped(2);
    lead.append(listEnd.data(), listEnd.size());
    Added added;
    try {
        added.history = GenerationStore::decodeManifest(lead);
    } catch (const std::exception&) {
        return {};
    }
    if (added.history.isEmpty()) return {};
    added.history.reserve(added.history.size() + old.size());
    adviseHugePages(added.history);
    added.history.append(old);
    added.tailHash = tail;
    return added;
}

// The newest entries at the start of a big manifest, read ahead of the rest of the file; nothing
// when the file's start holds fewer than wanted (very long entries, a small or odd file).
std::optional<QList<StoredGeneration>> newestAhead(int fd, qint64 size) {
    const qsizetype want = qsizetype(std::min<qint64>(size, HistoryReader::aheadBytes));
    QByteArray head(want, Qt::Uninitialized);
    if (!readAt(fd, head.data(), want, 0)) return std::nullopt;
    ManifestScanner::Options first;
    first.limit = HistoryReader::aheadCount;
    first.checkRest = false;
    const auto newest = ManifestScanner::scan(head, first);
    if (!newest || newest->entries.size() < HistoryReader::aheadCount) return std::nullopt;
    return newest->entries;
}

}  // namespace

QThreadPool& HistoryReader::pool() {
    static QThreadPool* pool = [] {
        // A big manifest's parse takes tens of milliseconds: its threads give the window's
        // thread its core whenever the two want the same one.
        return newLoweredPool(2);
    }();
    return *pool;
}

bool HistoryReader::lastReadWas(const QString& path) const {
    QMutexLocker lock(&m_mutex);
    return m_stamp && m_path == path;
}

bool HistoryReader::lastReadWas(const QString& path, const ManifestStamp& stamp) const {
    QMutexLocker lock(&m_mutex);
    return m_stamp && m_path == path && *m_stamp == stamp;
}

HistoryReader::Result HistoryReader::read(const GenerationService& service, const QString& project,
                                          const Ahead& ahead) {
    Result result = readHistory(service.store(), project, ahead);
    result.projects = service.projects();
    return result;
}

HistoryReader::Result HistoryReader::readHistory(const GenerationStore& store,
                                                 const QString& project, const Ahead& ahead) {
    const QString path = store.manifestURL(project);
    // Looked at before reading: should the file change in between, the next read finds a
    // stamp of its own and reads again, never the other way round.
    const std::optional<ManifestStamp> stamp = store.manifestStamp(project);
    Last last;
    std::promise<Result> mine;
    bool running = false;
    {
        QMutexLocker lock(&m_mutex);
        if (path == m_path) {
            if (stamp && m_stamp && *stamp == *m_stamp) {
                Result reused;
                reused.history = m_last.history;
                reused.unreadable = m_unreadable;
                reused.reused = true;
                return reused;
            }
            last = m_last;
        }
        if (stamp && stamp->exists) {
            if (m_running && !ahead && m_running->path == path && m_running->stamp == *stamp) {
                const std::shared_future<Result> other = m_running->result;
                lock.unlock();
                Result shared = other.get();
                shared.shared = true;
                return shared;
            }
            if (!m_running) {
                m_running = Running{path, *stamp, mine.get_future().share()};
                running = true;
            }
        }
    }
    if (!running) return readFresh(path, stamp, last, ahead);
    // Whatever ends this read, the reads waiting for it are answered.
    try {
        Result read = readFresh(path, stamp, last, ahead);
        {
            QMutexLocker lock(&m_mutex);
            m_running.reset();
        }
        mine.set_value(read);
        return read;
    } catch (...) {
        {
            QMutexLocker lock(&m_mutex);
            m_running.reset();
        }
        mine.set_exception(std::current_exception());
        throw;
    }
}

HistoryReader::Result HistoryReader::readFresh(const QString& path,
                                               const std::optional<ManifestStamp>& stamp,
                                               const Last& last, const Ahead& ahead) {
    Result result;
    // A missing manifest is an empty history; one that cannot be read or decoded (a symbolic
    // link included, as the store never reads through one) is an empty history too, and the
    // files stay as they are.
    Last now;
    Fd file{::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW)};
    if (file.fd < 0) {
        result.unreadable = errno != ENOENT && errno != ENOTDIR;
    } else {
        struct stat st {};
        const bool regular = ::fstat(file.fd, &st) == 0 && S_ISREG(st.st_mode);
        if (regular) {
            if (auto added =
                    readAdded(file.fd, st.st_size, last.history, last.tailSize, last.tailHash)) {
                result.history = std::move(added->history);
                result.incremental = true;
                now.tailSize = qsizetype(st.st_size) - listStart.size();
                now.tailHash = added->tailHash;
            }
        }
        if (!result.incremental) {
            bool handedAhead = false;
            if (ahead && regular && st.st_size >= aheadFrom) {
                if (const auto newest = newestAhead(file.fd, st.st_size)) {
                    ahead(*newest);
                    handedAhead = true;
                }
            }
            const std::optional<QByteArray> bytes =
                regular ? readWhole(file.fd, st.st_size) : readStream(file.fd);
            result.unreadable = true;
            if (ahead && !handedAhead && bytes && bytes->size() >= aheadFrom) {
                ManifestScanner::Options first;
                first.limit = aheadCount;
                first.checkRest = false;
                const auto newest = ManifestScanner::scan(*bytes, first);
                if (newest && !newest->entries.isEmpty()) ahead(newest->entries);
            }
            if (bytes && !bytes->isEmpty()) {
                try {
                    result.history = GenerationStore::decodeManifest(*bytes);
                    result.unreadable = false;
                } catch (const std::exception&) {
                    // A damaged manifest shows as an empty history.
                }
            }
            // What the next read may find again at the end of the file, after new entries.
            if (!result.unreadable && !result.history.isEmpty() && bytes->startsWith(listStart) &&
                bytes->endsWith(listEnd)) {
                now.tailSize = bytes->size() - listStart.size();
                now.tailHash = tailHashOf(*bytes, listStart.size());
            }
        }
    }
    now.history = result.history;

    QMutexLocker lock(&m_mutex);
    m_path = path;
    m_stamp = stamp;
    m_last = std::move(now);
    m_unreadable = result.unreadable;
    return result;
}

}  // namespace kelmora
