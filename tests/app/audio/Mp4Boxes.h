#pragma once
// MPEG-4 fixtures for the audio tests, built box by box (a box is its 32-bit size, its type and
// its contents): just the boxes the voice-sample check reads, no media.

#include <QByteArray>

namespace kelmora::test {

inline QByteArray bigEndian32(quint32 v) {
    const char bytes[4] = {char(v >> 24), char(v >> 16), char(v >> 8), char(v)};
    return QByteArray(bytes, 4);
}

inline QByteArray mp4Box(const char* type, const QByteArray& body) {
    return bigEndian32(quint32(8 + body.size())) + QByteArray(type, 4) + body;
}

inline QByteArray mp4Ftyp(const char* brand) {
    return mp4Box("ftyp", QByteArray(brand, 4) + bigEndian32(0) + QByteArray(brand, 4) + "isom");
}

// A track: its header (enabled or not) and its media's handler type ("soun", "vide", …).
inline QByteArray mp4Track(const char* handler, bool enabled = true) {
    const QByteArray tkhd = mp4Box("tkhd", bigEndian32(enabled ? 3 : 0) + QByteArray(80, '\0'));
    const QByteArray hdlr =
        mp4Box("hdlr", bigEndian32(0) + bigEndian32(0) + QByteArray(handler, 4) +
                           QByteArray(12, '\0') + QByteArray("Handler", 8));
    return mp4Box("trak", tkhd + mp4Box("mdia", mp4Box("mdhd", QByteArray(24, '\0')) + hdlr));
}

inline QByteArray mp4Movie(const QByteArray& tracks) {
    return mp4Box("moov", mp4Box("mvhd", QByteArray(100, '\0')) + tracks);
}

// The boxes of an M4A holding one sound track.
inline QByteArray m4aHeader() {
    return mp4Ftyp("M4A ") + mp4Movie(mp4Track("soun"));
}

}  // namespace kelmora::test
