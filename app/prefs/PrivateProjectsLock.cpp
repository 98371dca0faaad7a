/*
 * Runs the private-projects password lock: setPasscode and tryUnlock are coroutines that hash or
 * check on a QtConcurrent worker and write their outcome into WindowSettings and PrivacyState,
 * while lock, unlockAuthenticated and removePasscode change state at once. m_busy lets one worker
 * run at a time, and a QPointer guard stops a coroutine from touching members once the lock is
 * destroyed mid-await. libsodium is bound lazily through sodium(), and every successful set or
 * unlock emits changed().
 */
#include "PrivateProjectsLock.h"

#include <QCryptographicHash>
#include <QFile>
#include <QPointer>
#include <QSettings>
#include <QTextBoundaryFinder>
#include <QtConcurrent>

#include <qcoro/qcorofuture.h>
#include <sodium.h>

#include "PrivacyState.h"
#include "app/window/WindowSettings.h"
#include "kit/OnDemandLibrary.h"

namespace kelmora {

namespace {

// Both removePasscode and setPrivate write the list under this key, so the private marks outlast
// the window.
const QString privateProjectsKey = QStringLiteral("privateProjects");

// The settings file holds the verifier: only its owner may read it.
void keepSettingsPrivate() {
    QSettings settings;
    // The file is synced first so it holds the latest values on disk before its mode is narrowed.
    settings.sync();
    QFile::setPermissions(settings.fileName(), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

// libsodium is loaded when a password is first set or checked, not at every start-up.
struct Sodium {
    decltype(&crypto_pwhash_str) pwhashStr = nullptr;
    decltype(&crypto_pwhash_str_verify) pwhashStrVerify = nullptr;
    decltype(&sodium_memcmp) memcmp = nullptr;
};

// The functions, or nullptr when the library is missing or does not start.
const Sodium* sodium() {
    // A function-local static is initialised once and thread-safely, so workers calling
    // makeVerifier or matches at the same time share one binding; a failure is cached as nullptr
    // and never retried.
    static const Sodium* const ready = []() -> const Sodium* {
        static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBSODIUM));
        static Sodium f;
        decltype(&sodium_init) init = nullptr;
        if (!library.bind(init, "sodium_init") ||
            !library.bind(f.pwhashStr, "crypto_pwhash_str") ||
            !library.bind(f.pwhashStrVerify, "crypto_pwhash_str_verify") ||
            !library.bind(f.memcmp, "sodium_memcmp"))
            return nullptr;
        // sodium_init returns 0 when it starts the library, 1 when it was already started and -1
        // on failure, so any non-negative result counts as ready.
        return init() >= 0 ? &f : nullptr;
    }();
    return ready;
}

}  // namespace

PrivateProjectsLock::PrivateProjectsLock(WindowSettings& settings, PrivacyState& privacy,
                                         QObject* parent)
    : QObject(parent), m_settings(settings), m_privacy(privacy) {}

bool PrivateProjectsLock::hasPassword() const {
    return !m_settings.passHash().isEmpty();
}

bool PrivateProjectsLock::hidePrivate() const {
    return hasPassword() && !m_privacy.unlocked();
}

QStringList PrivateProjectsLock::visibleProjects(const QStringList& projects) const {
    // With no password, or once unlocked, the list comes back unchanged.
    if (!hidePrivate()) return projects;
    QStringList out;
    for (const QString& name : projects)
        if (!m_privacy.privateProjects().contains(name)) out.append(name);
    return out;
}

QCoro::Task<> PrivateProjectsLock::setPasscode(QString typed) {
    const QString password = trimSpacesAndTabs(typed);
    // Length is judged after trimming and before the busy guard, so "  ab  " becomes "ab", 2 < 4,
    // and the error shows even while a worker runs.
    if (perceivedLength(password) < minimumLength) {
        m_privacy.setPassError(tooShortText);
        co_return;
    }
    // A second request while busy is dropped silently, with no error set.
    if (m_busy) co_return;
    setBusy(true);
    QPointer<PrivateProjectsLock> self(this);
    // The future is a named local: GCC 12 destroys a temporary inside co_await twice.
    QFuture<QString> making = QtConcurrent::run([password] { return makeVerifier(password); });
    const QString verifier = co_await making;
    // If the lock was destroyed during the await, nothing more is touched.
    if (!self) co_return;
    setBusy(false);
    if (verifier.isEmpty()) {
        // Only an exhausted machine gets here (the verifier needs 64 MiB for a moment).
        m_privacy.setPassError(QStringLiteral("Couldn't set the password — try again"));
        co_return;
    }
    storeVerifier(verifier);
    m_privacy.setUnlocked(true);
    m_privacy.setPassSetInput(QString());
    m_privacy.setPassError(std::nullopt);
    emit changed();
}

QCoro::Task<> PrivateProjectsLock::tryUnlock() {
    const QString stored = m_settings.passHash();
    // With no password stored, unlocking reports a wrong password instead of opening.
    if (stored.isEmpty()) {
        m_privacy.setPassError(wrongText);
        co_return;
    }
    if (m_busy) co_return;
    const QString salt = m_settings.passSalt();
    // The typed text is not trimmed here, and the three values are copied before the worker
    // starts.
    const QString typed = m_privacy.passInput();
    setBusy(true);
    QPointer<PrivateProjectsLock> self(this);
    QFuture<bool> checking =
        QtConcurrent::run([stored, salt, typed] { return matches(stored, salt, typed); });
    const bool ok = co_await checking;
    if (!self) co_return;
    setBusy(false);
    // The password may have changed while the check ran; the answer was for the old one.
    if (m_settings.passHash() != stored) co_return;
    if (!ok) {
        m_privacy.setPassError(wrongText);
        co_return;
    }
    // A matching legacy digest is replaced by an Argon2id verifier of the same text, and it is
    // kept only if the stored hash is still the one checked; the window unlocks whether or not the
    // rewrite succeeds.
    if (isLegacyDigest(stored)) {
        setBusy(true);
        QFuture<QString> making = QtConcurrent::run([typed] { return makeVerifier(typed); });
        const QString verifier = co_await making;
        if (!self) co_return;
        setBusy(false);
        if (!verifier.isEmpty() && m_settings.passHash() == stored) storeVerifier(verifier);
    }
    m_privacy.setUnlocked(true);
    m_privacy.setPassInput(QString());
    m_privacy.setPassError(std::nullopt);
    emit changed();
}

void PrivateProjectsLock::removePasscode() {
    m_settings.setPassHash(QString());
    m_settings.setPassSalt(QString());
    m_privacy.setUnlocked(false);
    m_privacy.setPrivateProjects({});
    // The persisted list is cleared as well as the in-memory one, so no marks return on the next
    // start.
    QSettings().setValue(privateProjectsKey, QStringList());
    emit changed();
}

void PrivateProjectsLock::lock() {
    m_privacy.setUnlocked(false);
    emit changed();
}

void PrivateProjectsLock::unlockAuthenticated() {
    m_privacy.setUnlocked(true);
    emit changed();
}

void PrivateProjectsLock::setPrivate(const QString& project, bool isPrivate) {
    QStringList names = m_privacy.privateProjects();
    // Adding skips a name already present; removing drops every copy of it.
    if (isPrivate && !names.contains(project)) names.append(project);
    if (!isPrivate) names.removeAll(project);
    m_privacy.setPrivateProjects(names);
    QSettings().setValue(privateProjectsKey, names);
}

void PrivateProjectsLock::setBusy(bool busy) {
    // busyChanged fires only on a real change, so the pairs of setBusy calls around each await
    // emit once each way.
    if (m_busy == busy) return;
    m_busy = busy;
    emit busyChanged();
}

void PrivateProjectsLock::storeVerifier(const QString& verifier) {
    // The verifier carries its own salt; the separate salt only served the older digest.
    m_settings.setPassSalt(QString());
    m_settings.setPassHash(verifier);
    keepSettingsPrivate();
}

qsizetype PrivateProjectsLock::perceivedLength(const QString& text) {
    // Each boundary after position 0 closes one grapheme cluster, so "abcd" counts 4.
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() > 0) ++count;
    return count;
}

