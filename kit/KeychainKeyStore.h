#pragma once
// API keys in the system keyring (Secret Service) through qtkeychain: one item per provider,
// under one service name, the provider id as the account.
//
// Keys are never kept anywhere else: when no keyring answers, reading gives nothing and saving
// fails; there is no plain-text fallback.

#include <chrono>

#include "KeyStore.h"
#include "KeyringState.h"

namespace kelmora {

class KeychainKeyStore : public KeyStore {
public:
    // The service name all of the studio's key items live under.
    static inline const QString defaultService = QStringLiteral("nkf.qttsice.osfuefosarv.ecqqzgj");
    // A keyring that is locked may wait on an unlock prompt; give up after this long rather
    // than leave a generation or the keys panel waiting forever.
    static constexpr std::chrono::milliseconds defaultJobTimeout = std::chrono::seconds(30);

    // `keyring` tells a locked or missing keyring from one that lacks the key.
    explicit KeychainKeyStore(QString service = defaultService,
                              std::chrono::milliseconds jobTimeout = defaultJobTimeout,
                              KeyringState keyring = KeyringState());

    const QString& service() const { return m_service; }

    // The stored key as stored; nothing when missing, empty, not UTF-8, or when the keyring
    // fails or does not answer in time.
    QCoro::Task<std::optional<QString>> key(QString provider) override;

    // A key with text is trimmed and written over the old one (the old key stays if the write
    // fails). Nothing or blank text deletes the item; an item that is already gone counts as
    // success. False when the keyring refused or did not answer in time.
    QCoro::Task<bool> setKey(std::optional<QString> key, QString provider) override;

    // Missing only when the keyring answers that there is no such item and its default keyring
    // is open; any other failure (locked, refused, no service, no answer in time) is
    // unreadable. A locked keyring answers "no such item" when it holds none of ours, so that
    // answer is checked against the keyring's state.
    QCoro::Task<Presence> presence(QString provider) override;

private:
    QString m_service;
    std::chrono::milliseconds m_jobTimeout;
    KeyringState m_keyring;
};

}  // namespace kelmora
