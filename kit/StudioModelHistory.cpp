// StudioModel: the projects and history it shows, recent entries and derived images. Every
// manifest is read on a worker thread; results are published on the model's thread.

#include <QCoreApplication>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "StudioModel.h"
#include "WorkPool.h"

namespace kelmora {

QCoro::Task<> StudioModel::refresh() {
    co_await refreshFrom(startRefreshRead());
}

bool StudioModel::historyReadAt(const ManifestStamp& stamp) const {
    return m_historyReader->lastReadWas(m_service.store().manifestURL(m_selectedProject), stamp);
}

StudioModel::RefreshRead StudioModel::startRefreshRead(bool handAhead) {
    QPointer<StudioModel> self(this);
    const quint64 serial = ++m_refreshes;
    const GenerationService service = m_service;
    const QString project = m_selectedProject;
    const std::shared_ptr<HistoryReader> reader = m_historyReader;
    // The future is a named local: GCC 12 destroys a lambda's captures twice when the lambda
    // is a temporary inside a co_await expression.
    // The newest entries of a big history go to the model's thread ahead of the rest. The
    // application outlives the worker pool's tasks; the model is looked at there.
    HistoryReader::Ahead ahead;
    if (handAhead)
        ahead = [self, serial, project](const QList<StoredGeneration>& newest) {
            QMetaObject::invokeMethod(
                QCoreApplication::instance(),
                [self, serial, project, newest] {
                    if (self && serial > self->m_publishedRefresh &&
                        project == self->m_selectedProject)
                        emit self->historyAhead(newest);
                },
                Qt::QueuedConnection);
        };
    QFuture<HistoryReader::Result> reading = QtConcurrent::run(
        &HistoryReader::pool(),
        [service, project, reader, ahead] {
            // Also on a thread the pool added beyond the ones it lowered as it was made.
            giveWayToTheWindow();
            return reader->read(service, project, ahead);
        });
    return {serial, project, reading};
}

QCoro::Task<> StudioModel::refreshFrom(RefreshRead read) {
    QPointer<StudioModel> self(this);
    const quint64 serial = read.serial;
    const QFuture<HistoryReader::Result> reading = read.reading;
    const HistoryReader::Result result = co_await reading;
    // A refresh that started earlier may end later (a slow disk, a bigger project selected
    // before); what a newer one published stays.
    if (!self || serial <= m_publishedRefresh) co_return;
    m_publishedRefresh = serial;
    setProjects(result.projects);
    QList<StoredGeneration> previous = m_history;
    setHistory(result.history);
    // Freeing ten thousand replaced entries takes milliseconds: done on a worker.
    if (!previous.isEmpty())
        HistoryReader::pool().start([previous = std::move(previous)] { giveWayToTheWindow(); });
}

QCoro::Task<std::optional<StoredGeneration>> StudioModel::registerDerived(QString fileName,
                                                                          int width, int height,
                                                                          QString label) {
    return registerDerived(m_selectedProject, std::move(fileName), width, height, std::move(label));
}

QCoro::Task<std::optional<StoredGeneration>> StudioModel::registerDerived(QString project,
                                                                          QString fileName,
                                                                          int width, int height,
                                                                          QString label) {
    QPointer<StudioModel> self(this);
    const GenerationService service = m_service;
    const QDateTime createdAt = m_clock->now();
    QFuture<std::optional<StoredGeneration>> registering = QtConcurrent::run(
        &workPool(),
        [service, project, fileName, width, height, label,
         createdAt]() -> std::optional<StoredGeneration> {
            try {
                return service.registerImage(project, fileName, width, height, label,
                                             QStringLiteral("tool"), createdAt);
            } catch (const std::exception&) {
                // Reported by returning nothing; the tool that wrote the file tells the user.
                return std::nullopt;
            }
        });
    const std::optional<StoredGeneration> entry = co_await registering;
    if (self) co_await refresh();
    co_return entry;
}

QCoro::Task<QList<std::optional<StoredGeneration>>> StudioModel::registerDerivedImages(
    QString project, QList<ToolImage> images) {
    QPointer<StudioModel> self(this);
    const GenerationService service = m_service;
    const QDateTime createdAt = m_clock->now();
    QFuture<QList<std::optional<StoredGeneration>>> registering = QtConcurrent::run(
        &workPool(),
        [service, project, images, createdAt]() -> QList<std::optional<StoredGeneration>> {
            try {
                return service.registerImages(project, images, QStringLiteral("tool"), createdAt);
            } catch (const std::exception&) {
                // Reported by returning nothing; the tool that wrote the files tells the user.
                return QList<std::optional<StoredGeneration>>(images.size());
            }
        });
    const QList<std::optional<StoredGeneration>> entries = co_await registering;
    if (self) co_await refresh();
    co_return entries;
}

std::optional<QString> StudioModel::imageURL(const StoredGeneration& entry) const {
    return m_service.fileURL(entry.project, entry.file);
}

QCoro::Task<QList<StoredGeneration>> StudioModel::recents(std::optional<QString> project,
                                                          qint64 limit) const {
    if (limit <= 0) co_return {};
    const GenerationStore store = m_service.store();
    // Only the projects as of the last refresh are searched.
    const QStringList projects = project ? QStringList{*project} : m_projects;
    const bool one = project.has_value();
    QFuture<QList<StoredGeneration>> reading =
        QtConcurrent::run(&workPool(), [store, projects, one, limit] {
            auto read = [&](const QString& name, qint64 n) -> QList<StoredGeneration> {
                try {
                    return store.readManifest(name, n);
                } catch (const std::exception&) {
                    return {};
                }
            };
            // A manifest lists its entries newest first, so of one project the first `limit` are
            // enough. Across projects the dates decide, and any entry may be among the newest.
            if (one) return read(projects.first(), limit);
            QList<StoredGeneration> entries;
            for (const QString& name : projects) entries.append(read(name, -1));
            std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) {
                return a.createdAt > b.createdAt;
            });
            if (entries.size() > limit) entries.resize(limit);
            return entries;
        });
    co_return co_await reading;
}

}  // namespace kelmora
