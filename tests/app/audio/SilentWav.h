#pragma once
// WAV fixtures for the audio tests: mono 16-bit silence at 8 kHz, which Qt Multimedia plays.

#include <QByteArray>
#include <QDataStream>
#include <QFile>
#include <QIODevice>
#include <QString>

namespace kelmora::test {

inline QByteArray silentWav(double seconds) {
    const quint32 rate = 8000, samples = quint32(rate * seconds), data = samples * 2;
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out.setByteOrder(QDataStream::LittleEndian);
    out.writeRawData("RIFF", 4);
    out << quint32(36 + data);
    out.writeRawData("WAVEfmt ", 8);
    out << quint32(16) << quint16(1) << quint16(1) << rate << quint32(rate * 2) << quint16(2)
        << quint16(16);
    out.writeRawData("data", 4);
    out << data;
    for (quint32 i = 0; i < samples; ++i) out << qint16(0);
    return bytes;
}

// Writes `seconds` of silence to `path`; returns the path, or an empty text when it can't.
inline QString writeSilentWav(const QString& path, double seconds) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(silentWav(seconds)) < 0) return {};
    return f.fileName();
}

}  // namespace kelmora::test
