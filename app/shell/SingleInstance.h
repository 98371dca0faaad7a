#pragma once
// One studio per user: a second launch on the same home would work on the same projects,
// cases and settings as the running one, and whichever wrote last would win (a private mark,
// a saved case). Instead the second launch asks the running studio to bring its window to the
// front, and ends.
//
// Core only (a lock file and a watched file beside it), so nothing more is loaded before the
// first frame.
//
//     SingleInstance one(AppPaths::supportDir());
//     if (!one.isFirst()) { one.askFirstToShow(); return 0; }
//     QObject::connect(&one, &SingleInstance::showAsked, &window, raise);

#include <QFileSystemWatcher>
#include <QLockFile>
#include <QObject>
#include <QString>
#include <memory>

namespace kelmora {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // Takes the lock in `folder` (made when missing). A lock left by a studio that is no
    // longer running is taken over.
    explicit SingleInstance(const QString& folder, QObject* parent = nullptr);
    ~SingleInstance() override;

    // True when this process holds the lock: it is the studio.
    bool isFirst() const { return m_first; }
    // From a second launch: asks the running studio to show its window.
    void askFirstToShow() const;

signals:
    // A second launch asked for the window.
    void showAsked();

private:
    QString m_folder;
    std::unique_ptr<QLockFile> m_lock;
    std::unique_ptr<QFileSystemWatcher> m_watcher;
    bool m_first = false;
};

}  // namespace kelmora
