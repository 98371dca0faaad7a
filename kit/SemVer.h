#pragma once
// Comparison of dotted version texts ("1.10" is newer than "1.9").

#include <QString>

namespace kelmora::SemVer {

// True when version a is newer than version b. Pieces between dots are compared as numbers
// over the longer length, a missing piece counting as 0; empty pieces are skipped and a piece
// that is not a whole number (such as "3-beta") counts as 0.
bool isNewer(const QString& a, const QString& b);

}  // namespace kelmora::SemVer
