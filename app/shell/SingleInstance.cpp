#include "SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QUuid>

namespace kelmora {

namespace {

QString lockName() {
    return QStringLiteral("studio.lock");
}

// Each request is a file of its own in this folder; the running studio removes what it reads.
QString requestsName() {
    return QStringLiteral("show-window");
}

}  // namespace

SingleInstance::SingleInstance(const QString& folder, QObject* parent)
    : QObject(parent), m_folder(folder) {
    QDir().mkpath(folder);
    m_lock = std::make_unique<QLockFile>(QDir(folder).filePath(lockName()));
    // Only a lock whose process is gone counts as stale, however old it is.
    m_lock->setStaleLockTime(0);
    m_first = m_lock->tryLock(0);
    if (!m_first) return;
    const QString requests = QDir(folder).filePath(requestsName());
    QDir().mkpath(requests);
    // Requests of a launch that came while no studio listened are not acted on later.
    for (const QString& name : QDir(requests).entryList(QDir::Files))
        QFile::remove(QDir(requests).filePath(name));
    m_watcher = std::make_unique<QFileSystemWatcher>(QStringList{requests});
    connect(m_watcher.get(), &QFileSystemWatcher::directoryChanged, this, [this, requests] {
        const QStringList names = QDir(requests).entryList(QDir::Files);
        if (names.isEmpty()) return;
        for (const QString& name : names) QFile::remove(QDir(requests).filePath(name));
        emit showAsked();
    });
}

SingleInstance::~SingleInstance() {
    if (m_first) m_lock->unlock();
}

void SingleInstance::askFirstToShow() const {
    const QString requests = QDir(m_folder).filePath(requestsName());
    QDir().mkpath(requests);
    QFile request(QDir(requests).filePath(QUuid::createUuid().toString(QUuid::WithoutBraces)));
    if (request.open(QIODevice::WriteOnly)) request.close();
}

}  // namespace kelmora
