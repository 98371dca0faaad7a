#pragma once
// What the update check found: the version waiting to be installed, its release notes as one
// line of plain text, and the action that installs it. The rail's update pill shows itself
// while a version is waiting and runs the install action when clicked.
//
// Main thread only. The version and notes notify only on a real change; the install action
// notifies on every write. willInstallUpdate() may be called from any thread: it hands the
// values to the main thread and never touches a field itself.

#include <QObject>
#include <QString>
#include <functional>
#include <optional>

namespace kelmora {

class UpdaterState : public QObject {
    Q_OBJECT
    Q_PROPERTY(std::optional<QString> pendingVersion READ pendingVersion WRITE setPendingVersion
                   NOTIFY pendingVersionChanged)
    Q_PROPERTY(std::optional<QString> pendingNotes READ pendingNotes WRITE setPendingNotes NOTIFY
                   pendingNotesChanged)

public:
    using InstallAction = std::function<void()>;

    explicit UpdaterState(QObject* parent = nullptr);

    std::optional<QString> pendingVersion() const { return m_pendingVersion; }
    void setPendingVersion(const std::optional<QString>& v);
    std::optional<QString> pendingNotes() const { return m_pendingNotes; }
    void setPendingNotes(const std::optional<QString>& v);
    const InstallAction& installBlock() const { return m_installBlock; }
    // Notifies on every write.
    void setInstallBlock(InstallAction v);

    // Runs the install action; nothing while no update is waiting.
    void install() const;

    // The update check's report of a newer version. The notes (usually HTML) are cleaned at
    // once; the three fields are then set on the main thread, in the order version, notes,
    // install action, after this call has returned. Always answers true.
    bool willInstallUpdate(const QString& version, const std::optional<QString>& notes,
                           InstallAction install);

    // Release notes as one line: every tag becomes a space, every run of white space one
    // space, and the ends are trimmed.
    static QString cleanNotes(const QString& notes);

signals:
    void pendingVersionChanged();
    void pendingNotesChanged();
    void installBlockChanged();

private:
    std::optional<QString> m_pendingVersion;
    std::optional<QString> m_pendingNotes;
    InstallAction m_installBlock;
};

}  // namespace kelmora
