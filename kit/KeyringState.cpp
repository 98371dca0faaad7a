#include "KeyringState.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>
#include <QDBusVariant>
#include <memory>
#include <optional>

#include <qcoro/qcorosignal.h>

namespace kelmora {

namespace {

const QString kSecretServicePath = QStringLiteral("/org/freedesktop/secrets");

// Sends a call and waits for its reply at most `limit`; nothing when the call failed or no
// reply came in time.
QCoro::Task<std::optional<QDBusMessage>> askKeyring(QDBusMessage call,
                                                    std::chrono::milliseconds limit) {
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) co_return std::nullopt;
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(call, int(limit.count())));
    if (!watcher->isFinished())
        co_await qCoro(watcher, &QDBusPendingCallWatcher::finished, limit);
    if (!watcher->isFinished()) {
        // Given up on: the watcher goes once its call ends (the bus ends it at the limit).
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                         &QObject::deleteLater);
        co_return std::nullopt;
    }
    // Deleted only now: the wait above resumes through a queued call, which a watcher deleted
    // on its own signal would never deliver.
    const QDBusMessage reply = watcher->reply();
    watcher->deleteLater();
    if (reply.type() != QDBusMessage::ReplyMessage) co_return std::nullopt;
    co_return reply;
}

}  // namespace

KeyringState::KeyringState(QString serviceName, std::chrono::milliseconds limit)
    : m_serviceName(std::move(serviceName)), m_limit(limit) {}

QCoro::Task<KeyringState::State> KeyringState::state() const {
    const QString service = m_serviceName;
    const std::chrono::milliseconds limit = m_limit;

    // The default keyring's object; "/" when the service has none yet.
    QDBusMessage readAlias = QDBusMessage::createMethodCall(
        service, kSecretServicePath, QStringLiteral("org.freedesktop.Secret.Service"),
        QStringLiteral("ReadAlias"));
    readAlias << QStringLiteral("default");
    const std::optional<QDBusMessage> alias = co_await askKeyring(readAlias, limit);
    if (!alias || alias->arguments().isEmpty()) co_return State::absent;
    const QString path = alias->arguments().constFirst().value<QDBusObjectPath>().path();
    if (path.isEmpty()) co_return State::absent;
    if (path == QLatin1String("/")) co_return State::open;

    QDBusMessage getLocked = QDBusMessage::createMethodCall(
        service, path, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    getLocked << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const std::optional<QDBusMessage> locked = co_await askKeyring(getLocked, limit);
    if (!locked || locked->arguments().isEmpty()) co_return State::absent;
    const QVariant value = locked->arguments().constFirst().value<QDBusVariant>().variant();
    // A keyring that will not say counts as locked: its items cannot be counted on.
    if (!value.canConvert<bool>()) co_return State::locked;
    co_return value.toBool() ? State::locked : State::open;
}

}  // namespace kelmora
