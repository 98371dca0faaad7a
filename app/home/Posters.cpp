/*
 * Keeps the fixed, ordered list of poster names and maps each known name to its resource path, or
 * to an empty string.
 */
#include "Posters.h"

namespace kelmora::posters {

const QStringList& names() {
    static const QStringList list{QStringLiteral("poster1"), QStringLiteral("poster2"),
                                  QStringLiteral("poster3")};
    return list;
}

QString path(const QString& name) {
    if (!names().contains(name)) return {};
    return QStringLiteral(":/home/posters/") + name + QStringLiteral(".jpg");
}

}  // namespace kelmora::posters
