/*
 * Checks a user's password through PAM on a worker thread. `authenticate` picks the service file,
 * starts `run` through QtConcurrent and awaits its future. `run` drives PAM with `converse` as its
 * callback. `converse` passes prompts to `ask`, which queues the question onto this object's
 * thread and blocks the worker until the prompt's callback answers. Each waiting answer is kept in
 * `m_pending` under `m_pendingLock`, so the destructor can answer every one with nothing and then
 * wait for the worker to finish.
 */
#include "SystemAuthenticator.h"

#include <QDir>
#include <QFileInfo>
#include <QMetaObject>
#include <QMutexLocker>
#include <QPointer>
#include <QtConcurrent>
#include <cstdlib>
#include <cstring>
#include <future>
#include <mutex>

#include <pwd.h>
#include <qcoro/qcorofuture.h>
#include <security/pam_appl.h>
#include <unistd.h>

#include "kit/OnDemandLibrary.h"

namespace kelmora {

struct SystemAuthenticator::Pending {
    std::promise<std::optional<QString>> answer;
    std::once_flag once;
    // `call_once` lets both the prompt's callback and the destructor answer; a second `set_value`
    // would throw.
    void give(std::optional<QString> value) {
        std::call_once(once, [&] { answer.set_value(std::move(value)); });
    }
};

namespace {

// PAM is loaded when someone first authenticates, not at every start-up.
struct Pam {
    decltype(&pam_start) start = nullptr;
    decltype(&pam_authenticate) authenticate = nullptr;
    decltype(&pam_acct_mgmt) acctMgmt = nullptr;
    decltype(&pam_end) end = nullptr;

