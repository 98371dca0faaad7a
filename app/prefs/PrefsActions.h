#pragma once
// The window's services behind the projects, privacy and keys panels: their state, the lock,
// the system authentication and the key operations. Made once per window by the area's
// set-up step and kept until the window closes.

#include <QHash>
#include <QObject>
#include <QUuid>
#include <QPointer>
#include <QWidget>
#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

#include "PrefsState.h"
#include "app/shell/MCPSetup.h"
#include "PrivateProjectsLock.h"
#include "SystemAuthenticator.h"

namespace kelmora {

struct WindowContext;
class StudioModel;

class PrefsActions : public QObject {
    Q_OBJECT

public:
    // `authOptions`: where the system's rules are (tests point it at their own).
    PrefsActions(WindowContext& context, QWidget* window,
                 SystemAuthenticator::Options authOptions = {}, QObject* parent = nullptr);

    WindowContext& context() const { return m_context; }
    PrefsState& state() { return m_state; }
    PrivateProjectsLock& lock() { return m_lock; }
    SystemAuthenticator& authenticator() { return *m_auth; }

    // Opens the lock when the system authenticates the user; a refusal or a cancel changes
    // nothing, and where the system cannot authenticate at all the lock stays closed with
    // "System authentication is unavailable — use the password".
    QCoro::Task<> authenticate();

    // Stores the provider's draft (an empty or missing draft removes the key) and empties the
    // field; when the keyring refuses, the old key and the draft stay and the toast says so.
    QCoro::Task<> saveKey(QString provider);
    // Removes the provider's key; the draft stays.
    QCoro::Task<> deleteKey(QString provider);

    static inline const QString keySaveFailedText = QStringLiteral(
        "The API key couldn't be saved to the keyring — check that the keyring is unlocked and "
        "try again.");

    // ---- preferences and storage (PrefsActionsEngine.cpp) ------------------------------------
    // Hands the typed cloud video and voice keys to the engine: only fields holding more than
    // white space, trimmed ({} when none); the fields are emptied whatever the answer.
    QCoro::Task<> saveCloudKeys();
    // Loads the engine's models folder once (while none is known).
    QCoro::Task<> loadModelsFolder();
    // Tells the engine the chosen models folder and reports the outcome.
    QCoro::Task<> chooseModelsFolder(QString path);
    // Registers the engine's assistant server with an outside assistant; the outcome goes to
    // mcpStatus.
    void connectAssistant(const MCPSetup::Client& client);
    // Reads the engine's storage report. Of reads that overlap, only the newest one's answer
    // is shown: an older report finishing late never replaces a newer one.
    QCoro::Task<> loadStorage();
    // Deletes one item through the engine, then reads the report again.
    QCoro::Task<> deleteStorage(StorageItem item);

    static inline const QString storageFailedText =
        QStringLiteral("Couldn't read storage — is the engine running?");

    // The question of a PAM module, asked in a small password sheet over the window.
    void askPassword(const QString& message, bool echo, SystemAuthenticator::Reply reply);

    // While the lock is closed nothing of a private project stays on screen: a selected private
    // project gives way to the first visible one (the default project when none is), the
    // composer's prompts go back to what they were before the private project was chosen (empty
    // when that is not known), and the queue's cards of jobs started in a private project lose
    // their prompt. Runs whenever the lock closes, and whenever a private project is selected
    // while it is closed. The prompts taken come back when the private project is chosen again
    // once unlocked, unless something else was typed in the meantime.
    void hidePrivateContent();
    // The lock opened: the job cards that lost their prompt to it read it again.
    void showPrivateContent();

    // Tells the engine which projects its listings for assistants leave out: every private
    // project while a password is set, none otherwise. Sent on each connection and after each
    // change; sends never overlap, and the last state is always the one sent last.
    QCoro::Task<> sendHiddenProjects();

    // What a job card of a private project reads once the lock closes.
    static inline const QString privateJobLabel = QStringLiteral("Private project");

private:
    QCoro::Task<bool> storeKey(std::optional<QString> key, QString provider);
    // The composer's two prompts.
    struct Draft {
        QString prompt;
        QString negative;
        static Draft of(const StudioModel& model);
        void apply(StudioModel& model) const;
        bool operator==(const Draft&) const = default;
    };
    // The composer's words as the user wrote them: during a boosted run, the ones the run will
    // put back, not the boost's.
    Draft usersWords(const StudioModel& model) const;
    // Follows the selected project: notes the prompts on the way into a private project, and
    // gives back what the lock took on the way into it again.
    void projectSelected(StudioModel& model);

signals:
    // A key was stored or removed (the panels ask the store again).
    void keysChanged();
    // "Save keys" emptied the three cloud key fields, or gave back the keys the engine did not
    // take.
    void cloudInputsChanged();

private:
    WindowContext& m_context;
    QPointer<QWidget> m_window;
    PrefsState m_state;
    // Counts the storage reads asked for; a read whose number is no longer the last is stale.
    quint64 m_storageReads = 0;
    PrivateProjectsLock m_lock;
    SystemAuthenticator* m_auth;
    // The project each job of the queue was started in (the selected one when it was added).
    QHash<QUuid, QString> m_jobProjects;
    // The prompts of the job cards the lock hid, by job, until it opens.
    QHash<QUuid, QString> m_hiddenLabels;
    bool m_sendingHidden = false;
    bool m_hiddenChanged = false;
    // The prompts as they were when a private project was chosen from one that is not.
    std::optional<Draft> m_beforePrivate;
    // What the lock took from the composer (in `project`) and what it left there.
    struct TakenDraft {
        QString project;
        Draft taken;
        Draft left;
    };
    std::optional<TakenDraft> m_taken;
};

}  // namespace kelmora
