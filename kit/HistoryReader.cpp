#include "HistoryReader.h"

namespace kelmora {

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
    try {
        result.history = service.history(project);
    } catch (const std::exception&) {
        // A damaged manifest shows as an empty history; the files stay as they are.
    }
    QMutexLocker lock(&m_mutex);
    m_path = path;
    m_stamp = stamp;
    m_history = result.history;
    return result;
}

}  // namespace kelmora
