#pragma once
// Whether the system keyring can hand out its items now, asked of the Secret Service on the
// session bus: is there a service at all, and is its default keyring (the "default" alias)
// locked?
//
// A keyring read cannot tell this by itself: a lookup in a locked keyring that holds no
// matching item answers "no such item", exactly as an unlocked keyring without the key does.
//
//     KeyringState probe;
//     if (co_await probe.state() != KeyringState::State::open) ...   // say the keyring is locked

#include <QString>
#include <chrono>

#include <qcoro/qcorotask.h>

namespace kelmora {

class KeyringState {
public:
    enum class State {
        open,    // the default keyring is unlocked, or there is none yet (saving makes one)
        locked,  // the default keyring is locked
        absent,  // no session bus, or no Secret Service answers on it
    };

    // The Secret Service's bus name; a test gives the name of a service of its own.
    static inline const QString secretServiceName = QStringLiteral("org.freedesktop.secrets");
    // A service started on demand (bus activation) may take a moment to answer.
    static constexpr std::chrono::milliseconds defaultLimit = std::chrono::seconds(10);

    explicit KeyringState(QString serviceName = secretServiceName,
                          std::chrono::milliseconds limit = defaultLimit);

    const QString& serviceName() const { return m_serviceName; }

    // Asks the service afresh; never throws. No answer within the limit counts as absent.
    QCoro::Task<State> state() const;

private:
    QString m_serviceName;
    std::chrono::milliseconds m_limit;
};

}  // namespace kelmora