QString PrivateProjectsLock::trimSpacesAndTabs(const QString& text) {
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    // Only space and tab are blanks: "\t ab \n" becomes "ab \n".
    qsizetype begin = 0, end = text.size();
    while (begin < end && blank(text.at(begin))) ++begin;
    while (end > begin && blank(text.at(end - 1))) --end;
    return text.mid(begin, end - begin);
}

QString PrivateProjectsLock::sha256(const QString& text) {
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

QString PrivateProjectsLock::makeVerifier(const QString& password) {
    const Sodium* lib = sodium();
    if (!lib) return {};
    const QByteArray bytes = password.toUtf8();
    // crypto_pwhash_str writes a NUL-terminated ASCII string that fits this buffer, which is why
    // fromLatin1 reads it whole.
    char out[crypto_pwhash_STRBYTES];
    if (lib->pwhashStr(out, bytes.constData(), quint64(bytes.size()),
                       crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        return {};
    return QString::fromLatin1(out);
}

bool PrivateProjectsLock::isLegacyDigest(const QString& storedHash) {
    // An Argon2id verifier starts with "$argon2id$", so it never passes as 64 lowercase hex
    // digits.
    if (storedHash.size() != 64) return false;
    for (QChar c : storedHash)
        if (!((c >= QLatin1Char('0') && c <= QLatin1Char('9')) ||
              (c >= QLatin1Char('a') && c <= QLatin1Char('f'))))
            return false;
    return true;
}

bool PrivateProjectsLock::matches(const QString& storedHash, const QString& salt,
                                  const QString& typed) {
    const Sodium* lib = sodium();
    if (!lib || storedHash.isEmpty()) return false;
    if (isLegacyDigest(storedHash)) {
        const QByteArray want = storedHash.toLatin1();
        const QByteArray got = sha256(typed + salt).toLatin1();
        // sodium_memcmp compares in constant time; both sides are 64 hex characters, since want
        // passed isLegacyDigest and got comes from sha256.
        return lib->memcmp(want.constData(), got.constData(), size_t(want.size())) == 0;
    }
    const QByteArray verifier = storedHash.toLatin1();
    // The verify call needs a NUL-terminated string shorter than crypto_pwhash_STRBYTES, so a
    // longer stored value is refused rather than passed on.
    if (verifier.size() >= crypto_pwhash_STRBYTES) return false;
    const QByteArray bytes = typed.toUtf8();
    return lib->pwhashStrVerify(verifier.constData(), bytes.constData(),
                                quint64(bytes.size())) == 0;
}

}  // namespace kelmora
