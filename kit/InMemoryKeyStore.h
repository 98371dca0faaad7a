#pragma once
// Keys kept in memory only, for tests and tools; nothing is persisted.

#include <QHash>
#include <QMutex>

#include "KeyStore.h"

namespace kelmora {

class InMemoryKeyStore : public KeyStore {
public:
    InMemoryKeyStore() = default;

    // The key exactly as stored.
    QCoro::Task<std::optional<QString>> key(QString provider) override;
    // Keeps a present, non-empty key unchanged (no trimming); otherwise removes the entry.
    // Always true.
    QCoro::Task<bool> setKey(std::optional<QString> key, QString provider) override;

    // The same, without a coroutine, for set-up code and tests.
    std::optional<QString> keyNow(const QString& provider) const;
    void setKeyNow(const std::optional<QString>& key, const QString& provider);

private:
    mutable QMutex m_lock;
    QHash<QString, QString> m_storage;
};

}  // namespace kelmora