    bool ready() const { return start && authenticate && acctMgmt && end; }
};

const Pam& pam() {
    // Initialised once, on first use. A symbol that fails to bind leaves its pointer null, and
    // `ready` is then false.
    static const Pam functions = [] {
        static OnDemandLibrary library(QByteArrayLiteral(KELMORA_LIBPAM));
        Pam f;
        library.bind(f.start, "pam_start");
        library.bind(f.authenticate, "pam_authenticate");
        library.bind(f.acctMgmt, "pam_acct_mgmt");
        library.bind(f.end, "pam_end");
        return f;
    }();
    return functions;
}

void wipe(char* text) {
    if (text) explicit_bzero(text, std::strlen(text));
}

// Frees what a conversation built so far (PAM owns the replies only on success).
void freeReplies(pam_response* replies, int count) {
    if (!replies) return;
    // The array comes from `calloc`, so replies never filled hold null, which `wipe` skips and
    // `free` accepts.
    for (int i = 0; i < count; ++i) {
        wipe(replies[i].resp);
        std::free(replies[i].resp);
    }
    std::free(replies);
}

}  // namespace

SystemAuthenticator::SystemAuthenticator(Prompt prompt, Info info, QObject* parent)
    : SystemAuthenticator(std::move(prompt), std::move(info), Options{}, parent) {}

SystemAuthenticator::SystemAuthenticator(Prompt prompt, Info info, Options options,
                                         QObject* parent)
    : QObject(parent),
      m_prompt(std::move(prompt)),
      m_info(std::move(info)),
      m_options(std::move(options)) {}

SystemAuthenticator::~SystemAuthenticator() {
    // The lock keeps `ask` from adding a question after the remaining ones are answered.
    QMutexLocker locker(&m_pendingLock);
    m_closing = true;
    for (const auto& pending : m_pending) pending->give(std::nullopt);
    m_pending.clear();
    locker.unlock();
    // The worker uses this object until its exchange ends, which the answers above hasten.
    m_running.waitForFinished();
}

std::optional<QString> SystemAuthenticator::service(const QString& serviceDir) {
    // `serviceName` is tried first; the first one existing as a regular file in the directory
    // wins.
    for (const QString& name : {serviceName, fallbackServiceName})
        if (QFileInfo(QDir(serviceDir).filePath(name)).isFile()) return name;
    return std::nullopt;
}

QString SystemAuthenticator::currentUser() {
    const passwd* entry = getpwuid(getuid());
    // Empty when the user has no passwd entry, which `authenticate` treats as unavailable.
    return entry && entry->pw_name ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

QCoro::Task<SystemAuthenticator::Outcome> SystemAuthenticator::authenticate() {
    const std::optional<QString> name = service(m_options.serviceDir);
    const QString user = m_options.user.isEmpty() ? currentUser() : m_options.user;
    // Without a service file or a user, no thread is started.
    if (!name || user.isEmpty()) co_return Outcome::unavailable;
    // The awaited future may outlive this object; a deleted object reads as refused.
    QPointer<SystemAuthenticator> self(this);
    const QString serviceText = *name;
    // Kept in `m_running` so that the destructor can wait for the worker.
    m_running = QtConcurrent::run([this, serviceText, user] { return this->run(serviceText, user); });
    QFuture<Outcome> running = m_running;
    const Outcome outcome = co_await running;
    if (!self) co_return Outcome::refused;
    co_return outcome;
}

SystemAuthenticator::Outcome SystemAuthenticator::run(const QString& service,
                                                      const QString& user) {
    // Reset for each run; only `converse` sets it, when a prompt goes unanswered.
    m_cancelled = false;
    const Pam& p = pam();
    if (!p.ready()) return Outcome::unavailable;
    const pam_conv conversation{&SystemAuthenticator::converse, this};
    pam_handle_t* handle = nullptr;
    const QByteArray serviceBytes = service.toUtf8();
    const QByteArray userBytes = user.toLocal8Bit();
    int status = p.start(serviceBytes.constData(), userBytes.constData(), &conversation, &handle);
    if (status != PAM_SUCCESS) {
        // `pam_start` may create a handle even when it fails, and that handle must still be ended.
        if (handle) p.end(handle, status);
        return Outcome::unavailable;
    }
    // Accounts with an empty password fail. Account checks run only after the password has been
    // accepted.
    status = p.authenticate(handle, PAM_DISALLOW_NULL_AUTHTOK);
    if (status == PAM_SUCCESS) status = p.acctMgmt(handle, PAM_DISALLOW_NULL_AUTHTOK);
    p.end(handle, status);
    // A cancelled prompt is reported as refused, whatever status code PAM gives for it.
    if (status != PAM_SUCCESS && m_cancelled) return Outcome::refused;
    switch (status) {
        case PAM_SUCCESS:
            return Outcome::authenticated;
        case PAM_AUTH_ERR:
        case PAM_CRED_INSUFFICIENT:
        case PAM_USER_UNKNOWN:
        case PAM_MAXTRIES:
        case PAM_CONV_ERR:
        case PAM_ABORT:
        case PAM_PERM_DENIED:
        case PAM_ACCT_EXPIRED:
        case PAM_NEW_AUTHTOK_REQD:
            return Outcome::refused;
        default:
            // No module could check the user (missing module, broken rules, no backend).
            return Outcome::unavailable;
    }
}

int SystemAuthenticator::converse(int count, const pam_message** messages, pam_response** out,
                                  void* data) {
    auto* self = static_cast<SystemAuthenticator*>(data);
    // Also refuses when `count` is zero, since there would be nothing to reply to.
    if (count <= 0 || !out) return PAM_CONV_ERR;
    auto* replies = static_cast<pam_response*>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!replies) return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        const pam_message* m = messages[i];
        const QString text = QString::fromUtf8(m->msg ? m->msg : "");
        if (m->msg_style == PAM_PROMPT_ECHO_OFF || m->msg_style == PAM_PROMPT_ECHO_ON) {
            std::optional<QString> answer = self->ask(text, m->msg_style == PAM_PROMPT_ECHO_ON);
            if (!answer) {
                self->m_cancelled = true;
                freeReplies(replies, count);
                return PAM_CONV_ERR;
            }
            QByteArray bytes = answer->toUtf8();
            // Both the QString and the byte copy are overwritten; only the strdup copy, which PAM
            // takes on success, keeps the text.
            answer->fill(QLatin1Char(' '));
            replies[i].resp = strdup(bytes.constData());
            explicit_bzero(bytes.data(), size_t(bytes.size()));
            if (!replies[i].resp) {
                freeReplies(replies, count);
                return PAM_BUF_ERR;
            }
        } else if (m->msg_style == PAM_ERROR_MSG || m->msg_style == PAM_TEXT_INFO) {
            // Error and info lines need no reply, so their slot stays null.
            self->tell(text);
        } else {
            // Any other message style ends the conversation.
            freeReplies(replies, count);
            return PAM_CONV_ERR;
        }
    }
    *out = replies;
    return PAM_SUCCESS;
}

std::optional<QString> SystemAuthenticator::ask(const QString& message, bool echo) {
    auto pending = std::make_shared<Pending>();
    std::future<std::optional<QString>> answer = pending->answer.get_future();
    {
        QMutexLocker locker(&m_pendingLock);
        // Once the destructor has begun, a question is answered with nothing at once.
        if (m_closing) return std::nullopt;
        m_pending.append(pending);
    }
    // The question goes to the window's thread; the worker waits here for the answer.
    QMetaObject::invokeMethod(
        this,
        [this, pending, message, echo] {
            // Without a prompt callback, the answer is empty, which `converse` treats as
            // cancelled.
            if (!m_prompt) return pending->give(std::nullopt);
            m_prompt(message, echo, [pending](std::optional<QString> value) {
                pending->give(std::move(value));
            });
        },
        Qt::QueuedConnection);
    // The worker blocks here until `give` is called, either from the prompt's callback or from the
    // destructor.
    std::optional<QString> value = answer.get();
    QMutexLocker locker(&m_pendingLock);
    m_pending.removeAll(pending);
    return value;
}

void SystemAuthenticator::tell(const QString& line) {
    // Blank lines are dropped; the others reach `m_info` on this object's thread.
    if (line.trimmed().isEmpty()) return;
    QMetaObject::invokeMethod(
        this, [this, line] { if (m_info) m_info(line); }, Qt::QueuedConnection);
}

}  // namespace kelmora
