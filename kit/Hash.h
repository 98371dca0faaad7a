#pragma once
// Hashing for value records: qHash over every field, combined in order.
//
//     size_t qHash(const LoRARef& r, size_t seed = 0) { return kelmora::hashAll(seed, r.file, r.weight); }

#include <QDateTime>
#include <QHashFunctions>
#include <QList>
#include <optional>
#include <vector>

namespace kelmora {

template <class T>
size_t hashOne(size_t seed, const T& value) {
    using ::qHash;
    return qHash(value, seed);
}
template <class T>
size_t hashOne(size_t seed, const std::optional<T>& value) {
    return value ? hashOne(seed ^ 0x9e3779b9u, *value) : qHash(0, seed);
}
template <class T>
size_t hashOne(size_t seed, const QList<T>& list) {
    for (const T& item : list) seed = hashOne(seed, item);
    return qHash(list.size(), seed);
}
template <class T>
size_t hashOne(size_t seed, const std::vector<T>& list) {
    for (const T& item : list) seed = hashOne(seed, item);
    return qHash(list.size(), seed);
}

template <class... Ts>
size_t hashAll(size_t seed, const Ts&... fields) {
    ((seed ^= hashOne(0, fields) + 0x9e3779b97f4a7c15ull + (seed << 6) + (seed >> 2)), ...);
    return seed;
}

}  // namespace kelmora
