#pragma once
// The one rule every search field of the studio matches typed words by: the text holds the
// query as one piece once both are folded. Folding is lower-casing, with the two Turkish i's
// made alike: lower-casing "İ" gives "i" and a combining dot above, which is dropped, and the
// dotless "ı" reads as "i". So "istanbul", "İSTANBUL" and "ISTANBUL" all find "İstanbul", and
// "ısparta" finds "ISPARTA". Nothing else is loosened: accents still count ("cafe" does not find
// "café").

#include <QString>

namespace kelmora::text {

// The folded form of `s`, which searches compare.
QString searchFold(const QString& s);

// True when `text` holds `query` once both are folded. The query is taken as it is (callers
// trim it by their own rule first); an empty query is held by every text.
bool searchMatches(const QString& query, const QString& text);

}  // namespace kelmora::text
