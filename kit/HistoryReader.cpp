#include "HistoryReader.h"

#include <QFile>
#include <QHashFunctions>

namespace kelmora {

namespace {

constexpr QByteArrayView listStart = "[\n";
constexpr QByteArrayView listEnd = "\n]\n";
// Seeds the hash of the entries already read; any fixed value does.
constexpr size_t tailSeed = 0x6b656c6d6f7261;

}  // namespace

std::optional<QList<StoredGeneration>> HistoryReader::readAdded(const QByteArray& bytes) const {
    // The store adds images by writing the new entries in front of the old bytes:
    // "[\n<new entries>,\n" followed by the old file from its third byte on. When the end of
    // the file is exactly what was read last time, only the front needs decoding.
    if (m_history.isEmpty() || m_tailSize <= 0 || bytes.size() <= m_tailSize + 4) return {};
    if (!bytes.startsWith(listStart) || !bytes.endsWith(listEnd)) return {};
    const QByteArrayView tail = QByteArrayView(bytes).last(m_tailSize);
    if (qHash(tail, tailSeed) != m_tailHash) return {};
    const QByteArrayView front = QByteArrayView(bytes).first(bytes.size() - m_tailSize);
    if (!front.endsWith(",\n")) return {};
    QByteArray lead = front.chopped(2).toByteArray();
    lead.append(listEnd.data(), listEnd.size());
    QList<StoredGeneration> added;
    try {
        added = GenerationStore::decodeManifest(lead);
    } catch (const std::exception&) {
        return {};
    }
    if (added.isEmpty()) return {};
    added.reserve(added.size() + m_history.size());
    added.append(m_history);
    return added;
}

HistoryReader::Result HistoryReader::read(const GenerationService& service,
                                          const QString& project) {
    Result result;
    result.projects = service.projects();

    const GenerationStore& store = service.store();
    const QString path = store.manifestURL(project);
    // Looked at before reading: should the file change in between, the next read finds a
    // stamp of its own and reads again, never the other way round.
    const std::optional<ManifestStamp> stamp = store.manifestStamp(project);
    {
        QMutexLocker lock(&m_mutex);
        if (stamp && m_stamp && *stamp == *m_stamp && path == m_path) {
            result.history = m_history;
            result.reused = true;
            return result;
        }
    }

    QByteArray bytes;
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) bytes = file.readAll();
    // A missing or unreadable manifest is an empty history; the files stay as they are.
    bool decoded = false;
    if (!bytes.isEmpty()) {
        {
            QMutexLocker lock(&m_mutex);
            if (path == m_path) {
                if (auto added = readAdded(bytes)) {
                    result.history = std::move(*added);
                    result.incremental = true;
                    decoded = true;
                }
            }
        }
        if (!decoded) {
            try {
                result.history = GenerationStore::decodeManifest(bytes);
                decoded = true;
            } catch (const std::exception&) {
                // A damaged manifest shows as an empty history.
            }
        }
    }

    QMutexLocker lock(&m_mutex);
    m_path = path;
    m_stamp = stamp;
    m_history = result.history;
    // What the next read may find again at the end of the file, after new entries.
    m_tailSize = 0;
    if (decoded && !m_history.isEmpty() && bytes.startsWith(listStart) && bytes.endsWith(listEnd)) {
        m_tailSize = bytes.size() - listStart.size();
        m_tailHash = qHash(QByteArrayView(bytes).last(m_tailSize), tailSeed);
    }
    return result;
}

}  // namespace kelmora
