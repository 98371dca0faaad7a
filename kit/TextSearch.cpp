/*
 * Folds text for search by lower-casing and making the Turkish i's alike, then matches by plain
 * substring of both folded sides.
 */
#include "TextSearch.h"

namespace kelmora::text {

QString searchFold(const QString& s) {
    QString out = s.toLower();
    constexpr char16_t dotAbove = u'\u0307';
    constexpr char16_t dotlessI = u'\u0131';
    // Most texts have neither: leave them as lower-casing made them.
    if (!out.contains(QChar(dotAbove)) && !out.contains(QChar(dotlessI))) return out;
    QString folded;
    folded.reserve(out.size());
    for (const QChar c : std::as_const(out)) {
        // Drops every combining dot above, not only one that follows an i.
        if (c == QChar(dotAbove)) continue;
        folded.append(c == QChar(dotlessI) ? QChar(u'i') : c);
    }
    return folded;
}

bool searchMatches(const QString& query, const QString& text) {
    return searchFold(text).contains(searchFold(query));
}

}  // namespace kelmora::text
