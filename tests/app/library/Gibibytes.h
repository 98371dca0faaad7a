#pragma once
// One gibibyte, for the memory and disk sizes the library tests state.

#include <QtGlobal>

inline constexpr quint64 GiB = 1ull << 30;
