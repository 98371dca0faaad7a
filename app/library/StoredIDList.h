#pragma once
// Lists of model ids kept in one setting as a single text: the ids joined with the control
// character U+0001, which no id contains. Reading splits at it and drops empty pieces, so the
// empty text is the empty list.

#include <QChar>
#include <QString>
#include <QStringList>

namespace kelmora::StoredIDList {

inline constexpr QChar separator = QChar(0x0001);

inline QStringList split(const QString& stored) {
    return stored.split(separator, Qt::SkipEmptyParts);
}

inline QString join(const QStringList& ids) {
    return ids.join(separator);
}

}  // namespace kelmora::StoredIDList
