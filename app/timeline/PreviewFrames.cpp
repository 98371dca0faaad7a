#include "PreviewFrames.h"

#include <QThread>
#include <list>
#include <memory>

#include "app/video/VideoFrames.h"

namespace kelmora {

namespace {
// Open readers kept: the segment on screen, the next one and those a scrub back and forth went
// through.
constexpr size_t keptReaders = 8;
}  // namespace

// Lives on the reading thread; everything it holds is touched there only.
class PreviewFrames::Worker : public QObject {
public:
    VideoFrames::Reader& reader(int segment, const QString& path) {
        for (auto it = m_readers.begin(); it != m_readers.end(); ++it) {
            if (it->first != segment || it->second->path() != path) continue;
            m_readers.splice(m_readers.begin(), m_readers, it);
            return *m_readers.front().second;
        }
        m_readers.emplace_front(segment, std::make_unique<VideoFrames::Reader>(path));
        while (m_readers.size() > keptReaders) m_readers.pop_back();
        return *m_readers.front().second;
    }
    void clear() { m_readers.clear(); }

private:
    std::list<std::pair<int, std::unique_ptr<VideoFrames::Reader>>> m_readers;
};

PreviewFrames::PreviewFrames(QObject* parent)
    : QObject(parent),
      m_thread(new QThread(this)),
      m_worker(new Worker),
      m_latest(std::make_shared<std::atomic<int>>(0)) {
    m_thread->setObjectName(QStringLiteral("timeline preview frames"));
    m_worker->moveToThread(m_thread);
    m_thread->start();
}

PreviewFrames::~PreviewFrames() {
    // The worker ends its current read; answers it posts here go with this object.
    m_thread->quit();
    m_thread->wait();
    delete m_worker;
}

void PreviewFrames::reset() {
    ++m_generation;
    Worker* worker = m_worker;
    QMetaObject::invokeMethod(
        worker, [worker] { worker->clear(); }, Qt::QueuedConnection);
}

int PreviewFrames::show(int segment, const QString& path, double source) {
    const int request = ++m_request;
    m_latest->store(request);
    Worker* worker = m_worker;
    PreviewFrames* self = this;  // outlives the thread (see the destructor)
    std::shared_ptr<std::atomic<int>> latest = m_latest;
    QMetaObject::invokeMethod(
        worker,
        [worker, self, latest, request, segment, path, source] {
            if (request < latest->load()) return;  // a newer picture is wanted
            const QImage frame = worker->reader(segment, path).at(source);
            QMetaObject::invokeMethod(
                self,
                [self, request, segment, source, frame] {
                    emit self->shown(request, segment, source, frame);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
    return request;
}

void PreviewFrames::prepare(int segment, const QString& path, double source) {
    Worker* worker = m_worker;
    PreviewFrames* self = this;  // outlives the thread (see the destructor)
    const int generation = m_generation;
    QMetaObject::invokeMethod(
        worker,
        [worker, self, generation, segment, path, source] {
            const QImage frame = worker->reader(segment, path).at(source);
            QMetaObject::invokeMethod(
                self,
                [self, generation, segment, source, frame] {
                    if (self->m_generation == generation)
                        emit self->prepared(segment, source, frame);
                },
                Qt::QueuedConnection);
        },
        Qt::QueuedConnection);
}

}  // namespace kelmora
