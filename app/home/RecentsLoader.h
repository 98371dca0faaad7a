#pragma once
// The recent creations of the home page, read off the main thread: one project's manifest in
// stored order, or every project's entries together, newest first, at most a given count.
// Private projects can be left out (while the private lock is closed): their manifests are not
// read, and an entry that names one is dropped wherever it was found.
//
//     RecentsQuery query{store, model.projects(), homeProject, hidden, HomeState::recentsLoaded};
//     QList<StoredGeneration> items = co_await RecentsLoader::load(query);

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

#include <qcoro/qcorotask.h>

#include "kit/GenerationStore.h"

namespace kelmora {

struct RecentsQuery {
    // The store to read (a copy: it is only the projects root).
    GenerationStore store;
    // The projects searched when no project is chosen.
    QStringList projects;
    // The chosen project; none means every project of `projects`.
    std::optional<QString> project;
    // Projects left out.
    QStringList hidden;
    qint64 limit = 24;
};

class RecentsLoader {
public:
    // Reads on the worker pool and returns on the caller's thread. A manifest that cannot be
    // read contributes nothing; nothing is thrown.
    static QCoro::Task<QList<StoredGeneration>> load(RecentsQuery query);
    // The blocking read the worker runs.
    static QList<StoredGeneration> read(const RecentsQuery& query);
};

}  // namespace kelmora
