/*
 * Decodes the storage panel's rows and the cloud key flags: required fields fail the decode, while
 * optional ones fall back to defaults.
 */
#include "engine/core/StorageInfo.h"

namespace kelmora {

namespace {
// A missing key or any non-boolean value, null included, gives the fallback rather than a decode
// error.
bool boolOr(const json::Object& o, const QString& key, bool fallback) {
    const QJsonValue v = o.raw().value(key);
    return v.isBool() ? v.toBool() : fallback;
}
}  // namespace

StorageItem StorageItem::fromJson(const json::Object& o) {
    // A missing or non-text "usage" becomes an empty string; a missing "in_use" reads as true.
    const QJsonValue usage = o.raw().value(QStringLiteral("usage"));
    return {o.req<QString>("label"),
            o.req<qint64>("bytes"),
            o.req<QString>("path"),
            o.req<QString>("category"),
            usage.isString() ? usage.toString() : QString(),
            boolOr(o, QStringLiteral("in_use"), true)};
}

size_t qHash(const StorageItem& v, size_t seed) {
    return hashAll(seed, v.label, v.bytes, v.path, v.category, v.usage, v.inUse);
}

CloudKeys CloudKeys::fromJson(const json::Object& o) {
    return {boolOr(o, QStringLiteral("fal"), false), boolOr(o, QStringLiteral("elevenlabs"), false),
            boolOr(o, QStringLiteral("hf"), false)};
}

}  // namespace kelmora
