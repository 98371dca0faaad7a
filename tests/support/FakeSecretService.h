#pragma once
// A keyring service of the test's own on the session bus, under a bus name of its own (never
// "org.freedesktop.secrets"): it answers what `KeyringState` asks — the "default" alias and that
// keyring's Locked property — and refuses everything else. The real keyring is left alone.
//
//     FakeSecretService keyring;
//     keyring.locked = true;
//     KeyringState probe(keyring.name());          // State::locked

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QUuid>

namespace kelmora::test {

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
