#pragma once
// The longest single read of a file the studio reads whole (a project's manifest). The kernel
// copies one call's bytes, and faults in the fresh memory they land in, without giving its core
// away: a read of tens of megabytes at once kept the window's thread and the X server waiting
// 40 ms for a core on a machine of two while a big project opened.

#include <QtGlobal>

namespace kelmora {

inline constexpr qsizetype kReadStep = 256 * 1024;

}  // namespace kelmora
