#pragma once
// Which cloud image keys the key store holds, as the Preferences key count and the keys panel
// show them. A provider counts when its stored key holds text; a keyring that cannot be read
// (locked, or no keyring service) is reported as such instead of reading as no keys.

#include <QSet>
#include <QString>
#include <memory>

#include <qcoro/qcorotask.h>

namespace kelmora {

class StudioModel;

struct StoredKeys {
    // Provider ids of `cloudProviders()` with a stored key.
    QSet<QString> stored;
    // At least one provider's key could not be read.
    bool unreadable = false;
};

// Asks the studio model's key store about every cloud provider, one after the other.
QCoro::Task<StoredKeys> readStoredKeys(std::shared_ptr<StudioModel> model);

// Under a key count or the key blocks while the keyring cannot be read; `reopen` names the
// panel to open again once it is unlocked.
QString keyringLockedText(const QString& reopen);

}  // namespace kelmora
