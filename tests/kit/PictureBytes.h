#pragma once
// Pictures as the services send them, for provider tests: a real 1×1 PNG whose text chunk tells
// one fixture from another, built chunk by chunk with correct checksums.

#include <QByteArray>
#include <QtEndian>

namespace kelmora::test {

inline quint32 pngCrc(const QByteArray& bytes) {
    quint32 crc = 0xffffffffu;
    for (const char c : bytes) {
        crc ^= quint8(c);
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    return crc ^ 0xffffffffu;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data) {
    QByteArray out(4, '\0');
    qToBigEndian<quint32>(quint32(data.size()), out.data());
    QByteArray crc(4, '\0');
    qToBigEndian<quint32>(pngCrc(type + data), crc.data());
    return out + type + data + crc;
}

// One red-ish pixel; `tag` rides in a tEXt chunk.
inline QByteArray wholePng(const QByteArray& tag) {
    const QByteArray header("\x00\x00\x00\x01\x00\x00\x00\x01\x08\x02\x00\x00\x00", 13);
    const QByteArray pixels("\x78\x9c\x63\xf8\xdf\xc0\x00\x00\x04\x01\x01\x80", 12);
    return QByteArray("\x89PNG\r\n\x1a\n", 8) + pngChunk("IHDR", header) +
           pngChunk("tEXt", QByteArray("Comment") + '\0' + tag) + pngChunk("IDAT", pixels) +
           pngChunk("IEND", QByteArray());
}

}  // namespace kelmora::test
