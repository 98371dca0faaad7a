#pragma once
// A keyring service of the test's own on the session bus, under a bus name of its own (never
// "org.freedesktop.secrets"): it answers what `KeyringState` asks — the "default" alias and that
// keyring's Locked property — and refuses everything else. The real keyring is left alone.
//
//     FakeSecretService keyring;
//     keyring.locked = true;
//     KeyringState probe(keyring.name());          // State::locked
//
// Beside it, what the keyring tests share: whether the real keyring answers (scripts/test
// starts one in a private D-Bus session), a key service name of the test's own and a bus name
// with no keyring service behind it.

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QUuid>

namespace kelmora::test {

// A Secret Service owns its name on the session bus: the keyring round trips can run.
inline bool secretServiceRunning() {
    if (qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS")) return false;
    QProcess ask;
    ask.start(
        QStringLiteral("dbus-send"),
        {QStringLiteral("--session"), QStringLiteral("--print-reply"),
         QStringLiteral("--dest=org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
         QStringLiteral("org.freedesktop.DBus.NameHasOwner"),
         QStringLiteral("string:org.freedesktop.secrets")});
    if (!ask.waitForFinished(5000)) return false;
    return ask.readAllStandardOutput().contains("boolean true");
}

// A key service name of this test only, so runs never see each other's keyring items.
inline QString testKeyService() {
    return QStringLiteral("kelmora-test-") + QUuid::createUuid().toString(QUuid::WithoutBraces);
}

// A bus name nobody owns and no service file starts: no keyring service at all.
inline QString nobodysKeyringName() {
    return QStringLiteral("org.kelmora.test.nobody.k") + QUuid::createUuid().toString(QUuid::Id128);
}

class FakeSecretService : public QDBusVirtualObject {
public:
    // The default keyring is locked.
    bool locked = false;
    // There is a default keyring (else the alias reads "/").
    bool hasDefault = true;

    FakeSecretService()
        : m_name(QStringLiteral("org.kelmora.test.keyring.k") +
                 QUuid::createUuid().toString(QUuid::Id128)),
          m_bus(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name)) {
        m_registered = m_bus.isConnected() && m_bus.registerService(m_name) &&
                       m_bus.registerVirtualObject(QStringLiteral("/org/freedesktop/secrets"),
                                                   this, QDBusConnection::SubPath);
    }
    ~FakeSecretService() override {
        m_bus.unregisterObject(QStringLiteral("/org/freedesktop/secrets"),
                               QDBusConnection::UnregisterTree);
        m_bus.unregisterService(m_name);
        QDBusConnection::disconnectFromBus(m_name);
    }
    FakeSecretService(const FakeSecretService&) = delete;
    FakeSecretService& operator=(const FakeSecretService&) = delete;

    // False without a session bus.
    bool registered() const { return m_registered; }
    const QString& name() const { return m_name; }

    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override {
        QDBusMessage reply;
        if (message.member() == QStringLiteral("ReadAlias")) {
            reply = message.createReply(QVariant::fromValue(QDBusObjectPath(
                hasDefault ? QStringLiteral("/org/freedesktop/secrets/collection/login")
                           : QStringLiteral("/"))));
        } else if (message.interface() == QStringLiteral("org.freedesktop.DBus.Properties") &&
                   message.member() == QStringLiteral("Get") &&
                   message.arguments().value(1).toString() == QStringLiteral("Locked")) {
            reply = message.createReply(QVariant::fromValue(QDBusVariant(locked)));
        } else {
            reply = message.createErrorReply(QDBusError::UnknownMethod, message.member());
        }
        connection.send(reply);
        return true;
    }
    QString introspect(const QString&) const override { return QString(); }

private:
    QString m_name;
    QDBusConnection m_bus;
    bool m_registered = false;
};

}  // namespace kelmora::test
