#pragma once
// Readable failure messages for Qt text in this folder's tests (GoogleTest would print the
// UTF-16 code units one by one).

#include <QString>
#include <ostream>

inline void PrintTo(const QString& text, std::ostream* os) {
    *os << '"' << text.toStdString() << '"';
}
