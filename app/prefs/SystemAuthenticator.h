#pragma once
// Asks the system to authenticate the current user (PAM), for opening the private-projects
// lock without the lock's own password. The studio's own service "kelmora-studio" is used
// when it is installed, else the rules of "login"; a fingerprint module in the system's rules
// works without further code.
//
// The PAM exchange runs on a worker thread. When a module asks something, the question is
// handed to the window's thread (`Prompt`), and the worker waits for the answer there; lines
// the modules only show go to `Info`.
//
//     SystemAuthenticator auth(prompt, info);
//     switch (co_await auth.authenticate()) { case Outcome::authenticated: ... }

#include <QFuture>
#include <atomic>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

struct pam_message;
struct pam_response;

namespace kelmora {

class SystemAuthenticator : public QObject {
    Q_OBJECT

public:
    enum class Outcome { authenticated, refused, unavailable };

    static inline const QString serviceName = QStringLiteral("kelmora-studio");
    static inline const QString fallbackServiceName = QStringLiteral("login");
    static inline const QString unavailableText =
        QStringLiteral("System authentication is unavailable — use the password");

    // Called on the window's thread with a module's question; `reply` takes the answer, or
    // nothing when the user cancelled. It must be called once (later is fine).
    using Reply = std::function<void(std::optional<QString>)>;
    using Prompt = std::function<void(const QString& message, bool echo, Reply reply)>;
    using Info = std::function<void(const QString& line)>;

    struct Options {
        // Where the system's service files are.
        QString serviceDir = QStringLiteral("/etc/pam.d");
        // Whom to authenticate; empty: the user running the studio.
        QString user;
    };

    SystemAuthenticator(Prompt prompt, Info info, QObject* parent = nullptr);
    SystemAuthenticator(Prompt prompt, Info info, Options options, QObject* parent = nullptr);
    // Answers every question still waiting with "cancelled", so no worker waits forever.
    ~SystemAuthenticator() override;

    // The service whose rules apply: ours, else "login", else none.
    static std::optional<QString> service(const QString& serviceDir);
    // The user running the studio.
    static QString currentUser();

    QCoro::Task<Outcome> authenticate();

private:
    struct Pending;
    // Runs on the worker: hands a question to this object's thread and waits for the answer.
    std::optional<QString> ask(const QString& message, bool echo);
    void tell(const QString& line);
    Outcome run(const QString& service, const QString& user);
    static int converse(int count, const pam_message** messages, pam_response** out, void* data);

    Prompt m_prompt;
    Info m_info;
    Options m_options;
    QMutex m_pendingLock;
    QList<std::shared_ptr<Pending>> m_pending;
    bool m_closing = false;
    QFuture<Outcome> m_running;
    // The user cancelled a question of this exchange (modules word that differently).
    std::atomic<bool> m_cancelled = false;
};

}  // namespace kelmora
