#pragma once
// U+FEFF inside JSON text. Qt's JSON parser drops the character when it starts a string written
// out as it is (it decodes the string with QString::fromUtf8, which takes it for a byte order
// mark), but keeps it when it is written as the escape "\ufeff", which means the same in JSON.

#include <QByteArray>
#include <QByteArrayView>

namespace kelmora::json {

// The bytes with each U+FEFF written as "\ufeff", but a mark that starts the file: that one
// marks the file, not a string, and stays as it is.
inline QByteArray escapeByteOrderMarks(const QByteArray& bytes) {
    static constexpr QByteArrayView mark = "\xEF\xBB\xBF";
    const qsizetype from = bytes.startsWith(mark) ? mark.size() : 0;
    if (bytes.indexOf(mark, from) < 0) return bytes;
    return bytes.left(from) + bytes.mid(from).replace(mark, QByteArrayView("\\ufeff"));
}

}  // namespace kelmora::json
