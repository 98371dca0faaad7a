/*
 * Keeps provider keys in a hash guarded by one mutex. The coroutine methods only wrap the blocking
 * ones and finish at once, so a key that was set can be read immediately.
 */
#include "InMemoryKeyStore.h"

namespace kelmora {

std::optional<QString> InMemoryKeyStore::keyNow(const QString& provider) const {
    QMutexLocker lock(&m_lock);
    auto it = m_storage.constFind(provider);
    if (it == m_storage.constEnd()) return std::nullopt;
    return *it;
}

void InMemoryKeyStore::setKeyNow(const std::optional<QString>& key, const QString& provider) {
    QMutexLocker lock(&m_lock);
    // An empty key removes the entry, so keyNow then returns none rather than an empty string.
    if (key && !key->isEmpty())
        m_storage.insert(provider, *key);
    else
        m_storage.remove(provider);
}

QCoro::Task<std::optional<QString>> InMemoryKeyStore::key(QString provider) {
    co_return keyNow(provider);
}

QCoro::Task<bool> InMemoryKeyStore::setKey(std::optional<QString> key, QString provider) {
    setKeyNow(key, provider);
    co_return true;
}

}  // namespace kelmora
