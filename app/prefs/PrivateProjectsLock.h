#pragma once
// The private-projects lock of one window: a password of the user's own (or the system's
// authentication of the user) opens it, and while it is closed the window leaves the projects
// marked private and the models marked NSFW out of its lists. It hides names only; the files
// stay where they are.
//
// The password is never stored: "privatePassHash" holds an Argon2id verifier string. Values
// written by older versions (a SHA-256 hex digest of password + "privatePassSalt") are checked
// once in that form and replaced by an Argon2id verifier when they match.
//
//     PrivateProjectsLock lock(state.settings(), state.privacy());
//     co_await lock.setPasscode(u"  abcd  "_qs);   // stored as "abcd", unlocked
//     lock.lock();                                 // hidePrivate() is true again

#include <QObject>
#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

namespace kelmora {

class PrivacyState;
class WindowSettings;

class PrivateProjectsLock : public QObject {
    Q_OBJECT

public:
    static inline const QString tooShortText = QStringLiteral("At least 4 characters");
    static inline const QString wrongText = QStringLiteral("Wrong password");
    static constexpr int minimumLength = 4;

    PrivateProjectsLock(WindowSettings& settings, PrivacyState& privacy,
                        QObject* parent = nullptr);

    // A password is set and this window has not been unlocked.
    bool hidePrivate() const;
    bool hasPassword() const;
    // `projects` in their order, without the private ones while the lock is closed.
    QStringList visibleProjects(const QStringList& projects) const;

    // Sets the password typed (spaces and tabs around it dropped) and opens the lock, or
    // leaves "At least 4 characters" in passError. Busy until the verifier is made.
    QCoro::Task<> setPasscode(QString typed);
    // Opens the lock when passInput, exactly as typed, is the password; else "Wrong password".
    // Busy until the check ends.
    QCoro::Task<> tryUnlock();
    // A password is being made or checked (on a worker; a second one is not started).
    bool isBusy() const { return m_busy; }
    // Forgets the password and every private mark; NSFW marks stay.
    void removePasscode();
    // Closes the lock; nothing else changes.
    void lock();
    // The system authenticated the user.
    void unlockAuthenticated();
    // Marks or unmarks one project and stores the whole set.
    void setPrivate(const QString& project, bool isPrivate);

    // User-perceived characters (grapheme clusters): a family emoji joined by ZWJs is one.
    static qsizetype perceivedLength(const QString& text);
    // The text without spaces and tabs at either end (line ends kept).
    static QString trimSpacesAndTabs(const QString& text);
    // 64 lowercase hex digits of the SHA-256 of the text's UTF-8 bytes.
    static QString sha256(const QString& text);
    // A new Argon2id verifier string for the password (slow on purpose).
    static QString makeVerifier(const QString& password);
    // Whether `typed` matches a stored verifier (Argon2id, or the older digest with its salt).
    static bool matches(const QString& storedHash, const QString& salt, const QString& typed);
    static bool isLegacyDigest(const QString& storedHash);

signals:
    // The lock opened or closed, or the password was set or removed.
    void changed();
    void busyChanged();

private:
    void storeVerifier(const QString& verifier);
    void setBusy(bool busy);

    WindowSettings& m_settings;
    PrivacyState& m_privacy;
    bool m_busy = false;
};

}  // namespace kelmora
