#pragma once
// The two trimming rules the prompt and version rules use. "White space and line ends" is
// QString::trimmed() (tabs, spaces of every script, line and paragraph separators, CR, LF, VT,
// FF, NEL). "Spaces only" keeps line ends: a text that is only a line feed is not blank there.

#include <QString>

namespace kelmora::text {

// True for the tab and every space separator (no line ends).
inline bool isSpaceNotLineEnd(char32_t c) {
    return c == U'\t' || QChar::category(c) == QChar::Separator_Space;
}

// Trims spaces and tabs from both ends, leaving line ends in place.
inline QString trimSpaces(const QString& s) {
    qsizetype begin = 0, end = s.size();
    // Every space separator lies in the Basic Multilingual Plane, so one code unit is one
    // character here; a surrogate is never a space.
    while (begin < end && isSpaceNotLineEnd(s.at(begin).unicode())) ++begin;
    while (end > begin && isSpaceNotLineEnd(s.at(end - 1).unicode())) --end;
    return s.mid(begin, end - begin);
}

}  // namespace kelmora::text
