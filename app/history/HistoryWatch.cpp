#include "HistoryWatch.h"

#include <QFileInfo>

#include "app/shell/AppContext.h"
#include "kit/StudioModel.h"

namespace kelmora {

HistoryWatch::HistoryWatch(AppContext& app, QObject* parent)
    : QObject(parent), m_app(app), m_watcher(this) {
    connect(&m_watcher, &QFileSystemWatcher::directoryChanged, this, &HistoryWatch::changed);
    connect(&m_watcher, &QFileSystemWatcher::fileChanged, this, &HistoryWatch::changed);
    connect(&app, &AppContext::modelChanged, this, [this] {
        bindModel();
        watchProject();
    });
    bindModel();
    watchProject();
}

QStringList HistoryWatch::watchedPaths() const {
    return m_watcher.directories() + m_watcher.files();
}

void HistoryWatch::bindModel() {
    for (const auto& c : m_modelConnections) disconnect(c);
    m_modelConnections.clear();
    StudioModel* model = m_app.model().get();
    m_modelConnections.append(
        connect(model, &StudioModel::selectedProjectChanged, this, &HistoryWatch::watchProject));
    // A change seen during a run is looked at again once it ends.
    m_modelConnections.append(connect(model, &StudioModel::isGeneratingChanged, this, [this] {
        if (!m_app.model()->isGenerating()) changed();
    }));
}

void HistoryWatch::watchProject() {
    const QStringList old = watchedPaths();
    if (!old.isEmpty()) m_watcher.removePaths(old);
    const StudioModel& model = *m_app.model();
    m_project = model.selectedProject();
    // Choosing the project reads its history; what lands after that is news.
    m_seen = model.service().store().manifestStamp(m_project);
    attach();
}

void HistoryWatch::attach() {
    const GenerationStore& store = m_app.model()->service().store();
    const QString dir = store.projectDir(m_project);
    const QString manifest = store.manifestURL(m_project);
    // The manifest itself once it exists; until then its folder, where it will appear. A watch
    // on a folder has the system mark every file in it (a big project's folder holds tens of
    // thousands of images: milliseconds of the window's thread inside the kernel).
    const bool hasManifest = QFileInfo::exists(manifest);
    const QStringList watched = watchedPaths();
    if (hasManifest && watched.contains(dir)) m_watcher.removePath(dir);
    QStringList add;
    for (const QString& path : {store.root(), hasManifest ? manifest : dir})
        if (!watched.contains(path) && QFileInfo::exists(path)) add << path;
    if (!add.isEmpty()) m_watcher.addPaths(add);
}

void HistoryWatch::changed() {
    // A manifest replaced by a rename is a new file: the watch moves to it (the old file, still
    // open somewhere, may go on being watched long after).
    const QString manifest = m_app.model()->service().store().manifestURL(m_project);
    if (m_watcher.files().contains(manifest)) m_watcher.removePath(manifest);
    attach();
    // A write comes as several changes (the image, the manifest's temporary file, its rename):
    // they are looked at once, when the events of the moment are done.
    if (m_checkQueued) return;
    m_checkQueued = true;
    QMetaObject::invokeMethod(this, &HistoryWatch::check, Qt::QueuedConnection);
}

void HistoryWatch::check() {
    m_checkQueued = false;
    const std::shared_ptr<StudioModel> model = m_app.model();
    if (model->isGenerating()) return;
    const std::optional<ManifestStamp> stamp = model->service().store().manifestStamp(m_project);
    if (stamp == m_seen) return;
    m_seen = stamp;
    // The studio's own runs and deletes read the manifest as they wrote it.
    if (stamp && model->historyReadAt(*stamp)) return;
    model->refresh();
}

}  // namespace kelmora
