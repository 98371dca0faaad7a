#pragma once
// The one matching rule behind the model-name tables: plain substring tests on a lowercased
// name, rows tried in order, the first row with a matching key deciding.

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace kelmora::ModelRules::match {

template <class T>
struct Row {
    QStringList keys;
    T value;
};

inline bool containsAny(const QString& lower, const QStringList& keys) {
    for (const QString& key : keys)
        if (lower.contains(key)) return true;
    return false;
}

template <class T>
std::optional<T> firstHit(const QString& lower, const QList<Row<T>>& rows) {
    for (const Row<T>& row : rows)
        if (containsAny(lower, row.keys)) return row.value;
    return std::nullopt;
}

}  // namespace kelmora::ModelRules::match
