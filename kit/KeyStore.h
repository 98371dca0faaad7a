#pragma once
// API keys of the cloud image services, one per provider id ("google", "openai", "grok",
// "bfl"). The local engine needs none.
//
// Both operations are coroutines: the system keyring answers over D-Bus and may even show an
// unlock prompt, and the window must not freeze meanwhile.

#include <QString>
#include <optional>

#include <qcoro/qcorotask.h>

namespace kelmora {

class KeyStore {
public:
    virtual ~KeyStore() = default;

    // The provider's key. A missing, unreadable or empty key is nothing, never an empty text.
    virtual QCoro::Task<std::optional<QString>> key(QString provider) = 0;

    // Stores or (for nothing or blank text) removes the provider's key. True when the store
    // now holds what was asked for; false means the key could not be saved.
    virtual QCoro::Task<bool> setKey(std::optional<QString> key, QString provider) = 0;

    // Whether the provider's key is there, missing, or cannot be read now: a locked keyring, no
    // keyring service or no answer in time (reading then gives nothing, like a missing key).
    enum class Presence { stored, missing, unreadable };
    virtual QCoro::Task<Presence> presence(QString provider) {
        const std::optional<QString> stored = co_await key(std::move(provider));
        co_return stored ? Presence::stored : Presence::missing;
    }
};

}  // namespace kelmora
