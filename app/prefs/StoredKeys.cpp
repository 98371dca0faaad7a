/*
 * Asks the model's key store about each cloud provider in turn, counting a provider only when its
 * key is stored and its status check succeeds. Without a model or a store, the result is empty.
 */
#include "StoredKeys.h"

#include "CloudProviders.h"
#include "kit/KeyStore.h"
#include "kit/StudioModel.h"

namespace kelmora {

QCoro::Task<StoredKeys> readStoredKeys(std::shared_ptr<StudioModel> model) {
    StoredKeys out;
    const std::shared_ptr<KeyStore> store = model ? model->keyStore() : nullptr;
    if (!store) co_return out;
    for (const CloudProvider& p : cloudProviders()) {
        // Each query is awaited before the next, so providers are asked in `cloudProviders()`
        // order. One unreadable key marks the whole result unreadable.
        switch (co_await store->presence(p.id)) {
            case KeyStore::Presence::stored:
                // An item holding no text is no key.
                if (co_await model->keyStatus(p.id)) out.stored.insert(p.id);
                break;
            case KeyStore::Presence::missing: break;
            case KeyStore::Presence::unreadable: out.unreadable = true; break;
        }
    }
    co_return out;
}

QString keyringLockedText(const QString& reopen) {
    return QStringLiteral("The keyring is locked or not running — unlock it to use the saved "
                          "keys, then reopen %1.")
        .arg(reopen);
}

}  // namespace kelmora
