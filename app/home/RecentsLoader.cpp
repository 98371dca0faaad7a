#include "RecentsLoader.h"

#include <QtConcurrent/QtConcurrentRun>
#include <algorithm>

#include <qcoro/qcorofuture.h>

#include "kit/WorkPool.h"

namespace kelmora {

namespace {

QList<StoredGeneration> readProject(const GenerationStore& store, const QString& project,
                                    qint64 limit = -1) {
    try {
        return store.readManifest(project, limit);
    } catch (const std::exception&) {
        // A damaged manifest shows nothing here; its project's own history says more.
        return {};
    }
}

}  // namespace

QList<StoredGeneration> RecentsLoader::read(const RecentsQuery& query) {
    if (query.limit <= 0) return {};
    QList<StoredGeneration> entries;
    if (query.project) {
        // A manifest lists its entries newest first: of one project the first ones are enough.
        if (!query.hidden.contains(*query.project))
            entries = readProject(query.store, *query.project, query.limit);
    } else {
        // Each manifest is newest first too: the newest of all are among the first `limit` of
        // each, so no project's whole history is decoded (a big one would be held in memory
        // and take seconds at every start).
        for (const QString& name : query.projects)
            if (!query.hidden.contains(name))
                entries.append(readProject(query.store, name, query.limit));
        std::stable_sort(entries.begin(), entries.end(),
                         [](const auto& a, const auto& b) { return a.createdAt > b.createdAt; });
    }
    if (!query.hidden.isEmpty())
        entries.removeIf(
            [&](const StoredGeneration& g) { return query.hidden.contains(g.project); });
    if (entries.size() > query.limit) entries.resize(query.limit);
    return entries;
}

QCoro::Task<QList<StoredGeneration>> RecentsLoader::load(RecentsQuery query) {
    QFuture<QList<StoredGeneration>> future =
        QtConcurrent::run(&workPool(), [query = std::move(query)] { return read(query); });
    co_return co_await future;
}

}  // namespace kelmora
