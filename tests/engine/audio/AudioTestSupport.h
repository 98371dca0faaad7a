#pragma once
// Small helpers shared by the audio family's tests.

#include <QByteArray>
#include <QJsonObject>
#include <QtEndian>

#include "LoopbackServer.h"
#include "kit/Json.h"

namespace kelmora::test {

inline QJsonObject bodyOf(const QByteArray& bytes) {
    return json::parse(bytes).toObject();
}

// The PCM bytes of a RIFF/WAVE file in 16-bit PCM, or -1 when it is not one.
inline qint64 wavDataBytes(const QByteArray& bytes) {
    if (bytes.size() < 44 || !bytes.startsWith("RIFF") || bytes.mid(8, 4) != "WAVE") return -1;
    if (qFromLittleEndian<quint32>(bytes.constData() + 4) != quint32(bytes.size() - 8)) return -1;
    qsizetype pos = 12;
    bool pcm16 = false;
    while (pos + 8 <= bytes.size()) {
        const QByteArray id = bytes.mid(pos, 4);
        const quint32 size = qFromLittleEndian<quint32>(bytes.constData() + pos + 4);
        if (id == "fmt ")
            pcm16 = qFromLittleEndian<quint16>(bytes.constData() + pos + 8) == 1 &&
                    qFromLittleEndian<quint16>(bytes.constData() + pos + 22) == 16;
        if (id == "data") return pcm16 && pos + 8 + qint64(size) == bytes.size() ? size : -1;
        pos += 8 + size + (size & 1);
    }
    return -1;
}

}  // namespace kelmora::test
