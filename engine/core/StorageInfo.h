#pragma once
// The engine's disk use as the storage panel lists it, and the cloud keys the engine holds.

#include <QList>
#include <QString>

#include "kit/Hash.h"
#include "kit/Json.h"

namespace kelmora {

struct StorageItem {
    QString label;
    qint64 bytes = 0;
    QString path;
    QString category;
    QString usage;      // empty when the engine gives none
    bool inUse = true;  // an item is taken as in use unless the engine says otherwise

    const QString& id() const { return path; }
    bool operator==(const StorageItem&) const = default;
    static StorageItem fromJson(const json::Object& o);
};
size_t qHash(const StorageItem& v, size_t seed = 0);

struct StorageInfo {
    qint64 total_bytes = 0;
    QList<StorageItem> items;

    bool operator==(const StorageInfo&) const = default;
    static StorageInfo fromJson(const json::Object& o) {
        return {o.req<qint64>("total_bytes"), o.req<QList<StorageItem>>("items")};
    }
};

// Which cloud keys the engine holds. Each flag is read on its own: missing or not a boolean
// reads false; only a reply that is not an object fails.
struct CloudKeys {
    bool fal = false;
    bool elevenlabs = false;
    bool hf = false;

    bool operator==(const CloudKeys&) const = default;
    static CloudKeys fromJson(const json::Object& o);
};

}  // namespace kelmora
